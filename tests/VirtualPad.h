#pragma once

// Game pads for tests: SDL's virtual joysticks. A pad described as a game controller, with
// every standard button and axis in the controller API's order, becomes a game controller
// through the mapping SDL makes for virtual devices (virtual button b is controller button b,
// virtual axis a is controller axis a). A plain pad has two axes, a hat and four buttons and
// no mapping. Attaching and detaching send SDL's device events, which the next pump delivers;
// the values set reach SDL's state and events at the next pump too.
//
// SDL's joystick subsystem must be running (ControllerSubsystem).
#include <SDL.h>

#include <gtest/gtest.h>

namespace testsupport {

// SDL's game-controller subsystem for the life of a test; `ready` is false when SDL could not
// start it, and `hasOtherDevices` when the machine has joysticks of its own, which would take
// the low slot numbers the tests expect.
class ControllerSubsystem {
public:
    ControllerSubsystem() { ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
    ~ControllerSubsystem() {
        if (ready) {
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    }
    ControllerSubsystem(const ControllerSubsystem&) = delete;
    ControllerSubsystem& operator=(const ControllerSubsystem&) = delete;

    [[nodiscard]] bool isReady() const { return ready; }
    [[nodiscard]] static bool hasOtherDevices() { return SDL_NumJoysticks() > 0; }

private:
    bool ready = false;
};

// A fixture for tests with virtual pads: fails when SDL's controller subsystem did not start,
// skips on a machine with joysticks of its own. A derived SetUp calls this one first and
// returns when it skipped or failed.
class VirtualPadTest : public testing::Test {
protected:
    void SetUp() override {
        if (!subsystem.isReady()) {
            GTEST_FAIL() << "SDL's game controller subsystem did not start: " << SDL_GetError();
        }
        if (ControllerSubsystem::hasOtherDevices()) {
            GTEST_SKIP() << "this machine has joysticks of its own";
        }
    }
    [[nodiscard]] bool notReady() const { return IsSkipped() || HasFatalFailure(); }

    ControllerSubsystem subsystem;
};

class VirtualPad {
public:
    explicit VirtualPad(bool gameController = true) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        if (gameController) {
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
            desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
        } else {
            desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
            desc.naxes = 2;
            desc.nbuttons = 4;
            desc.nhats = 1;
        }
        const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        if (deviceIndex < 0) {
            ADD_FAILURE() << "no virtual joystick: " << SDL_GetError();
            return;
        }
        handle = SDL_JoystickOpen(deviceIndex);
        if (handle == nullptr) {
            ADD_FAILURE() << "cannot open the virtual joystick: " << SDL_GetError();
            return;
        }
        id = SDL_JoystickInstanceID(handle);
    }
    ~VirtualPad() { detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    [[nodiscard]] SDL_JoystickID instance() const { return id; }
    [[nodiscard]] bool isAttached() const { return handle != nullptr; }

    void setAxis(int axis, Sint16 value) {
        if (handle != nullptr) {
            SDL_JoystickSetVirtualAxis(handle, axis, value);
        }
    }
    void setStick(Sint16 x, Sint16 y) {
        setAxis(SDL_CONTROLLER_AXIS_LEFTX, x);
        setAxis(SDL_CONTROLLER_AXIS_LEFTY, y);
    }
    void setButton(int button, bool down) {
        if (handle != nullptr) {
            SDL_JoystickSetVirtualButton(handle, button, down ? SDL_PRESSED : SDL_RELEASED);
        }
    }
    void setHat(Uint8 value) {
        if (handle != nullptr) {
            SDL_JoystickSetVirtualHat(handle, 0, value);
        }
    }

    // Pulls the pad out: SDL sends the release of everything held, then the removal.
    void detach() {
        if (handle == nullptr) {
            return;
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
        SDL_JoystickClose(handle);
        handle = nullptr;
    }

private:
    SDL_Joystick* handle = nullptr;
    SDL_JoystickID id = -1;
};

}  // namespace testsupport
