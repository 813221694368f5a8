#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/helper/KeyManager.h"

// The key manager with SDL 2's key codes, modifiers and joystick events turned into key
// names. A key's lookup name is one modifier prefix, by priority "Meta-" (GUI), "Alt-",
// "Shift-", "Ctrl-", followed by the key's name: Ctrl+Shift+x looks up "Shift-x".
class SDL2_0KeyManager : public KeyManager {
public:
    SDL2_0KeyManager() = default;
    explicit SDL2_0KeyManager(std::wstring keyFilePath) : KeyManager(std::move(keyFilePath)) {}
    ~SDL2_0KeyManager() override = default;

    // The key's name: the character itself for the character keys (letters in lower case),
    // "CursorUp", "F1", "NumPad7" and so on for the named keys, "" for every other key.
    [[nodiscard]] static std::wstring getKeyName(SDL_Keycode key);
    // 4 with a GUI key held, else 3 with Alt, else 2 with Shift, else 1 with Ctrl, else 0.
    [[nodiscard]] static int getModifierCode(Uint16 modifiers);
    // The prefix for the same priority: "Meta-", "Alt-", "Shift-", "Ctrl-" or "".
    [[nodiscard]] static std::wstring getModifierPrefix(Uint16 modifiers);
    void getKeyActions(const SDL_Keysym& key, std::vector<std::wstring>& actions) const;

    // "Joy<n>" and the axis direction: Left/Centre/Right (axis 0), Up/Centre/Down (1),
    // TriggerLeft/TriggerCentre/TriggerRight (2), Left2/Centre2/Right2 (3), Up2/Centre2/Down2
    // (4), nothing for other axes. Values below 128 (rest included) are the first side, 128
    // is the centre, above it the second side.
    [[nodiscard]] static std::wstring getJoystickAxisName(const SDL_JoyAxisEvent& event);
    void getJoystickAxisActions(const SDL_JoyAxisEvent& event, std::vector<std::wstring>& actions) const;
    // "Joy<n>Hat<h>", then Up or Down (up wins), then Left or Right (left wins).
    [[nodiscard]] static std::wstring getJoystickHatName(const SDL_JoyHatEvent& event);
    void getJoystickHatActions(const SDL_JoyHatEvent& event, std::vector<std::wstring>& actions) const;
    // "Joy<n>Button<b>".
    [[nodiscard]] static std::wstring getJoystickButtonName(const SDL_JoyButtonEvent& event);
    void getJoystickButtonActions(const SDL_JoyButtonEvent& event, std::vector<std::wstring>& actions) const;
};
