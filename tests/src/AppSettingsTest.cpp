#include "src/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/helper/ConfigFile.h"
#include "engine/helper/KeyManager.h"
#include "src/music/ThrumvaleSounder.h"

TEST(AppSettings, InitialiseFixesTheAreaRegistersThePlayStateAndDefaultKeys) {
    testsupport::TempDir dir;
    SDL2_0Application app(std::make_unique<AppSettings>());
    KeyManager keys((dir / "keyconfig.txt").wstring());
    AppSettings settings;
    settings.initialise(app, keys);
    EXPECT_EQ(settings.drawingAreaWidth, 1280);
    EXPECT_EQ(settings.drawingAreaHeight, 720);
    EXPECT_EQ(settings.scalingMode, 1);

    std::vector<std::wstring> actions;
    keys.getActions(L"z", actions);
    EXPECT_EQ(actions, std::vector<std::wstring>{L"Action"});
    keys.getActions(L"Escape", actions);
    EXPECT_EQ(actions, std::vector<std::wstring>{L"Escape"});
    keys.getActions(L"F12", actions);
    EXPECT_EQ(actions, std::vector<std::wstring>{L"Postcard"});
    for (const wchar_t* key : {L"F11", L"Alt-Return"}) {
        keys.getActions(key, actions);
        EXPECT_EQ(actions, std::vector<std::wstring>{L"Fullscreen"});
    }
    keys.getActions(L"Return", actions);
    EXPECT_TRUE(actions.empty()) << "Return alone is no fullscreen key";

    testsupport::LogCapture log;
    app.setState(L"-start state-");
    EXPECT_TRUE(log.contains(L"SDL2_0Application: New state created: GamePlayState"));
    ASSERT_TRUE(app.getCurrentState());
    EXPECT_EQ(app.getCurrentState()->getName(), L"GamePlayState");
}

// "Record" is bound to F9 by default: it joins a new key file, and a key file that does not
// mention it still gets it.
TEST(AppSettings, RecordIsBoundToF9ByDefault) {
    testsupport::TempDir dir;
    SDL2_0Application app(std::make_unique<AppSettings>());
    const std::wstring missing = (dir / "new.txt").wstring();
    {
        KeyManager keys(missing);
        AppSettings settings;
        settings.initialise(app, keys);
        std::vector<std::wstring> actions;
        keys.getActions(L"F9", actions);
        EXPECT_EQ(actions, std::vector<std::wstring>{L"Record"});
    }
    EXPECT_EQ(
        testsupport::readBytes(missing),
        "\xEF\xBB\xBF"
        "VolumeDown -\nVolumeUp =\n"
        "Fullscreen Alt-Return\nP1Down CursorDown\nP1Left CursorLeft\nP1Right CursorRight\nP1Up CursorUp\n"
        "Escape Escape\nFullscreen F11\nPostcard F12\nRecord F9\n"
        "Record Joy0Button2\nPostcard Joy0Button3\nEscape Joy0Button4Held\nFullscreen Joy0Button6\n"
        "Record Joy1Button2\nPostcard Joy1Button3\nEscape Joy1Button4Held\nFullscreen Joy1Button6\n"
        "VolumeUp NumPad+\nVolumeDown NumPad-\nAction Space\nMute m\nAction z\n");

    const auto older = dir / "older.txt";
    testsupport::writeBytes(older, "Action x\n");
    KeyManager keys(older.wstring());
    AppSettings settings;
    settings.initialise(app, keys);
    std::vector<std::wstring> actions;
    keys.getActions(L"F9", actions);
    EXPECT_EQ(actions, std::vector<std::wstring>{L"Record"});
    keys.getActions(L"Space", actions);
    EXPECT_TRUE(actions.empty());
}

// The volume keys and mute are bound by default, the keypad's minus and plus too. A key file
// from before them gets each action's first default key only (KeyManager::bind), and one that
// binds an action itself keeps its own keys for it.
TEST(AppSettings, VolumeAndMuteAreBoundByDefault) {
    testsupport::TempDir dir;
    SDL2_0Application app(std::make_unique<AppSettings>());
    const auto older = dir / "older.txt";
    testsupport::writeBytes(older, "VolumeUp u\n");
    for (const bool ownFile : {false, true}) {
        KeyManager keys(ownFile ? older.wstring() : (dir / "new.txt").wstring());
        AppSettings settings;
        settings.initialise(app, keys);
        const struct {
            const wchar_t* key;
            const wchar_t* action;  // nullptr: none
        } cases[] = {{L"-", L"VolumeDown"},
                     {L"NumPad-", ownFile ? nullptr : L"VolumeDown"},
                     {L"=", ownFile ? nullptr : L"VolumeUp"},
                     {L"NumPad+", ownFile ? nullptr : L"VolumeUp"},
                     {L"u", ownFile ? L"VolumeUp" : nullptr},
                     {L"m", L"Mute"}};
        for (const auto& c : cases) {
            std::vector<std::wstring> actions;
            keys.getActions(c.key, actions);
            EXPECT_EQ(actions,
                      c.action == nullptr ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.action})
                << c.key << (ownFile ? " with the older key file" : " with a new key file");
        }
    }
}

// The first two game controllers: Y takes a postcard, X records, Start switches fullscreen and
// Back held for a second ends the game. A key file of the player's keeps each action's first
// default only: one that binds none of these actions gets their keyboard keys, not the pads'.
TEST(AppSettings, ControllerButtonsAreBoundForTwoPads) {
    testsupport::TempDir dir;
    SDL2_0Application app(std::make_unique<AppSettings>());
    const struct {
        const wchar_t* key;
        const wchar_t* action;  // with a new key file
        const wchar_t* kept;    // with an existing one that binds only "Action"
    } cases[] = {
        {L"Joy0Button3", L"Postcard", nullptr},   {L"Joy1Button3", L"Postcard", nullptr},
        {L"Joy0Button2", L"Record", nullptr},     {L"Joy1Button2", L"Record", nullptr},
        {L"Joy0Button4Held", L"Escape", nullptr}, {L"Joy1Button4Held", L"Escape", nullptr},
        {L"Joy0Button4", nullptr, nullptr},       {L"Joy0Button6Held", nullptr, nullptr},
        {L"Joy2Button3", nullptr, nullptr},
    };
    KeyManager fresh((dir / "new.txt").wstring());
    const auto older = dir / "older.txt";
    testsupport::writeBytes(older, "Action x\n");
    KeyManager existing(older.wstring());
    AppSettings settings;
    settings.initialise(app, fresh);
    settings.initialise(app, existing);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
        std::vector<std::wstring> actions;
        fresh.getActions(c.key, actions);
        EXPECT_EQ(actions, c.action ? std::vector<std::wstring>{c.action} : std::vector<std::wstring>{});
        existing.getActions(c.key, actions);
        EXPECT_EQ(actions, c.kept ? std::vector<std::wstring>{c.kept} : std::vector<std::wstring>{});
    }
    std::vector<std::wstring> actions;
    fresh.getActions(L"Joy1Button6", actions);
    EXPECT_EQ(actions, std::vector<std::wstring>{L"Fullscreen"});
}

TEST(AppSettings, MakesTheGamesSounderAndGlobalData) {
    AppSettings settings;
    EXPECT_NE(std::dynamic_pointer_cast<ThrumvaleSounder>(settings.createSounder()), nullptr);
    EXPECT_NE(settings.createGlobalData(), nullptr);
}

TEST(AppSettings, HandleParamKeepsTheFirstValue) {
    AppSettings settings;
    const CmdLineParam param{L"width", L"--width", L"-w", true, L"-1", &settings};
    settings.handleParam(param, L"800");
    settings.handleParam(param, L"900");
    EXPECT_EQ(settings.parameters.at(L"width"), L"800");
}

TEST(AppSettings, NamesTheGameAndRegistersItsBuiltInImages) {
    AppSettings settings;
    EXPECT_EQ(settings.getGameName(), L"Lunnet");
    EXPECT_EQ(settings.getExecutableName(), L"lunnet");

    ResourceRegistry registry;
    settings.registerResources(registry);
    ASSERT_EQ(registry.atlases.size(), 1u);
    ASSERT_GE(registry.atlases[0]->numImages, 1);
    EXPECT_EQ(registry.atlases[0]->images[0].atlasName, L"MainAtlas");
    ASSERT_EQ(registry.singleImages.size(), 1u);
    EXPECT_EQ(registry.singleImages[0]->name(), L"PlayerTrail");
    EXPECT_TRUE(registry.imageDirectories.empty());
    EXPECT_TRUE(registry.shaders.empty());
    EXPECT_TRUE(registry.fonts.empty());
    EXPECT_TRUE(registry.soundFiles.empty());
}

// --world N reaches the settings when N is a whole number of seconds the random source takes;
// anything else is logged and left out, so the world of the current second is built.
TEST(AppSettings, WorldParameter) {
    const struct {
        const wchar_t* value;
        std::optional<std::int32_t> world;
    } cases[] = {
        {L"1767225600", 1767225600}, {L"-3", -3},         {L"2147483648", std::nullopt},
        {L"soon", std::nullopt},     {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
        testsupport::LogCapture log;
        SDL2_0Application app(std::make_unique<AppSettings>());
        CmdLineParams params({L"--world", c.value, L"--help"});
        std::ostringstream usage;
        params.setUsageStream(&usage);
        app.init(params);
        const auto& settings = static_cast<const AppSettings&>(app.getSettings());
        EXPECT_EQ(settings.getWorld(), c.world);
        EXPECT_EQ(log.containsPrefix(L"AppSettings: Ignoring --world "), !c.world.has_value());
    }
}

// --world applies to one run: config.txt neither keeps it nor gives it to a later run.
TEST(AppSettings, WorldIsNotRemembered) {
    {
        SDL2_0Application app(std::make_unique<AppSettings>());
        CmdLineParams params({L"-world", L"1234", L"--help"});
        std::ostringstream usage;
        params.setUsageStream(&usage);
        app.init(params);
        EXPECT_EQ(static_cast<const AppSettings&>(app.getSettings()).getWorld(), 1234);
    }
    const std::string config = testsupport::readBytes(ConfigFile::defaultPath());
    EXPECT_NE(config.find("-w -1\n"), std::string::npos) << config;
    EXPECT_EQ(config.find("world"), std::string::npos) << config;
    EXPECT_EQ(config.find("1234"), std::string::npos) << config;

    SDL2_0Application app(std::make_unique<AppSettings>());
    CmdLineParams params({L"--help"});
    std::ostringstream usage;
    params.setUsageStream(&usage);
    app.init(params);
    EXPECT_FALSE(static_cast<const AppSettings&>(app.getSettings()).getWorld().has_value());
}
