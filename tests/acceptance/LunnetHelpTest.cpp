// The built program run as a user runs it: help, settings files, the debug log, start-up failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "ProcessRunner.h"
#include "TestSupport.h"

using testsupport::readBytes;
using testsupport::runProcess;
using testsupport::TempDir;

namespace {

// The UTF-8 byte order mark. The tests expect these three bytes at the head of both settings files
// and of the debug log.
const std::string kBom = "\xEF\xBB\xBF";

// Runs the built program against a home folder of its own. GoogleTest builds a new fixture object
// for each test, so tests share no settings, while several runs inside one test do: a second start
// reads what the first one wrote.
class LunnetProgram : public testing::Test {
protected:
    // The environment is taken by value because the home variables are added to it before the
    // start.
    testsupport::ProcessResult run(const std::vector<std::string>& arguments,
                                   std::map<std::string, std::string> environment = {}) {
        std::vector<std::string> command = {LUNNET_EXE_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // emplace leaves an existing key alone, so a test that passes its own HOME or
        // XDG_CONFIG_HOME keeps it. Otherwise both point into the temporary home, away from the
        // settings of whoever runs the tests.
        environment.emplace("HOME", home.get().string());
        environment.emplace("XDG_CONFIG_HOME", (home / ".config").string());
        return runProcess(command, environment);
    }

    // Has to agree with the XDG_CONFIG_HOME that run() sets, or the tests would look in a folder
    // the program does not use.
    std::filesystem::path settingsDir() const { return home / ".config" / "Lunnet"; }

    // Looks at the top level of the home folder only. The order of the result is unspecified, so
    // check the count before using an index.
    std::vector<std::filesystem::path> debugLogs() const {
        std::vector<std::filesystem::path> logs;
        for (const auto& entry : std::filesystem::directory_iterator(home.get())) {
            // With a start position of 0, rfind can match only at the very beginning, which makes
            // this a prefix test.
            if (entry.path().filename().string().rfind("QuorlDebugFile-", 0) == 0) {
                logs.push_back(entry.path());
            }
        }
        return logs;
    }

    TempDir home;
};

}  // namespace

TEST_F(LunnetProgram, HelpPrintsUsageAndWritesDefaultFiles) {
    const auto result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string usage =
        "\nLunnet\n\nUsage:\nlunnet -help -w [val] -h [val] -win -m -d [val] -a [val] -debug "
        "-help\n\nFlags:\n"
        "--width [val] | -w [val]:\tSet the width of the window.\n"
        "--height [val] | -h [val]:\tSet the height of the window.\n"
        "--window | -win:\t\tSets whether to start the game in a window rather than fullscreen.\n"
        "--mute | -m:\t\tSwitches off the sound output.\n"
        "--drawer [name] | -d [name]:\t\tSets the renderer to use. Can be GLESDrawer (newer, more efficient) "
        "or "
        "GLImmediateDrawer (older, more compatible).\n"
        "--audio-api [name] | -a [name]:\t\tSets the audio API to use.  Can be SDL, DirectSound, ASIO, MME, "
        "ALSA, "
        "JACK, OSS, CoreAudio.\n"
        "--debug | -debug:\t\t\t\tOutput debug info to <home dir>/QuorlDebugFile<some long number>.txt.\n"
        "--help | -help:\t\t\t\tDisplay this help.\n";
    EXPECT_EQ(result.out, usage);

    // The comparison is byte for byte, so the order of the lines counts too. The run was given
    // --help, yet the stored line must read -help 0.
    EXPECT_EQ(readBytes(settingsDir() / "config.txt"),
              kBom + "-a SDL\n-d 0\n-debug 0\n-h -1\n-help 0\n-m 0\n-vol 100\n-w -1\n-win 0\n");
    // An action may have several lines, one for each key: Fullscreen is bound to Alt-Return, F11
    // and a button on each of two joysticks.
    EXPECT_EQ(readBytes(settingsDir() / "keyconfig.txt"),
              kBom + "VolumeDown -\nVolumeUp =\n" +
                  "Fullscreen Alt-Return\nP1Down CursorDown\nP1Left CursorLeft\nP1Right CursorRight\nP1Up CursorUp\n"
                  "Escape Escape\nFullscreen F11\nPostcard F12\nRecord F9\n"
                  "Record Joy0Button2\nPostcard Joy0Button3\nEscape Joy0Button4Held\nFullscreen Joy0Button6\n"
                  "Record Joy1Button2\nPostcard Joy1Button3\nEscape Joy1Button4Held\nFullscreen Joy1Button6\n"
                  "VolumeUp NumPad+\nVolumeDown NumPad-\nAction Space\nMute m\nAction z\n");
    EXPECT_TRUE(debugLogs().empty()) << "no log without the debug flag";

    // Help is not remembered: a plain second start does not print the usage again.
    const auto second = run({"--help"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(readBytes(settingsDir() / "config.txt").find("-help 1"), std::string::npos);
}

TEST_F(LunnetProgram, DebugFlagWritesTheLog) {
    const auto result = run({"--debug", "--help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto logs = debugLogs();
    // Fatal on a wrong count, because logs[0] is read next.
    ASSERT_EQ(logs.size(), 1u);
    const std::string name = logs[0].filename().string();
    // 15 characters of prefix, 10 for the number and 4 for the extension make 29. Only the length
    // is checked, not that the middle consists of digits.
    EXPECT_EQ(name.size(), std::string("QuorlDebugFile-").size() + 10 + 4) << name;
    const std::string text = readBytes(logs[0]);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(0, 3), kBom);
    // The expected text stops right after "line:", so the test does not depend on where in the
    // source the message is logged.
    EXPECT_NE(text.find("SDL2.0Application: quit() called.\n\t\t\t\t\t\t\t\t\t\t(engine/SDL2.0Backend/"
                        "SDL2_0Application.cpp  line:"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("SDL2.0Main: App started."), std::string::npos) << "logged before the flag";
}

TEST_F(LunnetProgram, SettingsThatCannotBeWrittenDoNotStopTheProgram) {
    std::filesystem::create_directories(home / ".config");
    // A plain file in the folder's place makes creating the folder and opening anything below it
    // fail, even for root, whom permission bits would not stop.
    testsupport::writeBytes(home / ".config" / "Lunnet", "a file where the folder should be");
    const auto result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(result.out.empty());
}

TEST_F(LunnetProgram, BadSettingsFilesNeverCrash) {
    std::filesystem::create_directories(settingsDir());
    std::string binary;
    for (int i = 0; i < 5000; ++i) {
        // 97 is odd, so any 256 steps in a row give every byte value once, zero and newline
        // included: 13, 110, 207, 48 and so on. The data is the same in each run.
        binary += static_cast<char>((i * 97 + 13) & 0xFF);
    }
    // An empty file, all byte values, malformed UTF-8 (0xC3 needs a continuation byte and 0x28 is
    // none) around a real flag, and a single line of 20000 characters.
    const std::string contents[] = {"", binary, "\xC3\x28\xFF\xFE -w \xA0\n", std::string(20000, 'w') + "\n"};
    for (const std::string& content : contents) {
        testsupport::writeBytes(settingsDir() / "config.txt", content);
        testsupport::writeBytes(settingsDir() / "keyconfig.txt", content);
        const auto result = run({"--help"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Holds for the empty file as well: it counts as existing and is not filled with defaults.
        EXPECT_EQ(readBytes(settingsDir() / "keyconfig.txt"), content)
            << "an existing key file is never rewritten";
    }
}

// Lines the program cannot take back whole were once written anyway, and the next start then
// lost every setting after them. Two starts each: the other settings stay, and no line in the
// file is longer than a line can be.
TEST_F(LunnetProgram, SettingsSurviveValuesTooLongToStore) {
    // In UTF-8 the byte 0xE9 opens a three-byte sequence, so a run of nothing else is malformed
    // throughout.
    const std::string latin1(6000, '\xE9');  // an editor that saved in the wrong encoding
    const std::string longName(17000, 'G');
    // file is the config.txt in place before the first start, with an empty string for none at
    // all. expected is the whole file after the second start. In the second case -w 800 is given
    // only to the first start, so it must come back from the file, while the long name ends as -d
    // 0.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> first;
        std::vector<std::string> second;
        std::string expected;
    } cases[] = {
        {"Latin-1 line before other settings",
         kBom + "-a SDL\n-d " + latin1 + "\n-debug 0\n-h 600\n-help 0\n-m 0\n-w 800\n-win 1\n",
         {"--help"},
         {"--help"},
         kBom + "-a SDL\n-d 0\n-debug 0\n-h 600\n-help 0\n-m 0\n-w 800\n-win 1\n"},
        {"over-long drawer name",
         "",
         {"--help", "-w", "800", "-d", longName},
         {"--help", "-d", longName},
         kBom + "-a SDL\n-d 0\n-debug 0\n-h -1\n-help 0\n-m 0\n-vol 100\n-w 800\n-win 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same home, so the files of the previous one have to go first.
        std::filesystem::remove_all(settingsDir());
        if (!c.file.empty()) {
            std::filesystem::create_directories(settingsDir());
            testsupport::writeBytes(settingsDir() / "config.txt", c.file);
        }
        EXPECT_EQ(run(c.first).exitCode, 0);
        // The second start shows that what the first one wrote can be read back without losing
        // settings.
        EXPECT_EQ(run(c.second).exitCode, 0);
        const std::string written = readBytes(settingsDir() / "config.txt");
        // EXPECT_EQ would print both strings in full, thousands of characters on a failure. This
        // shows the size and the first 200 bytes.
        EXPECT_TRUE(written == c.expected) << written.size() << " bytes: " << written.substr(0, 200);
    }
}

TEST_F(LunnetProgram, NoDisplayIsAStartUpFailure) {
    // --help is left out here so that the start goes on to need a display.
    const auto result =
        run({"--window"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    EXPECT_EQ(result.exitCode, 1);
    // One line of ours (libraries may print their own complaints around it).
    std::istringstream lines(result.err);
    std::vector<std::string> ours;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("lunnet:", 0) == 0) {
            ours.push_back(line);
        }
    }
    // Fails on two lines as well as on none: the error is to be reported exactly once.
    ASSERT_EQ(ours.size(), 1u) << result.err;
    EXPECT_EQ(ours[0].rfind("lunnet: could not initialise SDL: ", 0), 0u) << result.err;
}
