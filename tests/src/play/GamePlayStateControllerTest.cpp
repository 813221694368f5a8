// The play state steered by game controllers through the real application with the game's
// settings and default buttons: SDL's virtual pads, the loop on a clock the test drives.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "TestSupport.h"
#include "ClockedApplication.h"
#include "VirtualPad.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/helper/KeyManager.h"
#include "src/AppSettings.h"
#include "src/play/GamePlayState.h"

using testsupport::VirtualPad;

namespace {

class GamePlayStateWithController : public testsupport::VirtualPadTest {
protected:
    void SetUp() override {
        VirtualPadTest::SetUp();
        if (notReady()) {
            return;
        }
        std::filesystem::remove(KeyManager::getDefaultKeyFilePath());  // the game's defaults only
        app = std::make_unique<testsupport::ClockedApplication>(std::make_unique<AppSettings>());
        app->getSettings().initialise(*app, app->getKeyManager());
        app->setState(L"-start state-");
        ASSERT_TRUE(app->getCurrentState());
        ASSERT_EQ(app->getCurrentState()->getName(), L"GamePlayState");
    }
    void TearDown() override { app.reset(); }

    const Player& player() { return static_cast<GamePlayState&>(*app->getCurrentState()).getPlayer(); }
    // One pass of the loop, 17 ms after the last: exactly one step.
    void frame(uint32_t milliseconds = 17) {
        app->ticks += milliseconds;
        app->runFrame();
    }

    std::unique_ptr<testsupport::ClockedApplication> app;
};

}  // namespace

// A full deflection moves the target 20 units a step (1200 a second); the disc follows.
TEST_F(GamePlayStateWithController, StickMovesTheTargetTwentyUnitsAStep) {
    VirtualPad pad;
    frame();
    const float startX = player().getTarget()[0];
    const float startY = player().getTarget()[1];

    pad.setStick(4000, -3000);  // worn: rests off centre
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    EXPECT_EQ(player().getTarget()[0], startX);
    EXPECT_EQ(player().getTarget()[1], startY);

    pad.setStick(-32768, 0);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_FLOAT_EQ(player().getTarget()[0], startX - 30 * 20.0f);
    EXPECT_EQ(player().getTarget()[1], startY);
    EXPECT_LT(player().getPosition()[0], startX);
    EXPECT_GT(player().getPosition()[0], startX - 30 * 20.0f) << "the disc glides behind its target";

    pad.setStick(0, 0);
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_FLOAT_EQ(player().getTarget()[0], startX - 30 * 20.0f);
    EXPECT_FLOAT_EQ(player().getTarget()[1], startY + 10 * 20.0f);
}

// The game's default: Back held for a second on either of two pads ends the game.
TEST_F(GamePlayStateWithController, BackHeldASecondOnEitherPadQuits) {
    VirtualPad first;
    VirtualPad second;
    frame();

    first.setButton(SDL_CONTROLLER_BUTTON_BACK, true);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    first.setButton(SDL_CONTROLLER_BUTTON_BACK, false);
    for (int i = 0; i < 90; ++i) {
        frame();
    }
    EXPECT_FALSE(app->isQuitRequested()) << "half a second is a short press";

    second.setButton(SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    frame(999);
    EXPECT_FALSE(app->isQuitRequested());
    frame(1);
    EXPECT_TRUE(app->isQuitRequested());
}
