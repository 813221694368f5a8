#include "engine/SDL2.0Backend/SDL2_0Joysticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "VirtualPad.h"

using testsupport::VirtualPad;

namespace {

// SDL's controller subsystem and a device list that follows SDL's device events, as the
// application's event loop does.
class SDL2_0JoysticksTest : public testsupport::VirtualPadTest {
protected:
    void TearDown() override { joysticks.closeAll(); }

    // Delivers what SDL has queued: device events open and close, the rest update SDL's state.
    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_CONTROLLERDEVICEADDED) {
                joysticks.open(event.type == SDL_JOYDEVICEADDED ? event.jdevice.which : event.cdevice.which);
            } else if (event.type == SDL_JOYDEVICEREMOVED) {
                joysticks.close(event.jdevice.which);
            }
        }
    }

    SDL2_0Joysticks joysticks;
};

}  // namespace

// Radial dead zone of 20 %; past it the length grows linearly to 1 at the rim, in the stick's
// own direction; the square's corners are no faster than its sides.
TEST(SDL2_0Joysticks, StickDeflection) {
    const struct {
        Sint16 x, y;
        float expectedX, expectedY;
    } cases[] = {
        {0, 0, 0.0f, 0.0f},
        {-1, -1, 0.0f, 0.0f},
        {3000, -5000, 0.0f, 0.0f},  // a worn stick at rest: length 0.18
        {6553, 0, 0.0f, 0.0f},      // the rim of the dead zone
        {19660, 0, 0.5f, 0.0f},     // 0.6 of the way: half a deflection
        {0, -19660, 0.0f, -0.5f},   // up is negative
        {32767, 0, 1.0f, 0.0f},
        {-32768, 0, -1.0f, 0.0f},  // SDL's lowest value is still a full deflection
        {0, 32767, 0.0f, 1.0f},
        {32767, 32767, 0.70710677f, 0.70710677f},
        {-23170, 23170, -0.70710677f, 0.70710677f},  // length 1 diagonally
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        float out[2] = {99.0f, 99.0f};
        SDL2_0Joysticks::stickDeflection(c.x, c.y, out);
        EXPECT_NEAR(out[0], c.expectedX, 1e-4f);
        EXPECT_NEAR(out[1], c.expectedY, 1e-4f);
    }
}

TEST_F(SDL2_0JoysticksTest, SlotsAreTheLowestFreeNumbersAndSurviveARePlug) {
    auto first = std::make_unique<VirtualPad>();
    VirtualPad second;
    pump();
    ASSERT_EQ(joysticks.count(), 2u);
    EXPECT_EQ(joysticks.findSlot(first->instance()), 0);
    EXPECT_EQ(joysticks.findSlot(second.instance()), 1);

    first.reset();
    pump();
    EXPECT_EQ(joysticks.count(), 1u);
    EXPECT_EQ(joysticks.findSlot(second.instance()), 1);

    // Plugged in again: SDL gives a new instance id, the pad gets its old number back.
    VirtualPad again;
    pump();
    EXPECT_NE(again.instance(), 0);
    EXPECT_EQ(joysticks.findSlot(again.instance()), 0);
    VirtualPad third;
    pump();
    EXPECT_EQ(joysticks.findSlot(third.instance()), 2);

    // Unknown devices: no slot; their number is their instance id.
    EXPECT_EQ(joysticks.findSlot(1000), -1);
    EXPECT_EQ(joysticks.numberOf(1000), 1000);
    EXPECT_EQ(joysticks.numberOf(third.instance()), 2);
    joysticks.close(1000);
    EXPECT_EQ(joysticks.count(), 3u);
}

TEST_F(SDL2_0JoysticksTest, OpeningTwiceOrAnIndexSDLDoesNotHaveOpensNothing) {
    VirtualPad pad;
    pump();
    ASSERT_EQ(joysticks.count(), 1u);
    EXPECT_FALSE(joysticks.open(0));
    EXPECT_FALSE(joysticks.open(5));
    EXPECT_FALSE(joysticks.open(-1));
    EXPECT_EQ(joysticks.count(), 1u);
}

TEST_F(SDL2_0JoysticksTest, ControllersAreToldFromPlainJoysticks) {
    VirtualPad controller;
    VirtualPad plain(false);
    pump();
    ASSERT_EQ(joysticks.count(), 2u);
    EXPECT_TRUE(joysticks.isController(controller.instance()));
    EXPECT_FALSE(joysticks.isController(plain.instance()));
    EXPECT_FALSE(joysticks.isController(1000));

    // A plain joystick's axes do not steer.
    plain.setAxis(0, 32767);
    pump();
    float deflection[2] = {9.0f, 9.0f};
    joysticks.getDeflection(deflection);
    EXPECT_EQ(deflection[0], 0.0f);
    EXPECT_EQ(deflection[1], 0.0f);
}

// Each pad's stick and D-pad add up, and so do the pads; the sum is capped at length 1.
TEST_F(SDL2_0JoysticksTest, DeflectionSumsSticksAndDPadsOfAllControllers) {
    VirtualPad first;
    VirtualPad second;
    pump();
    struct Case {
        const char* what;
        Sint16 firstX, firstY;
        int firstDPad;  // a button, or -1
        Sint16 secondX, secondY;
        float x, y;
    };
    const Case cases[] = {
        {"at rest", 0, 0, -1, 0, 0, 0.0f, 0.0f},
        {"worn sticks", 4000, -3000, -1, -5000, 2000, 0.0f, 0.0f},
        {"first half right", 19660, 0, -1, 0, 0, 0.5f, 0.0f},
        {"second half down", 0, 0, -1, 0, 19660, 0.0f, 0.5f},
        {"both half right", 19660, 0, -1, 19660, 0, 1.0f, 0.0f},
        {"both full right: capped", 32767, 0, -1, 32767, 0, 1.0f, 0.0f},
        {"right and down", 32767, 0, -1, 0, 32767, 0.70710677f, 0.70710677f},
        {"opposite", 32767, 0, -1, -32768, 0, 0.0f, 0.0f},
        {"D-pad left", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 0, -1.0f, 0.0f},
        {"D-pad up", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0, 0.0f, -1.0f},
        {"D-pad down against a half stick up", 0, -19660, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 0, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first.setStick(c.firstX, c.firstY);
        second.setStick(c.secondX, c.secondY);
        for (int button = SDL_CONTROLLER_BUTTON_DPAD_UP; button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
             ++button) {
            first.setButton(button, button == c.firstDPad);
        }
        pump();
        float deflection[2];
        joysticks.getDeflection(deflection);
        EXPECT_NEAR(deflection[0], c.x, 1e-4f);
        EXPECT_NEAR(deflection[1], c.y, 1e-4f);
    }

    // A diagonal on the D-pad is a full deflection, not more.
    first.setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    first.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    first.setButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    first.setStick(0, 0);
    second.setStick(0, 0);
    pump();
    float deflection[2];
    joysticks.getDeflection(deflection);
    EXPECT_NEAR(deflection[0], 0.70710677f, 1e-4f);
    EXPECT_NEAR(deflection[1], -0.70710677f, 1e-4f);
}

TEST_F(SDL2_0JoysticksTest, HeldButtonsAreReportedOnceAfterASecond) {
    VirtualPad first;
    VirtualPad second;
    pump();
    std::vector<SDL2_0Joysticks::HeldButton> held;

    joysticks.buttonDown(first.instance(), 4, 1000);
    joysticks.buttonDown(second.instance(), 6, 1500);
    joysticks.takeHeldButtons(1999, held);
    EXPECT_TRUE(held.empty());
    joysticks.takeHeldButtons(2000, held);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].slot, 0);
    EXPECT_EQ(held[0].button, 4);
    held.clear();
    joysticks.takeHeldButtons(2600, held);  // only the second's, and the first's not again
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].slot, 1);
    EXPECT_EQ(held[0].button, 6);

    EXPECT_TRUE(joysticks.buttonUp(first.instance(), 4));
    EXPECT_FALSE(joysticks.buttonUp(first.instance(), 4));  // already up

    // A short press is never reported, and its release releases no Held name.
    held.clear();
    joysticks.buttonDown(first.instance(), 0, 3000);
    EXPECT_FALSE(joysticks.buttonUp(first.instance(), 0));
    joysticks.takeHeldButtons(9000, held);
    EXPECT_TRUE(held.empty());

    // Across the wrap of the millisecond clock.
    joysticks.buttonDown(first.instance(), 1, 0xFFFFFF00u);
    joysticks.takeHeldButtons(0xFFFFFFFFu, held);
    EXPECT_TRUE(held.empty());
    joysticks.takeHeldButtons(0x2E8u, held);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].button, 1);

    // Presses of devices that are not open are ignored; a removed device's presses go with it.
    joysticks.buttonDown(1000, 2, 0);
    EXPECT_FALSE(joysticks.buttonUp(1000, 2));
    joysticks.buttonDown(second.instance(), 3, 10000);
    second.detach();
    pump();
    held.clear();
    joysticks.takeHeldButtons(20000, held);
    EXPECT_TRUE(held.empty());
}
