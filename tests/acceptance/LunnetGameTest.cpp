// The game started as a user starts it: on the test's virtual screen and stopped with SIGTERM
// (which SDL turns into a quit event), or played with the pointer on a private X server and
// ended with Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXServer.h"
#include "ProcessRunner.h"
#include "TestSupport.h"

namespace {

class LunnetGame : public testing::Test {
protected:
    std::vector<std::string> gameCommand(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = {LUNNET_EXE_PATH, "--window", "-w", "640", "-h", "360", "--debug"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

    std::map<std::string, std::string> gameEnvironment(std::map<std::string, std::string> environment) const {
        environment.emplace("HOME", home.get().string());
        environment.emplace("XDG_CONFIG_HOME", (home / ".config").string());
        environment.emplace("SDL_AUDIODRIVER", "dummy");
        return environment;
    }

    // The debug log written so far ("" before it exists).
    std::string debugLog() const {
        for (const auto& entry : std::filesystem::directory_iterator(home.get())) {
            if (entry.path().filename().string().rfind("QuorlDebugFile-", 0) == 0) {
                return testsupport::readBytes(entry.path());
            }
        }
        return "";
    }

    // Runs the game on the test's display until its log shows the play state (or a minute has
    // passed, or it ended by itself), then ends it with SIGTERM, which SDL turns into a quit
    // event; returns its debug log.
    std::string play(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment) {
        return playCommand(gameCommand(arguments), environment);
    }

    std::string playCommand(const std::vector<std::string>& command,
                            const std::map<std::string, std::string>& environment) {
        if (std::getenv("DISPLAY") == nullptr) {
            ADD_FAILURE() << "needs a display (scripts/test.sh provides one)";
            return "";
        }
        testsupport::BackgroundProcess game(command, gameEnvironment(environment), 120);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (game.running() && std::chrono::steady_clock::now() < deadline &&
               debugLog().find("SDL2_0Application: New state created: GamePlayState") == std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A few frames of play before the end.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        exitCode = game.terminate(30.0);
        return debugLog();
    }

    testsupport::TempDir home;
    std::optional<int> exitCode;
};

}  // namespace

TEST_F(LunnetGame, LoadsTheImagesAndStartsThePlayState) {
    const std::string log = play({}, {});
    EXPECT_NE(log.find("GLESDrawer: TextureAtlas image MainAtlas loaded."), std::string::npos) << log;
    EXPECT_NE(log.find("GLESDrawer: Single image PlayerTrail loaded."), std::string::npos);
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
    EXPECT_NE(log.find("SDL2.0Application: Event loop finished."), std::string::npos)
        << "SIGTERM ends the loop";
    EXPECT_NE(log.find("SDL2.0Main: Quitting."), std::string::npos);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(LunnetGame, FallsBackToTheFixedFunctionRendererWithoutOpenGL2) {
    const std::string log = play({}, {{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
    EXPECT_NE(log.find("GLESDrawer not supported. Falling back to GLImmediateDrawer"), std::string::npos)
        << log;
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
}

TEST_F(LunnetGame, FixedFunctionRendererByName) {
    const std::string log = play({"-d", "GLImmediateDrawer"}, {});
    EXPECT_EQ(log.find("GLESDrawer: "), std::string::npos) << "the shader renderer is never made";
    EXPECT_NE(log.find("GLImmediateDrawer: "), std::string::npos);
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
}

// A size no window can have ends start-up (exit 1) and leaves config.txt as it was, so the next
// plain start, which takes its values and flags from the file, starts the game.
TEST_F(LunnetGame, AFailedStartLeavesTheSettingsAsTheyWere) {
    const std::filesystem::path config = home / ".config" / "Lunnet" / "config.txt";
    play({}, {});
    ASSERT_EQ(exitCode, 0);
    const std::string before = testsupport::readBytes(config);
    ASSERT_NE(before.find("-w 640\n"), std::string::npos) << before;

    const auto refused = testsupport::runProcess({LUNNET_EXE_PATH, "-w", "80000"}, gameEnvironment({}));
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_NE(refused.err.find("lunnet: could not create the window"), std::string::npos) << refused.err;
    EXPECT_EQ(testsupport::readBytes(config), before);

    for (const auto& entry : std::filesystem::directory_iterator(home.get())) {
        if (entry.path().filename().string().rfind("QuorlDebugFile-", 0) == 0) {
            std::filesystem::remove(entry.path());
        }
    }
    const std::string log = playCommand({LUNNET_EXE_PATH}, {});
    EXPECT_NE(log.find("SDL2.0Application: Screen width = 640; Screen height = 360"), std::string::npos)
        << log;
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(testsupport::readBytes(config), before) << "a plain start keeps what the file says";
}

// A start-up that fails before any settings file existed leaves none behind.
TEST_F(LunnetGame, AFailedFirstStartLeavesNoSettingsFile) {
    const auto refused = testsupport::runProcess({LUNNET_EXE_PATH, "-w", "80000"}, gameEnvironment({}));
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(home / ".config" / "Lunnet" / "config.txt"));
}

namespace {

// The whole screen of a private X server as 8-bit RGB rows.
struct Screenshot {
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    std::string pixels;

    [[nodiscard]] bool isWhite(int x, int y) const {
        const auto* rgb = reinterpret_cast<const unsigned char*>(pixels.data()) + (y * kWidth + x) * 3;
        return rgb[0] >= 250 && rgb[1] >= 250 && rgb[2] >= 250;
    }
};

// The centre of the disc: the one patch of pure white (8-connected) of the disc's size that
// fills its bounding box as a circle does. The camera keeps the disc at the centre of the
// picture wherever it glides, but a shot it fired is pure white too and may touch it; a patch
// of another shape is left out, so none is found until the shot has flown clear.
// `coreWidth` is the core's width in pixels at the window's scale.
std::optional<std::array<double, 2>> discCentre(const Screenshot& shot, int coreWidth = 28) {
    std::vector<bool> seen(static_cast<size_t>(Screenshot::kWidth * Screenshot::kHeight), false);
    std::optional<std::array<double, 2>> found;
    std::vector<std::array<int, 2>> patch;
    for (int y = 0; y < Screenshot::kHeight; ++y) {
        for (int x = 0; x < Screenshot::kWidth; ++x) {
            if (seen[static_cast<size_t>(y * Screenshot::kWidth + x)] || !shot.isWhite(x, y)) {
                continue;
            }
            patch.assign(1, {x, y});
            seen[static_cast<size_t>(y * Screenshot::kWidth + x)] = true;
            int left = x, right = x, top = y, bottom = y;
            double sumX = 0.0, sumY = 0.0;
            for (size_t i = 0; i < patch.size(); ++i) {
                const auto [px, py] = patch[i];
                sumX += px;
                sumY += py;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= Screenshot::kWidth || ny >= Screenshot::kHeight) {
                            continue;
                        }
                        const size_t at = static_cast<size_t>(ny * Screenshot::kWidth + nx);
                        if (!seen[at] && shot.isWhite(nx, ny)) {
                            seen[at] = true;
                            patch.push_back({nx, ny});
                        }
                    }
                }
            }
            const int width = right - left + 1;
            const int height = bottom - top + 1;
            const double filled = static_cast<double>(patch.size()) / (width * height);
            // The disc's white core is 28 pixels across on an 800 pixel wide window (608
            // pixels); pi / 4 of its box.
            if (width >= coreWidth * 5 / 7 && width <= coreWidth * 10 / 7 && std::abs(width - height) <= 1 &&
                filled > 0.72 && filled < 0.85) {
                if (found) {
                    return std::nullopt;  // two discs: neither is the one
                }
                found = std::array<double, 2>{sumX / static_cast<double>(patch.size()),
                                              sumY / static_cast<double>(patch.size())};
            }
        }
    }
    return found;
}

}  // namespace

// Fullscreen at a width other than the screen's, on an X server without a window manager: X
// keeps the window at the size asked for (800 × 720, centred on the 1280 × 720 screen) while
// SDL reports the screen's size. The picture is drawn for the window the system really made,
// so the disc sits at the centre of the window. The disc itself is measured, not every pure-white
// pixel: a pointer movement that reaches the play state sends the disc gliding, and the shots it
// fires are white too (one run in three on some machines had them above the disc).
TEST_F(LunnetGame, FullscreenAtAnotherWidthDrawsForTheWindowItGot) {
    testsupport::PrivateXServer xserver;
    ASSERT_FALSE(xserver.name().empty()) << "Xvfb did not start: " << xserver.log();
    testsupport::BackgroundProcess game({LUNNET_EXE_PATH, "-w", "800", "--debug"},
                                        gameEnvironment({{"DISPLAY", xserver.name()}}), 120);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (debugLog().find("SDL2_0Application: New state created: GamePlayState") == std::string::npos) {
        ASSERT_TRUE(game.running()) << "the game ended before it played:\n" << game.err() << debugLog();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << debugLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    // Screenshots until one shows the disc alone (a shot touching it has flown clear within a
    // second).
    const std::filesystem::path shotFile = home / "screen.rgb";
    Screenshot shot;
    std::optional<std::array<double, 2>> centre;
    for (int attempt = 0; attempt < 25 && !centre; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const testsupport::ProcessResult taken =
            testsupport::runProcess({"/usr/bin/import", "-display", xserver.name(), "-window", "root",
                                     "-depth", "8", "rgb:" + shotFile.string()},
                                    {}, 60);
        ASSERT_EQ(taken.exitCode, 0) << taken.err;
        shot.pixels = testsupport::readBytes(shotFile);
        ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(Screenshot::kWidth * Screenshot::kHeight * 3));
        centre = discCentre(shot);
    }
    EXPECT_EQ(game.terminate(30.0), 0);
    if (!centre) {
        // Kept for a look: convert -size 1280x720 -depth 8 rgb:FILE disc.png
        const std::filesystem::path kept =
            std::filesystem::path(LUNNET_BINARY_DIR) / "FullscreenAtAnotherWidth.rgb";
        std::filesystem::copy_file(shotFile, kept, std::filesystem::copy_options::overwrite_existing);
        FAIL() << "no disc on the screen (the last screenshot is " << kept << ")\n" << debugLog();
    }
    // The window spans x 240 … 1040: its centre is the screen's. The disc's white core is 28
    // pixels across, centred on pixel (639.5, 359.5).
    EXPECT_NEAR((*centre)[0], 639.5, 1.0);
    EXPECT_NEAR((*centre)[1], 359.5, 1.0);
    const std::string log = debugLog();
    EXPECT_NE(log.find("GLESDrawer: Window dimensions: 800x720"), std::string::npos) << log;
}

// F11 and Alt+Return switch the running game between a window and fullscreen, on an X server
// without a window manager: the X window itself covers the screen and comes back at its size,
// centred; the same world goes on, drawn for each size with the disc at the centre of the screen
// (the window is centred on it); config.txt keeps the last choice, which the next plain start
// takes.
TEST_F(LunnetGame, FullscreenKeysSwitchTheRunningGameAndTheNextStartFollows) {
    testsupport::PrivateXServer xserver;
    ASSERT_FALSE(xserver.name().empty()) << "Xvfb did not start: " << xserver.log();
    const std::map<std::string, std::string> display = {{"DISPLAY", xserver.name()}};
    const std::filesystem::path config = home / ".config" / "Lunnet" / "config.txt";
    const std::filesystem::path shotFile = home / "screen.rgb";

    auto waitForLog = [&](testsupport::BackgroundProcess& game, const std::string& line, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto seen = [&] {
            const std::string log = debugLog();
            size_t found = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
                ++found;
            }
            return found;
        };
        while (seen() < count) {
            ASSERT_TRUE(game.running()) << "the game ended:\n" << game.err() << debugLog();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no \"" << line << "\"\n" << debugLog();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    auto key = [&](const char* keys) {
        const testsupport::ProcessResult pressed =
            testsupport::runProcess({"/usr/bin/xdotool", "key", keys}, display, 30);
        ASSERT_EQ(pressed.exitCode, 0) << pressed.err;
    };
    // The window's geometry as X has it: x, y, width, height.
    auto geometry = [&] {
        const std::string found =
            testsupport::runProcess({"/usr/bin/xdotool", "search", "--name", "^Lunnet$"}, display, 30).out;
        const std::string out = testsupport::runProcess({"/usr/bin/xdotool", "getwindowgeometry", "--shell",
                                                         found.substr(0, found.find('\n'))},
                                                        display, 30)
                                    .out;
        std::array<int, 4> values{-1, -1, -1, -1};
        const char* const names[] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        for (size_t i = 0; i < 4; ++i) {
            const size_t at = out.find(std::string("\n") + names[i]);
            if (at != std::string::npos) {
                values[i] = std::atoi(out.c_str() + at + 1 + std::strlen(names[i]));
            }
        }
        return values;
    };
    // Screenshots until one shows the disc alone; its centre must be the screen's.
    auto expectDiscAtTheCentre = [&](int coreWidth, const char* keptName) {
        Screenshot shot;
        std::optional<std::array<double, 2>> centre;
        for (int attempt = 0; attempt < 25 && !centre; ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            const testsupport::ProcessResult taken =
                testsupport::runProcess({"/usr/bin/import", "-display", xserver.name(), "-window", "root",
                                         "-depth", "8", "rgb:" + shotFile.string()},
                                        {}, 60);
            ASSERT_EQ(taken.exitCode, 0) << taken.err;
            shot.pixels = testsupport::readBytes(shotFile);
            ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(Screenshot::kWidth * Screenshot::kHeight * 3));
            centre = discCentre(shot, coreWidth);
        }
        if (!centre) {
            // Kept for a look: convert -size 1280x720 -depth 8 rgb:FILE disc.png
            const std::filesystem::path kept = std::filesystem::path(LUNNET_BINARY_DIR) / keptName;
            std::filesystem::copy_file(shotFile, kept, std::filesystem::copy_options::overwrite_existing);
            FAIL() << "no disc " << coreWidth << " pixels across on the screen (the last screenshot is "
                   << kept << ")\n"
                   << debugLog();
        }
        EXPECT_NEAR((*centre)[0], 639.5, 1.0);
        EXPECT_NEAR((*centre)[1], 359.5, 1.0);
    };
    auto windowSetting = [&] {
        const std::string text = testsupport::readBytes(config);
        const size_t at = text.find("\n-win ");
        return at == std::string::npos ? std::string() : text.substr(at + 6, 1);
    };

    {
        testsupport::BackgroundProcess game(
            {LUNNET_EXE_PATH, "--window", "-w", "960", "-h", "540", "--debug"}, gameEnvironment(display),
            180);
        waitForLog(game, "SDL2_0Application: New state created: GamePlayState", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_EQ(geometry(), (std::array<int, 4>{160, 90, 960, 540}));
        // The core is 44 drawing-area units across, 1280 units to the window's width.
        expectDiscAtTheCentre(33, "FullscreenKeysWindow.rgb");
        EXPECT_EQ(windowSetting(), "1");

        key("F11");
        waitForLog(game, "SDL2.0Application: Switched to fullscreen.", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(geometry(), (std::array<int, 4>{0, 0, 1280, 720}));
        expectDiscAtTheCentre(44, "FullscreenKeysFullscreen.rgb");
        EXPECT_EQ(windowSetting(), "0");

        key("alt+Return");
        waitForLog(game, "SDL2.0Application: Switched to a window of 960x540.", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(geometry(), (std::array<int, 4>{160, 90, 960, 540}));
        expectDiscAtTheCentre(33, "FullscreenKeysWindowAgain.rgb");
        EXPECT_EQ(windowSetting(), "1");

        key("F11");
        waitForLog(game, "SDL2.0Application: Switched to fullscreen.", 2);
        key("Escape");
        const std::optional<int> exited = game.waitForExit(30.0);
        ASSERT_TRUE(exited.has_value()) << "Escape did not end the game";
        EXPECT_EQ(*exited, 0) << game.err();
        const std::string log = debugLog();
        EXPECT_NE(log.find("GLESDrawer: Window dimensions: 1280x720"), std::string::npos) << log;
        EXPECT_NE(log.find("GLESDrawer: Window dimensions: 960x540"), std::string::npos);
        EXPECT_EQ(log.find("GLESDrawer: Loading default shader."),
                  log.rfind("GLESDrawer: Loading default shader."))
            << "the renderer is made once";
        const std::string created = "SDL2_0Application: New state created: GamePlayState";
        EXPECT_EQ(log.find(created), log.rfind(created)) << "the world is built once";
    }
    EXPECT_EQ(windowSetting(), "0") << testsupport::readBytes(config);

    // A plain start takes the flags from config.txt: fullscreen, so the key makes a window of
    // the remembered size.
    for (const auto& entry : std::filesystem::directory_iterator(home.get())) {
        if (entry.path().filename().string().rfind("QuorlDebugFile-", 0) == 0) {
            std::filesystem::remove(entry.path());
        }
    }
    testsupport::BackgroundProcess plain({LUNNET_EXE_PATH}, gameEnvironment(display), 180);
    waitForLog(plain, "SDL2_0Application: New state created: GamePlayState", 1);
    key("alt+Return");
    waitForLog(plain, "SDL2.0Application: Switched to a window of 960x540.", 1);
    EXPECT_EQ(windowSetting(), "1");
    EXPECT_EQ(plain.terminate(30.0), 0);
}

namespace {

// Signed 16-bit little-endian samples as SDL's disk driver writes them.
std::vector<int16_t> samplesOf(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

int peakOf(const std::vector<int16_t>& samples, size_t from) {
    int peak = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

}  // namespace

// The whole road of a shot: pointer movements reach the play state, the disc glides and fires,
// notes reach the sound output, and the key bound to "Escape" ends the program normally. The
// game is silent until the pointer moves, so the sound heard afterwards comes from playing.
TEST_F(LunnetGame, PlaysUnderThePointerAndQuitsOnEscape) {
    testsupport::PrivateXServer xserver;
    ASSERT_FALSE(xserver.name().empty()) << "Xvfb did not start: " << xserver.log();
    const std::filesystem::path audioFile = home / "audio.raw";
    testsupport::BackgroundProcess game(gameCommand({}),
                                        gameEnvironment({{"DISPLAY", xserver.name()},
                                                         {"SDL_AUDIODRIVER", "disk"},
                                                         {"SDL_DISKAUDIOFILE", audioFile.string()}}),
                                        300);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (debugLog().find("SDL2_0Application: New state created: GamePlayState") == std::string::npos) {
        ASSERT_TRUE(game.running()) << "the game ended before it played:\n" << game.err() << debugLog();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no play state after a minute:\n"
                                                              << debugLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Two quiet seconds in the play state: nothing has fired yet.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t quietSamples = samplesOf(testsupport::readBytes(audioFile)).size();
    ASSERT_GT(quietSamples, 0u) << "the disk driver wrote nothing";

    // Sweeps in ten directions, 25 moves each, 25 ms apart: about 20 seconds of play that
    // crosses clusters of flowers.
    std::vector<std::string> sweep = {"/usr/bin/xdotool"};
    const char* const moves[][2] = {{"14", "0"},   {"0", "14"},   {"-14", "0"},   {"0", "-14"}, {"10", "10"},
                                    {"-10", "10"}, {"10", "-10"}, {"-10", "-10"}, {"14", "3"},  {"-3", "14"}};
    for (int round = 0; round < 3; ++round) {
        for (const auto& move : moves) {
            for (int i = 0; i < 25; ++i) {
                sweep.insert(sweep.end(), {"mousemove_relative", "--", move[0], move[1], "sleep", "0.025"});
            }
        }
    }
    const testsupport::ProcessResult moved =
        testsupport::runProcess(sweep, {{"DISPLAY", xserver.name()}}, 120);
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    ASSERT_TRUE(game.running()) << "the game ended while it was played:\n" << game.err() << debugLog();

    const testsupport::ProcessResult escape =
        testsupport::runProcess({"/usr/bin/xdotool", "key", "Escape"}, {{"DISPLAY", xserver.name()}}, 30);
    ASSERT_EQ(escape.exitCode, 0) << escape.err;
    const std::optional<int> afterEscape = game.waitForExit(30.0);
    ASSERT_TRUE(afterEscape.has_value()) << "Escape did not end the game";
    EXPECT_EQ(*afterEscape, 0) << game.err();

    const std::vector<int16_t> samples = samplesOf(testsupport::readBytes(audioFile));
    EXPECT_EQ(
        peakOf(std::vector<int16_t>(samples.begin(), samples.begin() + static_cast<long>(quietSamples)), 0),
        0)
        << "sound before the pointer moved";
    EXPECT_GT(peakOf(samples, quietSamples), 1000) << "no notes while playing";
    const std::string log = debugLog();
    EXPECT_NE(log.find("SDL2.0Application: Event loop finished."), std::string::npos) << log;
    EXPECT_NE(log.find("SDL2.0Main: Quitting."), std::string::npos);
}

namespace {

// One line of the swap counter's file: frames so far, the process's CPU time and the
// monotonic time, both in seconds.
struct SwapSample {
    long long frames = 0;
    double cpuSeconds = 0.0;
    double seconds = 0.0;
};

std::optional<SwapSample> readSwaps(const std::filesystem::path& file) {
    long long frames = 0;
    long long cpu = 0;
    long long wall = 0;
    if (std::sscanf(testsupport::readBytes(file).c_str(), "%lld %lld %lld", &frames, &cpu, &wall) != 3) {
        return std::nullopt;
    }
    return SwapSample{frames, static_cast<double>(cpu) * 1e-9, static_cast<double>(wall) * 1e-9};
}

}  // namespace

// Xvfb has no vertical sync: the loop rests to the refresh rate (Xvfb reports none, so 60 Hz)
// instead of running free. Hidden, the window gets no frames while the music goes on; shown
// again, drawing resumes. Frames and CPU time are counted by a preloaded library around the
// buffer swap, printed for the record.
TEST_F(LunnetGame, RestsToTheRefreshRateAndStopsDrawingWhenHidden) {
    testsupport::PrivateXServer xserver;
    ASSERT_FALSE(xserver.name().empty()) << "Xvfb did not start: " << xserver.log();
    const std::filesystem::path swaps = home / "swaps.txt";
    const std::filesystem::path audioFile = home / "audio.raw";
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    testsupport::BackgroundProcess game(
        gameCommand({}),
        gameEnvironment({{"DISPLAY", xserver.name()},
                         {"LD_PRELOAD", LUNNET_SWAP_COUNTER_PATH},
                         {"LUNNET_SWAP_COUNTER_FILE", swaps.string()},
                         {"ASAN_OPTIONS", std::string(asanOptions != nullptr ? asanOptions : "") +
                                              ":verify_asan_link_order=0"},
                         {"SDL_AUDIODRIVER", "disk"},
                         {"SDL_DISKAUDIOFILE", audioFile.string()}}),
        120);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (debugLog().find("SDL2_0Application: New state created: GamePlayState") == std::string::npos) {
        ASSERT_TRUE(game.running()) << "the game ended before it played:\n" << game.err() << debugLog();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << debugLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const std::optional<SwapSample> start = readSwaps(swaps);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::optional<SwapSample> end = readSwaps(swaps);
    ASSERT_TRUE(start && end) << "no swaps counted";
    const double seconds = end->seconds - start->seconds;
    const double framesPerSecond = static_cast<double>(end->frames - start->frames) / seconds;
    const double cpuPerSecond = (end->cpuSeconds - start->cpuSeconds) / seconds;
    std::cout << "Shown: " << framesPerSecond << " frames per second, " << cpuPerSecond
              << " s of CPU time per second\n";
    RecordProperty("FramesPerSecond", std::to_string(framesPerSecond));
    RecordProperty("CpuSecondsPerSecond", std::to_string(cpuPerSecond));
    // Frames that take 15/16 of a period or more are not rested: at most 1/15 above the rate.
    EXPECT_LE(framesPerSecond, 60.0 * 16.0 / 15.0) << "the loop runs free";
    // A busy machine may draw fewer frames (the swap waits on the X server); the bound above is
    // what the rest must hold.
    EXPECT_GE(framesPerSecond, 15.0);

    const std::string window = testsupport::runProcess({"/usr/bin/xdotool", "search", "--name", "^Lunnet$"},
                                                       {{"DISPLAY", xserver.name()}}, 30)
                                   .out;
    ASSERT_FALSE(window.empty());
    const std::string windowId = window.substr(0, window.find('\n'));
    // Without a window manager nothing minimises a window; unmapping hides it alike.
    ASSERT_EQ(testsupport::runProcess({"/usr/bin/xdotool", "windowunmap", windowId},
                                      {{"DISPLAY", xserver.name()}}, 30)
                  .exitCode,
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::optional<SwapSample> hidden = readSwaps(swaps);
    const size_t audioBefore = testsupport::readBytes(audioFile).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::optional<SwapSample> stillHidden = readSwaps(swaps);
    const size_t audioAfter = testsupport::readBytes(audioFile).size();
    ASSERT_TRUE(hidden && stillHidden);
    EXPECT_EQ(stillHidden->frames, hidden->frames) << "frames drawn while hidden";
    EXPECT_GT(audioAfter, audioBefore + 44100u * 4u) << "the sound stopped while hidden";
    ASSERT_TRUE(game.running()) << game.err();

    ASSERT_EQ(testsupport::runProcess({"/usr/bin/xdotool", "windowmap", windowId},
                                      {{"DISPLAY", xserver.name()}}, 30)
                  .exitCode,
              0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::optional<SwapSample> shownAgain = readSwaps(swaps);
    ASSERT_TRUE(shownAgain);
    EXPECT_GT(shownAgain->frames, stillHidden->frames + 20) << "drawing did not resume";
    EXPECT_EQ(game.terminate(30.0), 0);
}
