/*
 * Checks the isolation object by creating it inside a test, making the kind of mess a careless
 * test would make, and looking at what finish() restores and reports. The first test covers what
 * is put back silently: environment, debug log and home folder. The second runs the application
 * twice to show that stored settings do not carry over, and the third expects one report line for
 * each kind of leftover.
 */
#include "TestIsolation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/helper/CmdLineParams.h"

using testsupport::TempDir;
using testsupport::TestIsolation;

namespace {

// Keeps an unset variable apart from an empty one. The value is copied at once, since the pointer
// from getenv may not survive a later change to the environment.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Turns the report into one text, so that a failed comparison with "" prints the problems
// themselves.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Starts the application as far as the command line, which also stores the settings file.
std::wstring audioApiAfterInit(std::vector<std::wstring> arguments) {
    arguments.push_back(L"--help");
    CmdLineParams params(arguments);
    std::ostringstream usage;
    // Collects the usage text that --help asks for, which keeps it out of the test output.
    params.setUsageStream(&usage);
    SDL2_0Application app(testsupport::standInSettings());
    app.init(params);
    return app.getAudioApiName();
}

}  // namespace

TEST(TestIsolation, GivesAFreshHomeAndPutsTheEnvironmentAndLogBack) {
    TempDir parent;
    const std::optional<std::string> home = variable("HOME");
    const std::optional<std::string> config = variable("XDG_CONFIG_HOME");
    // One variable exists before the snapshot and is removed later, the other is missing and is
    // added later, so restoring has to work in both directions.
    testsupport::setEnv("LUNNET_ISOLATION_KEPT", "before");
    testsupport::unsetEnv("LUNNET_ISOLATION_ADDED");
    std::filesystem::path freshHome;
    {
        TestIsolation isolation(parent.get());
        freshHome = isolation.home();
        // Stops the test here if no home could be made: the path would then be empty, and the
        // writes below would land outside the temporary folder.
        ASSERT_EQ(freshHome.parent_path(), parent.get());
        EXPECT_EQ(variable("HOME"), freshHome.string());
        EXPECT_EQ(variable("XDG_CONFIG_HOME"), (freshHome / ".config").string());
        EXPECT_TRUE(std::filesystem::is_directory(freshHome / ".config"));

        testsupport::setEnv("LUNNET_ISOLATION_ADDED", "1");
        testsupport::unsetEnv("LUNNET_ISOLATION_KEPT");
        testsupport::setEnv("SDL_AUDIODRIVER", "disk");
        DebugLog::instance().setEnabled(true);
        DebugLog::instance().setListener([](const std::wstring&) {});
        testsupport::writeBytes(freshHome / "settings.txt", "x");
        std::filesystem::create_directory(freshHome / "locked");
        // Without permissions the folder cannot be listed, so the removal succeeds only because
        // removeTree gives the owner's rights back first.
        std::filesystem::permissions(freshHome / "locked", std::filesystem::perms::none);

        // Called by hand to see the report. The destructor at the end of the block then finds the
        // work done and does nothing.
        EXPECT_EQ(joined(isolation.finish()), "");
    }
    EXPECT_EQ(variable("HOME"), home);
    EXPECT_EQ(variable("XDG_CONFIG_HOME"), config);
    EXPECT_EQ(variable("LUNNET_ISOLATION_KEPT"), "before");
    EXPECT_EQ(variable("LUNNET_ISOLATION_ADDED"), std::nullopt);
    // finish() brings back the state the constructor saw, so this line and the next also rely on
    // the log being off and without a listener when the test starts.
    EXPECT_FALSE(DebugLog::instance().isEnabled());
    EXPECT_FALSE(DebugLog::instance().getListener());
    EXPECT_FALSE(std::filesystem::exists(freshHome)) << "removed, a locked folder in it too";
    // The test set this one itself before the snapshot, so the isolation rightly kept it and it
    // has to be removed here.
    testsupport::unsetEnv("LUNNET_ISOLATION_KEPT");
}

// The settings one test stores are not the next test's: "-a ALSA" stored by one run used to
// make the next start in the same process open PortAudio instead of SDL's audio.
TEST(TestIsolation, SettingsStoredByOneTestAreNotSeenByTheNext) {
    TempDir parent;
    {
        TestIsolation first(parent.get());
        EXPECT_EQ(audioApiAfterInit({L"-a", L"ALSA"}), L"ALSA");
        // Proves that the first run really stored its settings; otherwise the second block would
        // pass without showing anything.
        EXPECT_TRUE(std::filesystem::exists(first.home() / ".config" / "Lunnet" / "config.txt"));
    }
    {
        TestIsolation second(parent.get());
        EXPECT_EQ(audioApiAfterInit({}), L"SDL");
    }
}

// What cannot be undone by putting variables back is reported, one line each.
TEST(TestIsolation, ReportsWhatTheTestLeftBehind) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& sharedHome, const std::filesystem::path& elsewhere)>
            leave;
        std::string expected;  // the start of the only line reported; empty for none
    };
    // Each action leaves exactly one kind of trace. The timer's flag is 0x1, and finish() masks
    // out video and events, so that row expects just this number.
    const Case cases[] = {
        {"nothing", [](const auto&, const auto&) {}, ""},
        {"current directory",
         [](const auto&, const auto& elsewhere) { std::filesystem::current_path(elsewhere); },
         "changed the current directory from "},
        {"working directory",
         [](const auto&, const auto&) { testsupport::writeBytes("left-behind.txt", "x"); },
         "left new entries in the working directory ("},
        {"shared home",
         [](const auto& sharedHome, const auto&) { testsupport::writeBytes(sharedHome / "stray", "x"); },
         "left new entries in the folder HOME named before the test ("},
        {"SDL timer", [](const auto&, const auto&) { SDL_InitSubSystem(SDL_INIT_TIMER); },
         "left SDL subsystems initialised (SDL_INIT flags 0x1; quit now)"},
    };
    const std::filesystem::path startDir = std::filesystem::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir parent;
        TempDir workingDir;
        TempDir elsewhere;
        // Has to come before the isolation is created, because its constructor records the current
        // directory and what is in it.
        std::filesystem::current_path(workingDir.get());
        // Read while HOME still names the old folder; the isolation is about to point it at a
        // fresh one.
        const std::filesystem::path sharedHome = std::getenv("HOME");
        std::vector<std::string> problems;
        {
            TestIsolation isolation(parent.get());
            c.leave(sharedHome, elsewhere.get());
            problems = isolation.finish();
        }
        EXPECT_EQ(std::filesystem::current_path(), workingDir.get()) << "the directory is changed back";
        if (c.expected.empty()) {
            EXPECT_EQ(joined(problems), "");
        } else {
            ASSERT_EQ(problems.size(), 1u) << joined(problems);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix check. The rest of the line holds temporary paths that differ from run to
            // run.
            EXPECT_EQ(problems[0].rfind(c.expected, 0), 0u) << problems[0];
        }
        EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER), 0u);
        // finish() reports new entries but does not delete them, so the stray file is removed
        // here. In the other cases it does not exist, and remove() then just returns false.
        std::filesystem::remove(sharedHome / "stray");
        // Leaves the temporary working directory before its TempDir is destroyed at the end of
        // this pass.
        std::filesystem::current_path(startDir);
    }
}
