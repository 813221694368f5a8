// Game controllers and joysticks through the application's event loop: SDL's virtual pads,
// plugged in and out while the loop runs on a clock the test drives. No window is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestSupport.h"
#include "ClockedApplication.h"
#include "VirtualPad.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"

using testsupport::VirtualPad;

namespace {

// Records the key and axis calls, and for every step the deflection handed over before it.
class PadState : public GameState {
public:
    PadState(Application* application, std::shared_ptr<Sounder> sounder)
        : GameState(application, std::move(sounder)) {}

    struct Step {
        bool moved;
        float x, y;
    };

    void controllerMove(const float deflection[2]) override {
        ++moves;
        pending = Step{true, deflection[0], deflection[1]};
    }
    void update() override {
        steps.push_back(pending);
        pending = Step{false, 0.0f, 0.0f};
    }
    void draw(std::shared_ptr<Drawer>& /*drawer*/, float /*interpolation*/) override {}
    void keyDown(const std::wstring& action, const std::wstring& keyName, int modifier) override {
        calls.push_back(L"down " + action + L"|" + keyName + L"|" + std::to_wstring(modifier));
        if (action == L"Escape") {
            quit();
        }
    }
    void keyUp(const std::wstring& action, const std::wstring& keyName, int modifier) override {
        calls.push_back(L"up " + action + L"|" + keyName + L"|" + std::to_wstring(modifier));
    }
    void joystickAxis(const std::wstring& action, float value, unsigned char joystick,
                      unsigned char axis) override {
        calls.push_back(L"axis " + action + L"|" + std::to_wstring(value) + L"|" + std::to_wstring(joystick) +
                        L"|" + std::to_wstring(axis));
    }
    std::wstring getName() override { return L"PadState"; }

    std::vector<std::wstring> calls;
    std::vector<Step> steps;
    int moves = 0;

private:
    Step pending{false, 0.0f, 0.0f};
};

GameStateCreator<PadState> padCreator;


class SDL2_0ApplicationController : public testsupport::VirtualPadTest {
protected:
    void SetUp() override {
        VirtualPadTest::SetUp();
        if (notReady()) {
            return;
        }
        app = std::make_unique<testsupport::ClockedApplication>(testsupport::standInSettings());
        app->registerStateCreator(L"Pad", &padCreator, true);
        app->setState(L"Pad");
    }
    void TearDown() override { app.reset(); }

    PadState& state() { return static_cast<PadState&>(*app->getCurrentState()); }

    // One pass of the loop `milliseconds` after the last: SDL's queued events, then the steps.
    // Passes of 17 ms make exactly one step each.
    void frame(uint32_t milliseconds = 17) {
        app->ticks += milliseconds;
        app->runFrame();
    }
    // Passes until the clock has moved on by `milliseconds`.
    void runFor(uint32_t milliseconds) {
        const uint32_t end = app->ticks + milliseconds;
        while (app->ticks + 17 <= end) {
            frame();
        }
        if (app->ticks < end) {
            frame(end - app->ticks);
        }
    }
    // The steps from the `first`th on, all with the deflection given (or with none).
    void expectSteps(size_t first, std::optional<std::pair<float, float>> deflection) {
        const auto& steps = state().steps;
        ASSERT_GT(steps.size(), first);
        for (size_t i = first; i < steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            ASSERT_EQ(steps[i].moved, deflection.has_value());
            if (deflection) {
                EXPECT_NEAR(steps[i].x, deflection->first, 1e-4f);
                EXPECT_NEAR(steps[i].y, deflection->second, 1e-4f);
            }
        }
    }

    std::unique_ptr<testsupport::ClockedApplication> app;
};

}  // namespace

// Every step of a held deflection hands the state the same nudge; a stick inside the dead zone
// (a worn one that rests off centre included) hands over nothing, step after step.
TEST_F(SDL2_0ApplicationController, HeldStickOrDPadNudgesEveryStep) {
    VirtualPad pad;
    frame();
    ASSERT_EQ(app->getJoysticks().count(), 1u);
    struct Case {
        const char* what;
        Sint16 x, y;
        int dPad;  // a D-pad button held, or -1
        std::optional<std::pair<float, float>> deflection;
    };
    const Case cases[] = {
        {"centred", 0, 0, -1, std::nullopt},
        {"worn stick at rest", 4500, -4200, -1, std::nullopt},
        {"full right", 32767, 0, -1, std::make_pair(1.0f, 0.0f)},
        {"half way up", 0, -19660, -1, std::make_pair(0.0f, -0.5f)},
        {"full down-left", -32768, 32767, -1, std::make_pair(-0.70710677f, 0.70710677f)},
        {"D-pad right", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, std::make_pair(1.0f, 0.0f)},
        {"D-pad up", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_UP, std::make_pair(0.0f, -1.0f)},
        {"worn stick again", -5000, 3000, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pad.setStick(c.x, c.y);
        for (int button = SDL_CONTROLLER_BUTTON_DPAD_UP; button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
             ++button) {
            pad.setButton(button, button == c.dPad);
        }
        const size_t first = state().steps.size() + 1;  // the pass that delivers the change
        for (int i = 0; i < 31; ++i) {
            frame();
        }
        expectSteps(first, c.deflection);
    }
}

// Either of two pads steers; together their nudges add up to at most a full deflection.
TEST_F(SDL2_0ApplicationController, TwoControllersBothSteer) {
    VirtualPad first;
    VirtualPad second;
    frame();
    ASSERT_EQ(app->getJoysticks().count(), 2u);
    const struct {
        const char* what;
        Sint16 firstX, secondY;
        std::pair<float, float> deflection;
    } cases[] = {
        {"first alone", 32767, 0, {1.0f, 0.0f}},
        {"second alone", 0, 32767, {0.0f, 1.0f}},
        {"both", 32767, 32767, {0.70710677f, 0.70710677f}},
        {"half each", 19660, 19660, {0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        first.setStick(c.firstX, 0);
        second.setStick(0, c.secondY);
        const size_t firstStep = state().steps.size() + 1;
        for (int i = 0; i < 5; ++i) {
            frame();
        }
        expectSteps(firstStep, c.deflection);
    }
}

// A controller's presses and axes come once, named by the controller API's numbers; its raw
// joystick events are not passed on. A plain joystick beside it keeps the raw names.
TEST_F(SDL2_0ApplicationController, ControllerEventsComeOnceByTheStandardNumbers) {
    app->getKeyManager().bind(L"Jump", L"Joy0Button0", false);
    app->getKeyManager().bind(L"Look", L"Joy0TriggerLeft", false);  // axis 2, the right stick's x
    app->getKeyManager().bind(L"Fire", L"Joy1Button1", false);
    VirtualPad pad;
    VirtualPad plain(false);
    frame();
    ASSERT_EQ(app->getJoysticks().count(), 2u);
    state().calls.clear();

    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    pad.setButton(SDL_CONTROLLER_BUTTON_A, false);
    frame();
    pad.setAxis(SDL_CONTROLLER_AXIS_RIGHTX, -16384);
    frame();
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    frame();
    const std::vector<std::wstring> fromThePad = {
        L"down Jump|Joy0Button0|0",
        L"up Jump|Joy0Button0|0",
        L"axis Look|-0.500000|0|2",
        L"down |Joy0Button13|0",
    };
    EXPECT_EQ(state().calls, fromThePad);

    state().calls.clear();
    plain.setButton(1, true);
    frame();
    plain.setHat(SDL_HAT_UP);
    frame();
    const std::vector<std::wstring> fromThePlainJoystick = {L"down Fire|Joy1Button1|0", L"up |Joy1Hat0Up|0"};
    EXPECT_EQ(state().calls, fromThePlainJoystick);

    // Its axes keep their raw numbers too (SDL may first report the rest value it starts from).
    state().calls.clear();
    plain.setAxis(0, 16384);
    frame();
    ASSERT_FALSE(state().calls.empty());
    EXPECT_EQ(state().calls.back(), L"axis |0.500000|1|0");
}

TEST_F(SDL2_0ApplicationController, StartReachesTheFullscreenAction) {
    app->getKeyManager().bind(L"Fullscreen", L"Joy0Button6", true);
    VirtualPad pad;
    frame();
    state().calls.clear();
    pad.setButton(SDL_CONTROLLER_BUTTON_START, true);
    frame();
    pad.setButton(SDL_CONTROLLER_BUTTON_START, false);
    frame();
    const std::vector<std::wstring> expected = {L"down Fullscreen|Joy0Button6|0",
                                                L"up Fullscreen|Joy0Button6|0"};
    EXPECT_EQ(state().calls, expected);
}

// Back held for a second produces its Held name, bound here as the game binds it; a shorter
// press produces none. Releasing a held button releases both names.
TEST_F(SDL2_0ApplicationController, BackHeldForASecondQuitsAndAShortPressDoesNot) {
    app->getKeyManager().bind(L"Escape", L"Joy0Button4Held", true);
    VirtualPad pad;
    frame();
    state().calls.clear();

    pad.setButton(SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    runFor(500);
    pad.setButton(SDL_CONTROLLER_BUTTON_BACK, false);
    frame();
    runFor(3000);
    EXPECT_FALSE(app->isQuitRequested());
    EXPECT_EQ(state().calls, (std::vector<std::wstring>{L"down |Joy0Button4|0", L"up |Joy0Button4|0"}));

    state().calls.clear();
    pad.setButton(SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    runFor(999);
    EXPECT_FALSE(app->isQuitRequested());
    frame(1);
    EXPECT_TRUE(app->isQuitRequested());
    runFor(500);  // reported once
    pad.setButton(SDL_CONTROLLER_BUTTON_BACK, false);
    frame();
    const std::vector<std::wstring> expected = {
        L"down |Joy0Button4|0",
        L"down Escape|Joy0Button4Held|0",
        L"up |Joy0Button4|0",
        L"up Escape|Joy0Button4Held|0",
    };
    EXPECT_EQ(state().calls, expected);
}

// Pulled out mid-play with the stick pushed: the steering stops and the pad's number is free;
// plugged in again it is Joy0 again, while a second pad keeps its Joy1 throughout.
TEST_F(SDL2_0ApplicationController, UnpluggedMidPlayAndPluggedInAgain) {
    testsupport::LogCapture log;
    auto first = std::make_unique<VirtualPad>();
    VirtualPad second;
    frame();
    ASSERT_EQ(app->getJoysticks().count(), 2u);
    first->setStick(32767, 0);
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    first->setButton(SDL_CONTROLLER_BUTTON_B, true);
    frame();
    ASSERT_FALSE(state().steps.empty());
    ASSERT_TRUE(state().steps.back().moved);

    first.reset();
    frame();
    EXPECT_EQ(app->getJoysticks().count(), 1u);
    EXPECT_TRUE(log.contains(L"SDL2.0Joysticks: Joy0 was removed."));
    state().calls.clear();
    const size_t afterRemoval = state().steps.size();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    expectSteps(afterRemoval, std::nullopt);

    VirtualPad again;
    frame();
    EXPECT_EQ(app->getJoysticks().count(), 2u);
    EXPECT_EQ(app->getJoysticks().findSlot(again.instance()), 0);
    again.setButton(SDL_CONTROLLER_BUTTON_A, true);
    second.setButton(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_EQ(state().calls, (std::vector<std::wstring>{L"down |Joy0Button0|0", L"down |Joy1Button0|0"}));
}
