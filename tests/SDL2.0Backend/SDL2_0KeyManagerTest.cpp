/*
 * Pins how SDL key and joystick events become names, and how such a name finds the actions bound
 * to it. The naming functions are static and need no manager, so tables of inputs and expected
 * names cover them. The fixture tests then bind actions to names, build events with the small
 * helpers and check that the lookups use those same names. The last test works with a key file on
 * disk, to show how its bindings and the default ones mix.
 */
#include "engine/SDL2.0Backend/SDL2_0KeyManager.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"

namespace {

using Actions = std::vector<std::wstring>;

// The rest of the symbol stays zero, scancode included, so a test passes only if the result
// depends on the key code and the modifiers alone.
SDL_Keysym keysym(SDL_Keycode key, Uint16 modifiers) {
    SDL_Keysym symbol{};
    symbol.sym = key;
    symbol.mod = modifiers;
    return symbol;
}

SDL_JoyAxisEvent axisEvent(SDL_JoystickID joystick, Uint8 axis, Sint16 value) {
    SDL_JoyAxisEvent event{};
    event.type = SDL_JOYAXISMOTION;
    event.which = joystick;
    event.axis = axis;
    event.value = value;
    return event;
}

SDL_JoyHatEvent hatEvent(SDL_JoystickID joystick, Uint8 hat, Uint8 value) {
    SDL_JoyHatEvent event{};
    event.type = SDL_JOYHATMOTION;
    event.which = joystick;
    event.hat = hat;
    event.value = value;
    return event;
}

// Joystick and button number are the only inputs that vary; the event is always a press.
SDL_JoyButtonEvent buttonEvent(SDL_JoystickID joystick, Uint8 button) {
    SDL_JoyButtonEvent event{};
    event.type = SDL_JOYBUTTONDOWN;
    event.which = joystick;
    event.button = button;
    event.state = SDL_PRESSED;
    return event;
}

// A key manager without key file, holding the game's default bindings.
class SDL2_0KeyManagerTest : public testing::Test {
protected:
    // Nothing has written keyconfig.txt in the temporary folder, so each default below takes
    // effect, even the second one for Action. With a key file that differs, as the last test
    // shows.
    SDL2_0KeyManagerTest() : keys((dir / "keyconfig.txt").wstring()) {
        keys.bind(L"P1Up", L"CursorUp", true);
        keys.bind(L"P1Left", L"CursorLeft", true);
        keys.bind(L"P1Right", L"CursorRight", true);
        keys.bind(L"P1Down", L"CursorDown", true);
        keys.bind(L"Escape", L"Escape", true);
        keys.bind(L"Action", L"Space", true);
        keys.bind(L"Action", L"z", true);
    }

    Actions keyActions(SDL_Keycode key, Uint16 modifiers) const {
        // Starts with an entry that no binding yields, so a lookup that appended to the list, or
        // left it alone when nothing matches, would fail the comparison.
        Actions actions{L"stale"};
        keys.getKeyActions(keysym(key, modifiers), actions);
        return actions;
    }

    // Must stay declared before keys: members are built in this order and destroyed in reverse, so
    // the path is ready for the manager and the folder outlives it.
    testsupport::TempDir dir;
    SDL2_0KeyManager keys;
};

TEST(SDL2_0KeyManager, CharacterKeysAreNamedByTheirCharacter) {
    // Leaves out the percent sign, the capital letters, the braces, the bar and the tilde. For
    // these the expected name is empty: code 37, the percent sign, is not found here and so must
    // give an empty string.
    constexpr std::string_view named = "!\"#$&'()*+,-./0123456789:;<=>?@[\\]^_`abcdefghijklmnopqrstuvwxyz";
    // Covers printable ASCII without the space. Space (32) and Delete (127) lie just outside the
    // range and have word names, which the NamedKeys table checks.
    for (int code = 33; code < 127; ++code) {
        const std::wstring expected = named.find(static_cast<char>(code)) != std::string_view::npos
                                          ? std::wstring(1, static_cast<wchar_t>(code))
                                          : std::wstring();
        EXPECT_EQ(SDL2_0KeyManager::getKeyName(code), expected) << "key code " << code;
    }
    EXPECT_EQ(SDL2_0KeyManager::getKeyName(SDLK_PERCENT), L"");
    EXPECT_EQ(SDL2_0KeyManager::getKeyName('A'), L"") << "SDL reports letters in lower case";
    EXPECT_EQ(SDL2_0KeyManager::getKeyName(SDLK_AT), L"@");
    EXPECT_EQ(SDL2_0KeyManager::getKeyName(SDLK_BACKSLASH), L"\\");
}

TEST(SDL2_0KeyManager, NamedKeys) {
    // The rows sit at the edges of runs of key codes. SDL does not number F13 to F15 directly
    // after F12, and keypad 0 comes after keypad 9, so these get rows of their own. F16 shows
    // where the named function keys end, and the last two rows that no unusual code, even a
    // negative one, gets a name.
    const std::vector<std::pair<SDL_Keycode, std::wstring>> cases = {
        {SDLK_BACKSPACE, L"Backspace"},
        {SDLK_TAB, L"Tab"},
        {SDLK_RETURN, L"Return"},
        {SDLK_ESCAPE, L"Escape"},
        {SDLK_SPACE, L"Space"},
        {SDLK_DELETE, L"Delete"},
        {SDLK_F1, L"F1"},
        {SDLK_F9, L"F9"},
        {SDLK_F10, L"F10"},
        {SDLK_F12, L"F12"},
        {SDLK_F13, L"F13"},
        {SDLK_F15, L"F15"},
        {SDLK_PRINTSCREEN, L"PrintScreen"},
        {SDLK_PAUSE, L"Pause"},
        {SDLK_INSERT, L"Insert"},
        {SDLK_HOME, L"Home"},
        {SDLK_PAGEUP, L"PageUp"},
        {SDLK_END, L"End"},
        {SDLK_PAGEDOWN, L"PageDown"},
        {SDLK_KP_DIVIDE, L"NumPad/"},
        {SDLK_KP_MULTIPLY, L"NumPad*"},
        {SDLK_KP_MINUS, L"NumPad-"},
        {SDLK_KP_PLUS, L"NumPad+"},
        {SDLK_KP_ENTER, L"NumPadEnter"},
        {SDLK_KP_0, L"NumPad0"},
        {SDLK_KP_1, L"NumPad1"},
        {SDLK_KP_9, L"NumPad9"},
        {SDLK_KP_PERIOD, L"NumPad."},
        {SDLK_KP_EQUALS, L"NumPad="},
        {SDLK_HELP, L"Help"},
        {SDLK_CLEAR, L"Clear"},
        {SDLK_RIGHT, L"CursorRight"},
        {SDLK_LEFT, L"CursorLeft"},
        {SDLK_DOWN, L"CursorDown"},
        {SDLK_UP, L"CursorUp"},
        // Keys without a name.
        {SDLK_LSHIFT, L""},
        {SDLK_RCTRL, L""},
        {SDLK_LALT, L""},
        {SDLK_LGUI, L""},
        {SDLK_CAPSLOCK, L""},
        {SDLK_NUMLOCKCLEAR, L""},
        {SDLK_SCROLLLOCK, L""},
        {SDLK_F16, L""},
        {SDLK_KP_00, L""},
        {SDLK_UNKNOWN, L""},
        {0x40000000 | 0x1FF, L""},
        {-1, L""},
    };
    for (const auto& [key, name] : cases) {
        EXPECT_EQ(SDL2_0KeyManager::getKeyName(key), name) << "key code " << key;
    }
}

TEST(SDL2_0KeyManager, ModifierCodeAndPrefixFollowOnePriority) {
    struct Case {
        Uint16 modifiers;
        int code;
        const wchar_t* prefix;
    };
    // Only one modifier counts, the one with the highest code: Meta (4), then Alt (3), Shift (2)
    // and Ctrl (1). Right Alt with left Ctrl therefore gives 3 and "Alt-", not a joined prefix.
    // Left and right keys are equal, and Num Lock, Caps Lock and Mode change nothing.
    const Case cases[] = {
        {KMOD_NONE, 0, L""},
        {KMOD_NUM | KMOD_CAPS | KMOD_MODE, 0, L""},
        {KMOD_LCTRL, 1, L"Ctrl-"},
        {KMOD_RCTRL, 1, L"Ctrl-"},
        {KMOD_LSHIFT, 2, L"Shift-"},
        {KMOD_RSHIFT | KMOD_CAPS, 2, L"Shift-"},
        {KMOD_LSHIFT | KMOD_RCTRL, 2, L"Shift-"},
        {KMOD_LALT, 3, L"Alt-"},
        {KMOD_RALT | KMOD_LCTRL, 3, L"Alt-"},
        {KMOD_LALT | KMOD_LSHIFT | KMOD_LCTRL, 3, L"Alt-"},
        {KMOD_LGUI, 4, L"Meta-"},
        {KMOD_RGUI | KMOD_LALT | KMOD_LSHIFT | KMOD_LCTRL, 4, L"Meta-"},
    };
    for (const Case& c : cases) {
        // Code and prefix are checked from the same row, so the two functions cannot drift apart
        // in which modifier they prefer.
        EXPECT_EQ(SDL2_0KeyManager::getModifierCode(c.modifiers), c.code) << "modifiers " << c.modifiers;
        EXPECT_EQ(SDL2_0KeyManager::getModifierPrefix(c.modifiers), c.prefix) << "modifiers " << c.modifiers;
    }
}

TEST_F(SDL2_0KeyManagerTest, KeyActionsLookUpThePrefixedName) {
    EXPECT_EQ(keyActions(SDLK_SPACE, KMOD_NONE), Actions{L"Action"});
    EXPECT_EQ(keyActions(SDLK_z, KMOD_NUM), Actions{L"Action"}) << "Num Lock is no prefix";
    EXPECT_EQ(keyActions(SDLK_UP, KMOD_NONE), Actions{L"P1Up"});
    // Shift+Space looks up "Shift-Space", which nothing is bound to.
    EXPECT_EQ(keyActions(SDLK_SPACE, KMOD_LSHIFT), Actions{});

    // These names carry the prefix as part of the text, in exactly the form that the lookup builds
    // from modifier and key name.
    keys.bind(L"Look", L"Alt-CursorUp", false);
    keys.bind(L"ShiftAlone", L"Shift-", false);
    keys.bind(L"Big", L"Shift-x", false);
    keys.bind(L"Menu", L"Meta-Escape", false);
    // Ctrl and Alt are both down and Alt wins, so the name looked up is "Alt-CursorUp". The plain
    // CursorUp binding, P1Up, must not show up in the result.
    EXPECT_EQ(keyActions(SDLK_UP, KMOD_LCTRL | KMOD_LALT), Actions{L"Look"});
    EXPECT_EQ(SDL2_0KeyManager::getModifierCode(KMOD_LCTRL | KMOD_LALT), 3);
    // A Shift key alone: its own name is empty, the lookup name is the prefix alone.
    EXPECT_EQ(keyActions(SDLK_LSHIFT, KMOD_LSHIFT), Actions{L"ShiftAlone"});
    EXPECT_EQ(SDL2_0KeyManager::getKeyName(SDLK_LSHIFT), L"");
    // The name is "Shift-x" with a small x, because the key code stays that of the unshifted
    // letter; a binding to "Shift-X" would not match this press.
    EXPECT_EQ(keyActions(SDLK_x, KMOD_LCTRL | KMOD_RSHIFT), Actions{L"Big"});
    EXPECT_EQ(keyActions(SDLK_ESCAPE, KMOD_RGUI | KMOD_LALT), Actions{L"Menu"});
    // An unnamed key without modifier looks up "", which nothing is bound to.
    EXPECT_EQ(keyActions(SDLK_CAPSLOCK, KMOD_NONE), Actions{});
}

TEST(SDL2_0KeyManager, JoystickAxisNames) {
    struct Case {
        SDL_JoystickID joystick;
        Uint8 axis;
        Sint16 value;
        const wchar_t* name;
    };
    // The split is at 128: 127 is still Left or Up, 128 alone is Centre, and 129 is already Right
    // or Down. Axes 3 and 4 repeat the directions of 0 and 1 with a 2 at the end, axis 2 has the
    // Trigger names, and axes 5 and 255 leave just the joystick's name, whatever the value.
    const Case cases[] = {
        {0, 0, 0, L"Joy0Left"},  // rest position
        {0, 0, -32768, L"Joy0Left"},
        {0, 0, 127, L"Joy0Left"},
        {0, 0, 128, L"Joy0Centre"},
        {0, 0, 129, L"Joy0Right"},
        {0, 0, 32767, L"Joy0Right"},
        {0, 1, -1, L"Joy0Up"},
        {0, 1, 128, L"Joy0Centre"},
        {0, 1, 5000, L"Joy0Down"},
        {0, 2, 0, L"Joy0TriggerLeft"},
        {0, 2, 128, L"Joy0TriggerCentre"},
        {0, 2, 32767, L"Joy0TriggerRight"},
        {0, 3, -200, L"Joy0Left2"},
        {0, 3, 128, L"Joy0Centre2"},
        {0, 3, 300, L"Joy0Right2"},
        {0, 4, 0, L"Joy0Up2"},
        {0, 4, 128, L"Joy0Centre2"},
        {0, 4, 129, L"Joy0Down2"},
        {0, 5, 0, L"Joy0"},
        {0, 255, 32767, L"Joy0"},
        {12, 0, 32767, L"Joy12Right"},
    };
    for (const Case& c : cases) {
        // The axis is printed as an int because a Uint8 would go to the stream as a character.
        EXPECT_EQ(SDL2_0KeyManager::getJoystickAxisName(axisEvent(c.joystick, c.axis, c.value)), c.name)
            << "axis " << int(c.axis) << " value " << c.value;
    }
}

TEST(SDL2_0KeyManager, JoystickHatNames) {
    struct Case {
        SDL_JoystickID joystick;
        Uint8 hat;
        Uint8 value;
        const wchar_t* name;
    };
    // The vertical part comes first, then the horizontal one, and in impossible mixes Up beats
    // Down and Left beats Right. So 0xFF, with all four direction bits set, gives "UpLeft". A
    // centred hat keeps its name without a direction.
    const Case cases[] = {
        {0, 0, SDL_HAT_CENTERED, L"Joy0Hat0"},
        {0, 0, SDL_HAT_UP, L"Joy0Hat0Up"},
        {0, 0, SDL_HAT_DOWN, L"Joy0Hat0Down"},
        {0, 0, SDL_HAT_LEFT, L"Joy0Hat0Left"},
        {0, 0, SDL_HAT_RIGHT, L"Joy0Hat0Right"},
        {0, 0, SDL_HAT_LEFTUP, L"Joy0Hat0UpLeft"},
        {0, 0, SDL_HAT_RIGHTDOWN, L"Joy0Hat0DownRight"},
        {0, 0, SDL_HAT_UP | SDL_HAT_DOWN, L"Joy0Hat0Up"},
        {0, 0, SDL_HAT_LEFT | SDL_HAT_RIGHT, L"Joy0Hat0Left"},
        {0, 0, 0xFF, L"Joy0Hat0UpLeft"},
        {2, 1, SDL_HAT_RIGHT, L"Joy2Hat1Right"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SDL2_0KeyManager::getJoystickHatName(hatEvent(c.joystick, c.hat, c.value)), c.name)
            << "hat value " << int(c.value);
    }
}

TEST(SDL2_0KeyManager, JoystickButtonNames) {
    EXPECT_EQ(SDL2_0KeyManager::getJoystickButtonName(buttonEvent(0, 3)), L"Joy0Button3");
    EXPECT_EQ(SDL2_0KeyManager::getJoystickButtonName(buttonEvent(1, 0)), L"Joy1Button0");
    EXPECT_EQ(SDL2_0KeyManager::getJoystickButtonName(buttonEvent(3, 17)), L"Joy3Button17");
}

TEST_F(SDL2_0KeyManagerTest, JoystickActionsLookUpTheirNames) {
    keys.bind(L"P1Left", L"Joy0Left", false);
    keys.bind(L"P1Up", L"Joy0Hat0Up", false);
    keys.bind(L"Action", L"Joy0Button3", false);
    // A second action on the same button. The lookup must return both, in the order they were
    // bound here, although Escape got its keyboard key before Action did.
    keys.bind(L"Escape", L"Joy0Button3", false);

    // The same list goes through all the calls below without being cleared, so each expectation
    // also shows that the previous result was replaced.
    Actions actions{L"stale"};
    keys.getJoystickAxisActions(axisEvent(0, 0, 0), actions);
    EXPECT_EQ(actions, Actions{L"P1Left"});
    // The value 128 gives "Joy0Centre", which has no binding, so the list must come back empty.
    keys.getJoystickAxisActions(axisEvent(0, 0, 128), actions);
    EXPECT_EQ(actions, Actions{});
    keys.getJoystickHatActions(hatEvent(0, 0, SDL_HAT_UP | SDL_HAT_DOWN), actions);
    EXPECT_EQ(actions, Actions{L"P1Up"});
    // A diagonal has its own name, "Joy0Hat0UpLeft". It does not fall back to the binding for
    // "Joy0Hat0Up".
    keys.getJoystickHatActions(hatEvent(0, 0, SDL_HAT_LEFTUP), actions);
    EXPECT_EQ(actions, Actions{});
    keys.getJoystickButtonActions(buttonEvent(0, 3), actions);
    EXPECT_EQ(actions, (Actions{L"Action", L"Escape"}));
    // The joystick number is part of the name: button 3 on joystick 1 does not trigger what is
    // bound to joystick 0.
    keys.getJoystickButtonActions(buttonEvent(1, 3), actions);
    EXPECT_EQ(actions, Actions{});
}

TEST(SDL2_0KeyManager, ReadsAndWritesItsKeyFile) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "keyconfig.txt";
    // One line holds the action and then its key. It is written before the manager is created, so
    // it stands for a configuration that already exists.
    testsupport::writeBytes(file, "Jump Space\n");
    {
        SDL2_0KeyManager keys(file.wstring());
        keys.bind(L"Action", L"Space", true);
        // With a key file, this second default for Action is dropped, while the first, on Space,
        // was accepted next to Jump from the file. The lookups below pin both results.
        keys.bind(L"Action", L"z", true);
        Actions actions;
        keys.getKeyActions(keysym(SDLK_SPACE, KMOD_NONE), actions);
        EXPECT_EQ(actions, (Actions{L"Jump", L"Action"}));
        keys.getKeyActions(keysym(SDLK_z, KMOD_NONE), actions);
        EXPECT_EQ(actions, Actions{});
    }
    // Read after the block, so anything written while the manager is destroyed would show up as
    // well. The default that was accepted for Action must not appear in the file.
    EXPECT_EQ(testsupport::readBytes(file), "Jump Space\n");
}

}  // namespace
