/*
 * Builds a text name for each SDL input event and passes it to getActions with the caller's list.
 * Keyboard names are a modifier prefix followed by the key's name; joystick names start with "Joy"
 * and the number in the event, followed by the axis position, hat direction or button. The naming
 * functions use nothing but their arguments, so the same event gives the same name each time.
 * These strings are the lookup keys, so changing a spelling here stops actions stored under the
 * old name from being found.
 */
#include "engine/SDL2.0Backend/SDL2_0KeyManager.h"

#include <string_view>

namespace {

// The keys whose name is their own character. SDL 2's key codes for them are the characters.
constexpr std::string_view kCharacterKeys =
    "!\"#$&'()*+,-./0123456789:;<=>?@[\\]^_`abcdefghijklmnopqrstuvwxyz";

// The position gives the number, so the order matters. A table is needed because SDL's codes for
// F13 and up do not follow on from F12's.
constexpr SDL_Keycode kFunctionKeys[] = {SDLK_F1,  SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,
                                         SDLK_F6,  SDLK_F7,  SDLK_F8,  SDLK_F9,  SDLK_F10,
                                         SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15};

// Indexed by digit. SDL places keypad 0 after keypad 9, so the digit cannot be had by subtracting
// the code of 0.
constexpr SDL_Keycode kNumPadDigits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                         SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

std::wstring joystickName(SDL_JoystickID joystick) {
    return L"Joy" + std::to_wstring(joystick);
}

}  // namespace

std::wstring SDL2_0KeyManager::getKeyName(SDL_Keycode key) {
    // The range test must come before the cast to char. SDL codes for keys without a character
    // have bit 30 set: F1 is 0x4000003A, which would be cut to 0x3A and pass for a colon.
    if (key > 0 && key < 128 && kCharacterKeys.find(static_cast<char>(key)) != std::string_view::npos) {
        return std::wstring(1, static_cast<wchar_t>(key));
    }
    for (int i = 0; i < 15; ++i) {
        if (key == kFunctionKeys[i]) {
            return L"F" + std::to_wstring(i + 1);
        }
    }
    for (int i = 0; i < 10; ++i) {
        if (key == kNumPadDigits[i]) {
            return L"NumPad" + std::to_wstring(i);
        }
    }
    switch (key) {
        case SDLK_BACKSPACE:
            return L"Backspace";
        case SDLK_TAB:
            return L"Tab";
        case SDLK_RETURN:
            return L"Return";
        case SDLK_ESCAPE:
            return L"Escape";
        case SDLK_SPACE:
            return L"Space";
        case SDLK_DELETE:
            return L"Delete";
        case SDLK_PRINTSCREEN:
            return L"PrintScreen";
        case SDLK_PAUSE:
            return L"Pause";
        case SDLK_INSERT:
            return L"Insert";
        case SDLK_HOME:
            return L"Home";
        case SDLK_PAGEUP:
            return L"PageUp";
        case SDLK_END:
            return L"End";
        case SDLK_PAGEDOWN:
            return L"PageDown";
        case SDLK_KP_DIVIDE:
            return L"NumPad/";
        case SDLK_KP_MULTIPLY:
            return L"NumPad*";
        case SDLK_KP_MINUS:
            return L"NumPad-";
        case SDLK_KP_PLUS:
            return L"NumPad+";
        case SDLK_KP_ENTER:
            return L"NumPadEnter";
        case SDLK_KP_PERIOD:
            return L"NumPad.";
        case SDLK_KP_EQUALS:
            return L"NumPad=";
        case SDLK_HELP:
            return L"Help";
        case SDLK_CLEAR:
            return L"Clear";
        case SDLK_RIGHT:
            return L"CursorRight";
        case SDLK_LEFT:
            return L"CursorLeft";
        case SDLK_DOWN:
            return L"CursorDown";
        case SDLK_UP:
            return L"CursorUp";
        default:
            // A key without a name gives an empty string, which getKeyActions still looks up, with
            // the modifier prefix in front if there is one.
            return L"";
    }
}

int SDL2_0KeyManager::getModifierCode(Uint16 modifiers) {
    // The order of the tests is the precedence, as one modifier at most is kept: Ctrl and Shift
    // together give 2, so the prefix is "Shift-" alone. Each mask covers the left and the right
    // key.
    if (modifiers & KMOD_GUI)
        return 4;
    if (modifiers & KMOD_ALT)
        return 3;
    if (modifiers & KMOD_SHIFT)
        return 2;
    if (modifiers & KMOD_CTRL)
        return 1;
    return 0;
}

std::wstring SDL2_0KeyManager::getModifierPrefix(Uint16 modifiers) {
    switch (getModifierCode(modifiers)) {
        case 4:
            return L"Meta-";
        case 3:
            return L"Alt-";
        case 2:
            return L"Shift-";
        case 1:
            return L"Ctrl-";
        default:
            return L"";
    }
}

void SDL2_0KeyManager::getKeyActions(const SDL_Keysym& key, std::vector<std::wstring>& actions) const {
    // The prefix goes first: the A key with Ctrl held is looked up as "Ctrl-a", in lower case
    // because SDL's letter codes are.
    getActions(getModifierPrefix(key.mod) + getKeyName(key.sym), actions);
}

std::wstring SDL2_0KeyManager::getJoystickAxisName(const SDL_JoyAxisEvent& event) {
    // Per axis: the names below, at and above the threshold.
    static constexpr const wchar_t* kAxisNames[5][3] = {
        {L"Left", L"Centre", L"Right"},
        {L"Up", L"Centre", L"Down"},
        {L"TriggerLeft", L"TriggerCentre", L"TriggerRight"},
        {L"Left2", L"Centre2", L"Right2"},
        {L"Up2", L"Centre2", L"Down2"},
    };
    constexpr int kThreshold = 128;
    std::wstring name = joystickName(event.which);
    // Keeps the index inside the five rows of the table; an axis numbered 5 or higher leaves just
    // the joystick's part, such as "Joy0".
    if (event.axis < 5) {
        const int side = event.value < kThreshold ? 0 : (event.value == kThreshold ? 1 : 2);
        name += kAxisNames[event.axis][side];
    }
    return name;
}

void SDL2_0KeyManager::getJoystickAxisActions(const SDL_JoyAxisEvent& event,
                                              std::vector<std::wstring>& actions) const {
    getActions(getJoystickAxisName(event), actions);
}

std::wstring SDL2_0KeyManager::getJoystickHatName(const SDL_JoyHatEvent& event) {
    std::wstring name = joystickName(event.which) + L"Hat" + std::to_wstring(event.hat);
    // Hat values are bit flags, and a diagonal sets two of them. The vertical part is always added
    // first, so up and right on hat 0 of joystick 0 gives "Joy0Hat0UpRight". A centred hat sets no
    // bit and gives "Joy0Hat0".
    if (event.value & SDL_HAT_UP) {
        name += L"Up";
    } else if (event.value & SDL_HAT_DOWN) {
        name += L"Down";
    }
    if (event.value & SDL_HAT_LEFT) {
        name += L"Left";
    } else if (event.value & SDL_HAT_RIGHT) {
        name += L"Right";
    }
    return name;
}

void SDL2_0KeyManager::getJoystickHatActions(const SDL_JoyHatEvent& event,
                                             std::vector<std::wstring>& actions) const {
    getActions(getJoystickHatName(event), actions);
}

std::wstring SDL2_0KeyManager::getJoystickButtonName(const SDL_JoyButtonEvent& event) {
    // The joystick number is the event's which field as it stands, so whoever passes the event
    // decides whether that is a slot or an instance id. Number 1 with button 3 gives
    // "Joy1Button3".
    return joystickName(event.which) + L"Button" + std::to_wstring(event.button);
}

void SDL2_0KeyManager::getJoystickButtonActions(const SDL_JoyButtonEvent& event,
                                                std::vector<std::wstring>& actions) const {
    getActions(getJoystickButtonName(event), actions);
}
