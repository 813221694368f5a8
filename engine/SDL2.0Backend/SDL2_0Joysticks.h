#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The joysticks and game controllers the application has open. Each device gets a slot number
// while it is connected, the lowest one free from 0: the "Joy<n>" of the key names, which
// stays the same when a pad is pulled out and plugged in again (SDL's instance ids grow with
// every plug). A device SDL knows as a game controller is opened through the game-controller
// API, so that its buttons and axes carry that API's standard numbers whatever the pad.
//
// Controllers also steer: `getDeflection` sums their left sticks (past a radial dead zone) and
// D-pads. And a controller button held down for `kHoldMilliseconds` is reported once by
// `takeHeldButtons`, so that a long press can be bound on its own.
//
// Main thread only. Tests: tests/SDL2.0Backend/SDL2_0JoysticksTest.cpp.
class SDL2_0Joysticks {
public:
    // The part of a stick's travel, from the centre, that does nothing: worn sticks rest a
    // little off centre.
    static constexpr float kDeadZone = 0.2f;
    static constexpr uint32_t kHoldMilliseconds = 1000;

    struct HeldButton {
        int slot;
        int button;
    };

    SDL2_0Joysticks() = default;
    // Closes every device still open.
    ~SDL2_0Joysticks();
    SDL2_0Joysticks(const SDL2_0Joysticks&) = delete;
    SDL2_0Joysticks& operator=(const SDL2_0Joysticks&) = delete;

    // Opens the device at SDL's device index, as a game controller when SDL has a mapping for
    // it (else, or when that fails, as a joystick), and gives it a slot. False for a device
    // open already, for an index SDL no longer has, and, with a log line, when SDL cannot open it.
    bool open(int deviceIndex);
    // Closes the device with this instance id and frees its slot; nothing for unknown ids.
    void close(SDL_JoystickID instance);
    void closeAll();

    [[nodiscard]] size_t count() const { return devices.size(); }
    // The slot of an open device, else -1.
    [[nodiscard]] int findSlot(SDL_JoystickID instance) const;
    // The number the key names use for an event's device: its slot, or for a device that is
    // not open here (an event pushed by someone else) the instance id itself, as before slots.
    [[nodiscard]] int numberOf(SDL_JoystickID instance) const;
    [[nodiscard]] bool isController(SDL_JoystickID instance) const;

    // The summed deflection of every controller's left stick and D-pad: each component in
    // −1 … 1, x to the right and y downwards, the vector's length capped at 1. A stick inside
    // the dead zone counts as centred; past it the deflection grows linearly from 0 to 1 at
    // the rim. A D-pad counts as a full deflection in its direction.
    void getDeflection(float out[2]) const;
    // A stick's axis values (SDL's −32768 … 32767) as a deflection, as above.
    static void stickDeflection(Sint16 x, Sint16 y, float out[2]);

    // Controller buttons going down and up, with the application's clock in milliseconds.
    // `buttonUp` is true when the press had been reported as held (its Held name is released).
    void buttonDown(SDL_JoystickID instance, int button, uint32_t now);
    bool buttonUp(SDL_JoystickID instance, int button);
    // Appends, once per press, every button down for at least `kHoldMilliseconds` at `now`.
    void takeHeldButtons(uint32_t now, std::vector<HeldButton>& held);

private:
    struct Press {
        int button;
        uint32_t since;
        bool reported;
    };
    struct Device {
        SDL_JoystickID instance;
        int slot;
        SDL_Joystick* joystick;          // a plain joystick's handle, else null
        SDL_GameController* controller;  // a controller's handle, else null
        std::vector<Press> presses;
    };

    Device* find(SDL_JoystickID instance);
    [[nodiscard]] const Device* find(SDL_JoystickID instance) const;
    [[nodiscard]] int lowestFreeSlot() const;
    static void closeDevice(Device& device);

    std::vector<Device> devices;
};
