/*
 * Keeps a list of open SDL devices and answers input questions from it. Opening a device adds an
 * entry with its slot and one SDL handle; the other methods find that entry by instance id, and
 * closing removes it together with its recorded presses. Button events fill and empty each entry's
 * press list, while a separate poll with the current time marks presses that have lasted long
 * enough, and the mark is read back on release. Steering keeps no state: stick and D-pad are read
 * from SDL anew on each call.
 */
#include "engine/SDL2.0Backend/SDL2_0Joysticks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"

namespace {

std::wstring widen(const char* text) {
    // SDL's name and error texts come through here; a null name becomes an empty string, so the
    // log lines need no check of their own.
    std::wstring wide;
    UTF8File::charToWstring(text == nullptr ? "" : text, wide);
    return wide;
}

float axisFraction(Sint16 value) {
    // The negative end reaches one step further than the positive one: -32768 / 32767 is just
    // below -1, and the clamp brings it back to -1.
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// Shortens (x, y) to length 1 when it is longer.
void capLength(float& x, float& y) {
    const float length = std::sqrt(x * x + y * y);
    // The test also keeps a zero vector away from the division.
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
}

}  // namespace

SDL2_0Joysticks::~SDL2_0Joysticks() {
    closeAll();
}

bool SDL2_0Joysticks::open(int deviceIndex) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (instance < 0) {
        return false;
    }
    if (find(instance) != nullptr) {
        return false;  // both SDL's joystick and its controller event announce a controller
    }

    // The slot is picked before the device joins the list, so only the other open devices count as
    // taken. Both handles start null, and the code below fills one of them.
    Device device{instance, lowestFreeSlot(), nullptr, nullptr, {}};
    if (SDL_IsGameController(deviceIndex) == SDL_TRUE) {
        device.controller = SDL_GameControllerOpen(deviceIndex);
        if (device.controller == nullptr) {
            LOG(L"SDL2.0Joysticks: Could not open joystick " << deviceIndex << L" as a game controller ("
                                                             << widen(SDL_GetError())
                                                             << L"); opening it as a joystick.");
        }
    }
    if (device.controller == nullptr) {
        device.joystick = SDL_JoystickOpen(deviceIndex);
    }
    if (device.controller == nullptr && device.joystick == nullptr) {
        LOG(L"SDL2.0Joysticks: Could not open joystick " << deviceIndex << L": " << widen(SDL_GetError()));
        return false;
    }
    LOG(L"SDL2.0Joysticks: Joy" << device.slot << L" is the "
                                << (device.controller != nullptr ? L"game controller " : L"joystick ")
                                << widen(device.controller != nullptr
                                             ? SDL_GameControllerName(device.controller)
                                             : SDL_JoystickName(device.joystick))
                                << L".");
    // Only a device with an open handle is stored, so a failed attempt takes no slot.
    devices.push_back(std::move(device));
    return true;
}

void SDL2_0Joysticks::close(SDL_JoystickID instance) {
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [instance](const Device& device) { return device.instance == instance; });
    if (found == devices.end()) {
        return;
    }
    LOG(L"SDL2.0Joysticks: Joy" << found->slot << L" was removed.");
    // Device has no destructor that closes its handles, so this must come before the erase.
    // Erasing moves later entries forward, but their slots are stored values and stay as they are.
    // Presses still down vanish with the entry, and a later buttonUp for them returns false.
    closeDevice(*found);
    devices.erase(found);
}

void SDL2_0Joysticks::closeAll() {
    for (Device& device : devices) {
        closeDevice(device);
    }
    devices.clear();
}

// Leaves the handles as they are, so a caller must drop the device straight afterwards, as close
// and closeAll do; a second call would close the same handle twice.
void SDL2_0Joysticks::closeDevice(Device& device) {
    if (device.controller != nullptr) {
        SDL_GameControllerClose(device.controller);
    }
    if (device.joystick != nullptr) {
        SDL_JoystickClose(device.joystick);
    }
}

int SDL2_0Joysticks::findSlot(SDL_JoystickID instance) const {
    const Device* device = find(instance);
    return device == nullptr ? -1 : device->slot;
}

int SDL2_0Joysticks::numberOf(SDL_JoystickID instance) const {
    const Device* device = find(instance);
    return device == nullptr ? static_cast<int>(instance) : device->slot;
}

bool SDL2_0Joysticks::isController(SDL_JoystickID instance) const {
    const Device* device = find(instance);
    return device != nullptr && device->controller != nullptr;
}

void SDL2_0Joysticks::stickDeflection(Sint16 x, Sint16 y, float out[2]) {
    const float fx = axisFraction(x);
    const float fy = axisFraction(y);
    const float length = std::sqrt(fx * fx + fy * fy);
    // Returning here also keeps the divisions by length below away from zero.
    if (length <= kDeadZone) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        return;
    }
    // Radial: the direction is the stick's own, only the length is remapped.
    const float scaled = std::min((length - kDeadZone) / (1.0f - kDeadZone), 1.0f);
    // Dividing by length gives the unit direction. A stick at (0.6, 0) has length 0.6, scaled to
    // (0.6 - 0.2) / 0.8 = 0.5, so the result is (0.5, 0). A corner at (1, 1) has length 1.41,
    // which would scale to 1.52; the min holds it at 1, giving about 0.71 on each axis.
    out[0] = fx / length * scaled;
    out[1] = fy / length * scaled;
}

void SDL2_0Joysticks::getDeflection(float out[2]) const {
    float x = 0.0f;
    float y = 0.0f;
    for (const Device& device : devices) {
        SDL_GameController* pad = device.controller;
        if (pad == nullptr) {
            continue;
        }
        float stick[2];
        stickDeflection(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), stick);
        // Buttons read as 0 or 1, so opposite directions pressed together cancel to 0.
        float padX = static_cast<float>(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) -
                                        SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
        float padY = static_cast<float>(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN) -
                                        SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP));
        capLength(padX, padY);  // a diagonal is a full deflection, not more
        x += stick[0] + padX;
        y += stick[1] + padY;
    }
    // The sum can exceed 1, as when one pad's stick and D-pad both point right and give (2, 0);
    // this brings it back to (1, 0). With no controller open the result is (0, 0).
    capLength(x, y);
    out[0] = x;
    out[1] = y;
}

void SDL2_0Joysticks::buttonDown(SDL_JoystickID instance, int button, uint32_t now) {
    Device* device = find(instance);
    if (device == nullptr) {
        return;
    }
    for (Press& press : device->presses) {
        if (press.button == button) {
            // A second down without an up between restarts the clock and clears the mark, so a
            // button has at most one entry per device.
            press = Press{button, now, false};
            return;
        }
    }
    device->presses.push_back(Press{button, now, false});
}

bool SDL2_0Joysticks::buttonUp(SDL_JoystickID instance, int button) {
    Device* device = find(instance);
    if (device == nullptr) {
        return false;
    }
    auto& presses = device->presses;
    const auto found = std::find_if(presses.begin(), presses.end(),
                                    [button](const Press& press) { return press.button == button; });
    if (found == presses.end()) {
        return false;
    }
    // Must be read before the erase, which invalidates the iterator.
    const bool reported = found->reported;
    presses.erase(found);
    return reported;
}

void SDL2_0Joysticks::takeHeldButtons(uint32_t now, std::vector<HeldButton>& held) {
    for (Device& device : devices) {
        for (Press& press : device.presses) {
            // Unsigned: right across the clock's wrap.
            if (!press.reported && now - press.since >= kHoldMilliseconds) {
                // Marks the press but keeps its entry, so later calls skip it and buttonUp can
                // still tell that it was reported. For the wrap: a press at 4294967196 (100 before
                // the wrap) seen at 900 gives a difference of exactly 1000, which is enough.
                press.reported = true;
                held.push_back(HeldButton{device.slot, press.button});
            }
        }
    }
}

// The pointer refers into the vector, so it holds only until a device is opened or closed.
SDL2_0Joysticks::Device* SDL2_0Joysticks::find(SDL_JoystickID instance) {
    for (Device& device : devices) {
        if (device.instance == instance) {
            return &device;
        }
    }
    return nullptr;
}

const SDL2_0Joysticks::Device* SDL2_0Joysticks::find(SDL_JoystickID instance) const {
    for (const Device& device : devices) {
        if (device.instance == instance) {
            return &device;
        }
    }
    return nullptr;
}

int SDL2_0Joysticks::lowestFreeSlot() const {
    int slot = 0;
    // Ends after at most one step per open device: with slots 0 and 2 taken it returns 1, with
    // none open 0.
    while (std::any_of(devices.begin(), devices.end(),
                       [slot](const Device& device) { return device.slot == slot; })) {
        ++slot;
    }
    return slot;
}
