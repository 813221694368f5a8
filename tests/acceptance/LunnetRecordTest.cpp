// Recording the music as a player does: with --record until the program is killed, and with
// the Record key (F9) in the play state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXServer.h"
#include "ProcessRunner.h"
#include "TestSupport.h"
#include "WavFile.h"

namespace {

// Runs the game in the background with a home folder of its own and follows it through its debug
// log. The tests wait for log lines before they act, so the game has to be started with --debug.
class LunnetRecording : public testing::Test {
protected:
    // SDL's disk driver writes the sound to a file instead of a device, so no sound card is
    // needed. The display is a parameter because one test uses the surrounding display and the
    // other a private server.
    std::map<std::string, std::string> environment(const std::string& display) const {
        return {{"HOME", home.get().string()},
                {"XDG_CONFIG_HOME", (home / ".config").string()},
                {"DISPLAY", display},
                {"SDL_AUDIODRIVER", "disk"},
                {"SDL_DISKAUDIOFILE", (home / "device.raw").string()}};
    }

    // Reads the whole log afresh on each call. Before the log exists the result is empty, which
    // waitForLog takes as "not yet".
    std::string debugLog() const {
        for (const auto& entry : std::filesystem::directory_iterator(home.get())) {
            if (entry.path().filename().string().rfind("QuorlDebugFile-", 0) == 0) {
                return testsupport::readBytes(entry.path());
            }
        }
        return "";
    }

    // Waits up to a minute for the log to show `text`; false when the game ended or time ran out.
    bool waitForLog(testsupport::BackgroundProcess& game, const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The search covers the log from its start, so a text logged earlier matches at once. To
        // wait for a new event, choose a text that has not appeared before.
        while (debugLog().find(text) == std::string::npos) {
            if (!game.running() || std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::vector<std::filesystem::path> recordings() const {
        std::vector<std::filesystem::path> files;
        const auto folder = home / "Music" / "Lunnet";
        // directory_iterator throws on a missing folder. Before the first recording the folder may
        // not exist, and the list is then empty.
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    testsupport::TempDir home;
};

// 176400 bytes: 44100 frames of 4 bytes each.
constexpr size_t kBytesPerSecond = 44100 * 2 * 2;

}  // namespace

// The header follows the data at least once a second, so a game killed outright leaves a file
// that sox reads, missing at most the last second. --record is not remembered.
TEST_F(LunnetRecording, AKilledGameLeavesAFileSoxReads) {
    const char* display = std::getenv("DISPLAY");
    // Has to be fatal, since environment() would build a std::string from the null pointer.
    ASSERT_NE(display, nullptr) << "needs a display (scripts/test.sh provides one)";
    testsupport::BackgroundProcess game(
        {LUNNET_EXE_PATH, "--window", "-w", "320", "-h", "180", "--debug", "--record"}, environment(display),
        120);
    ASSERT_TRUE(waitForLog(game, "AudioRecorder: Recording to ")) << game.err() << debugLog();
    // Counted from the log line, not from the launch, so a slow start does not shorten the
    // recording.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(game.killProgram());
    // The file is measured only after the process has gone and can no longer write to it.
    ASSERT_TRUE(game.waitForExit(30.0).has_value());

    const auto files = recordings();
    ASSERT_EQ(files.size(), 1u);
    const testsupport::WavFile wav = testsupport::readWav(files[0]);
    ASSERT_TRUE(wav.valid) << wav.problem;
    // 2.5 seconds would be 441000 bytes. Asking for 176400 leaves room for the header's lag and
    // for buffering.
    EXPECT_GE(wav.dataSize, kBytesPerSecond) << "more than two seconds ran";
    // dataSize is what the header claims and bytesAfterHeader what the file holds, so the
    // difference is the sound the header does not yet cover.
    EXPECT_LE(wav.bytesAfterHeader - wav.dataSize, kBytesPerSecond)
        << "the header lags the data by more than a second";

    const testsupport::ProcessResult sox =
        testsupport::runProcess({"/usr/bin/sox", "--i", "-s", files[0].string()}, {}, 30);
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
    // sox counts samples per channel, so 176400 bytes would be reported as 44100.
    EXPECT_EQ(std::stoul(sox.out), wav.dataSize / 4) << sox.out;

    const std::string config = testsupport::readBytes(home / ".config" / "Lunnet" / "config.txt");
    // Shows that this run did save its options, which gives the missing -rec below its meaning.
    EXPECT_NE(config.find("-win 1\n"), std::string::npos) << config;
    EXPECT_EQ(config.find("-rec"), std::string::npos) << config;
}

// In the play state F9 starts a recording and F9 again stops it; the game goes on.
TEST_F(LunnetRecording, F9StartsAndStopsARecording) {
    testsupport::PrivateXServer xserver;
    ASSERT_FALSE(xserver.name().empty()) << "Xvfb did not start: " << xserver.log();
    testsupport::BackgroundProcess game({LUNNET_EXE_PATH, "--window", "-w", "320", "-h", "180", "--debug"},
                                        environment(xserver.name()), 120);
    // The key is sent only once the play state exists, since that is where it is tested.
    ASSERT_TRUE(waitForLog(game, "SDL2_0Application: New state created: GamePlayState"))
        << game.err() << debugLog();
    EXPECT_TRUE(recordings().empty());

    // An ASSERT inside the lambda leaves only the lambda. After a failed key press the test itself
    // goes on to its next wait.
    auto press = [&](const char* key) {
        const auto result =
            testsupport::runProcess({"/usr/bin/xdotool", "key", key}, {{"DISPLAY", xserver.name()}}, 30);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    };
    press("F9");
    ASSERT_TRUE(waitForLog(game, "AudioRecorder: Recording to ")) << debugLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    press("F9");
    // Waiting for this line before Escape proves that the second F9 ended the recording, not the
    // game's exit.
    ASSERT_TRUE(waitForLog(game, "AudioRecorder: Recorded ")) << debugLog();
    ASSERT_TRUE(game.running());
    press("Escape");
    const auto exitCode = game.waitForExit(30.0);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);

    const auto files = recordings();
    ASSERT_EQ(files.size(), 1u);
    const testsupport::WavFile wav = testsupport::readWav(files[0]);
    ASSERT_TRUE(wav.valid) << wav.problem;
    // Half a second, 88200 bytes, out of about one second recorded.
    EXPECT_GE(wav.dataSize, kBytesPerSecond / 2);
    // No lag is allowed here, unlike after a kill: stopping must leave the header matching the
    // data exactly.
    EXPECT_EQ(wav.bytesAfterHeader, wav.dataSize) << "a finished recording is complete";
    const std::string log = debugLog();
    EXPECT_NE(log.find("AudioRecorder: Recording to " + files[0].string()), std::string::npos) << log;
}
