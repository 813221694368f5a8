// The application started for real on the test's virtual screen, with SDL's dummy audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/drawing/Drawer.h"
#include "engine/helper/KeyManager.h"
#include "engine/sound/PortAudioDevice.h"
#include "sound/NullAlsaConfig.h"

using testsupport::LogCapture;

namespace {

class PointerState : public GameState {
public:
    PointerState(Application* application, std::shared_ptr<Sounder> sounder)
        : GameState(application, std::move(sounder)) {}
    void update() override { ++updates; }
    void draw(std::shared_ptr<Drawer>& /*drawer*/, float interpolation) override {
        ++draws;
        lastInterpolation = interpolation;
    }
    void mouseMove(const float position[2]) override { moves.push_back({position[0], position[1]}); }
    void mouseDown(unsigned char button, const float position[2]) override {
        presses.push_back({static_cast<float>(button), position[0], position[1]});
    }
    void keyDown(const std::wstring& action, const std::wstring& /*keyName*/, int /*modifier*/) override {
        if (action == L"Escape") {
            quit();
        }
    }
    std::wstring getName() override { return L"PointerState"; }

    int updates = 0;
    int draws = 0;
    float lastInterpolation = -1.0f;
    std::vector<std::vector<float>> moves;
    std::vector<std::vector<float>> presses;
};

GameStateCreator<PointerState> pointerCreator;

// True when `expected` appears in `messages` in this order (other messages may come between).
bool inOrder(const std::vector<std::wstring>& messages, const std::vector<std::wstring>& expected,
             std::wstring& missing) {
    size_t next = 0;
    for (const std::wstring& message : messages) {
        if (next < expected.size() && message == expected[next]) {
            ++next;
        }
    }
    if (next < expected.size()) {
        missing = expected[next];
    }
    return next == expected.size();
}

class SDL2_0ApplicationWindow : public testing::Test {
protected:
    void SetUp() override {
        testsupport::setEnv("SDL_AUDIODRIVER", "dummy");
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test.sh runs the suite under Xvfb)";
        }
    }
};

}  // namespace

TEST_F(SDL2_0ApplicationWindow, StartsRunsAndShutsDownInOrder) {
    std::filesystem::remove(KeyManager::getDefaultKeyFilePath());
    LogCapture log;
    auto app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
    CmdLineParams params({L"--window", L"-w", L"640", L"-h", L"360"});
    app->init(params);
    ASSERT_FALSE(app->startupFailed());
    ASSERT_NE(app->getWindow(), nullptr);
    ASSERT_TRUE(app->getDrawer());

    const std::vector<std::wstring> expected = {
        L"SDL2.0Application: Initialised AppSettings.",
        L"SDL2.0Application: Handled all command line params.",
        L"SDL2.0Application: Screen width = 640; Screen height = 360",
        L"SDL2.0Application: SDL Initialised",
        L"SDL2.0Application: Window constructed.",
        L"SDL2.0Application: OpenGL context created.",
        L"SDL2.0Application: Drawer initialised.",
        L"SDL2.0Application: Initialised 0 joysticks.",
        L"SDL2.0Application: Using SDL2.0AudioDevice for sound",
        L"SDL2.0Application: Sounder initialised.",
        L"SDL2.0Application: Audio device started.",
        L"SDL2.0Application: Audio device num channels: 2(in) 2(out)",
        L"SDL2.0Application: Audio device samplerate: 44100",
        L"SDL2.0Application: SDL_image initialised.",
        L"SDL2.0Application: Initialisation complete.",
    };
    std::wstring missing;
    EXPECT_TRUE(inOrder(log.messages, expected, missing))
        << "missing or out of order: " << std::string(missing.begin(), missing.end());

    // Same aspect as the drawing area: 1280 × 720 units on 640 × 360 pixels.
    EXPECT_FLOAT_EQ(app->getDrawingAreaSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(app->getDrawingAreaSize()[1], 720.0f);

    app->registerStateCreator(L"Pointer", &pointerCreator, true);
    app->setState(L"-start state-");
    auto* state = dynamic_cast<PointerState*>(app->getCurrentState().get());
    ASSERT_NE(state, nullptr);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 320;
    motion.motion.y = 90;
    SDL_PushEvent(&motion);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 640;
    press.button.y = 360;
    SDL_PushEvent(&press);
    for (int i = 0; i < 5; ++i) {
        app->runFrame();
    }

    // The system may send motions of its own (Wine moves its pointer over a new window), so
    // the pushed one is looked for among them.
    const std::vector<float> pushedMove = {640.0f, 180.0f};
    EXPECT_NE(std::find(state->moves.begin(), state->moves.end(), pushedMove), state->moves.end())
        << "moves seen: " << testing::PrintToString(state->moves);
    ASSERT_EQ(state->presses.size(), 1u);
    EXPECT_FLOAT_EQ(state->presses[0][1], 1280.0f);
    EXPECT_EQ(state->draws, 5);
    EXPECT_GE(state->lastInterpolation, 0.0f);
    EXPECT_LT(state->lastInterpolation, 1.0f);

    // Escape (bound by default) makes the state quit; the loop then ends.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
    app->run();
    EXPECT_TRUE(app->isQuitRequested());
    EXPECT_TRUE(log.contains(L"SDL2.0Application: Event loop finished."));

    const std::wstring keyFile = KeyManager::getDefaultKeyFilePath();
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    app.reset();
    EXPECT_TRUE(std::filesystem::exists(keyFile)) << "written at shutdown when it was missing";
}

// -1 means the screen's size; any other side below 1 is taken the same way, with a log line.
TEST_F(SDL2_0ApplicationWindow, SidesBelowOneTakeTheScreensSize) {
    struct Case {
        std::string width;
        std::string height;
        bool screenWidth, screenHeight, logged;
    };
    const Case cases[] = {
        {"0", "0", true, true, true},
        {"-5", "200", true, false, true},
        {"300", "-1", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width + " x " + c.height);
        LogCapture log;
        auto app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
        CmdLineParams params({L"--window", L"-w", std::wstring(c.width.begin(), c.width.end()), L"-h",
                              std::wstring(c.height.begin(), c.height.end())});
        app->init(params);
        ASSERT_FALSE(app->startupFailed());
        SDL_DisplayMode desktop{};
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(app->getWindow(), &w, &h);
        EXPECT_EQ(w, c.screenWidth ? desktop.w : std::stoi(c.width));
        EXPECT_EQ(h, c.screenHeight ? desktop.h : std::stoi(c.height));
        EXPECT_EQ(log.containsPrefix(L"SDL2.0Application: Invalid window size "), c.logged);
    }
}

TEST_F(SDL2_0ApplicationWindow, QuitInTheMiddleOfABatchStillFinishesTheFrame) {
    auto app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
    CmdLineParams params({L"--window", L"-w", L"320", L"-h", L"180"});
    app->init(params);
    ASSERT_FALSE(app->startupFailed());
    app->registerStateCreator(L"Pointer", &pointerCreator, true);
    app->setState(L"Pointer");
    auto* state = dynamic_cast<PointerState*>(app->getCurrentState().get());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&quit);
    SDL_PushEvent(&motion);
    app->run();
    EXPECT_EQ(state->draws, 1) << "one frame: the rest of the batch, an update and a draw";
    EXPECT_GE(state->moves.size(), 1u) << "the events after the quit are still dispatched";
}

// Any name but "SDL" plays through PortAudio: the platform's own host API by its name (ALSA on
// Linux, DirectSound on Windows; the other platform's APIs are not in PortAudio's build there),
// and a name PortAudio does not know, which falls back to that same API.
TEST_F(SDL2_0ApplicationWindow, OtherAudioApiNamesPlayThroughPortAudio) {
    testsupport::NullAlsaConfig noSoundCard;
    const std::wstring nativeApi = PortAudioDevice().getApiName();
    for (const std::wstring& api : {nativeApi, std::wstring(L"Speakers")}) {
        SCOPED_TRACE(std::string(api.begin(), api.end()));
        LogCapture log;
        {
            auto app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
            CmdLineParams params({L"--window", L"-w", L"320", L"-h", L"180", L"-a", api});
            app->init(params);
            ASSERT_FALSE(app->startupFailed());
            EXPECT_TRUE(log.contains(L"SDL2.0Application: Using PortAudioDevice for sound"));
            EXPECT_FALSE(log.contains(L"SDL2.0Application: Using SDL2.0AudioDevice for sound"));
            EXPECT_TRUE(log.contains(L"PortAudioDevice: API set to " + nativeApi));
            EXPECT_TRUE(log.contains(L"SDL2.0Application: Audio device started."));
        }
        EXPECT_TRUE(log.contains(L"PortAudioDevice: Stream started successfully"));
    }
}

namespace {

// Draws a few coloured rectangles and reads the window itself once they are drawn.
class PatternState : public GameState {
public:
    PatternState(Application* application, std::shared_ptr<Sounder> sounder)
        : GameState(application, std::move(sounder)) {}
    void update() override { ++updates; }
    void draw(std::shared_ptr<Drawer>& drawer, float /*interpolation*/) override {
        ++draws;
        const float colours[3][3] = {{1.0f, 0.2f, 0.0f}, {0.0f, 0.6f, 1.0f}, {0.5f, 1.0f, 0.25f}};
        for (int i = 0; i < 3; ++i) {
            const float position[2] = {
                100.0f + 300.0f * static_cast<float>(i) + 8.0f * static_cast<float>(draws),
                50.0f + 150.0f * static_cast<float>(i)};
            const float size[2] = {250.0f, 200.0f};
            drawer->fillRect(position, size, colours[i], 1.0f);
        }
        drawer->readPixels(drawn);
    }
    std::wstring getName() override { return L"PatternState"; }

    int updates = 0;
    int draws = 0;
    std::vector<unsigned char> drawn;
};

GameStateCreator<PatternState> patternCreator;

}  // namespace

// A capture gets the frame exactly as drawn, read before the swap; a capture asked for from
// inside a receiver gets the next frame.
TEST_F(SDL2_0ApplicationWindow, CaptureReadsTheFrameAsDrawn) {
    auto app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
    CmdLineParams params({L"--window", L"-w", L"320", L"-h", L"180"});
    app->init(params);
    ASSERT_FALSE(app->startupFailed());
    app->registerStateCreator(L"Pattern", &patternCreator, true);
    app->setState(L"Pattern");
    auto* state = dynamic_cast<PatternState*>(app->getCurrentState().get());

    std::vector<std::vector<unsigned char>> frames;
    std::vector<int> drawsSeen;
    app->captureFrame([&](std::vector<unsigned char>&& rgb, int width, int height) {
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 180);
        frames.push_back(std::move(rgb));
        drawsSeen.push_back(state->draws);
        app->captureFrame([&](std::vector<unsigned char>&& next, int, int) {
            frames.push_back(std::move(next));
            drawsSeen.push_back(state->draws);
        });
    });
    app->runFrame();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], state->drawn);
    EXPECT_EQ(frames[0].size(), 320u * 180u * 3u);
    app->runFrame();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], state->drawn);
    EXPECT_NE(frames[1], frames[0]) << "the pattern moves two pixels per frame";
    EXPECT_EQ(drawsSeen, (std::vector<int>{1, 2}));
}

namespace {

// The loop's clock moves a simulation step (1/60 s, in whole milliseconds) per pass, whatever
// the real time taken, so the count of updates does not depend on the machine's load.
class SteppedClockApplication : public SDL2_0Application {
public:
    using SDL2_0Application::SDL2_0Application;
    uint32_t getTicks() override { return ticks; }
    void runSteppedFrame() {
        ++steps;
        ticks = static_cast<uint32_t>(steps * 1000 / 60);
        runFrame();
    }

    int steps = 0;
    uint32_t ticks = 0;
};

}  // namespace

// A hidden window is not drawn, but the loop waits for events instead of spinning and the
// simulation keeps its pace on the loop's clock; captures wait for the window to be shown again.
TEST_F(SDL2_0ApplicationWindow, HiddenWindowStopsDrawingButNotTheSimulation) {
    auto app = std::make_unique<SteppedClockApplication>(testsupport::standInSettings());
    CmdLineParams params({L"--window", L"-w", L"320", L"-h", L"180"});
    app->init(params);
    ASSERT_FALSE(app->startupFailed());
    app->registerStateCreator(L"Pattern", &patternCreator, true);
    app->setState(L"Pattern");
    auto* state = dynamic_cast<PatternState*>(app->getCurrentState().get());
    app->runSteppedFrame();
    ASSERT_EQ(state->draws, 1);

    SDL_HideWindow(app->getWindow());
    const auto settle = SDL_GetTicks();
    while (app->isWindowShown() && SDL_GetTicks() - settle < 2000)
        app->runSteppedFrame();
    ASSERT_FALSE(app->isWindowShown()) << "no hidden event";
    int captured = 0;
    app->captureFrame([&](std::vector<unsigned char>&&, int, int) { ++captured; });
    const int drawsBefore = state->draws;
    const int updatesBefore = state->updates;
    // A second on the loop's clock. Each pass waits for events up to the display's period in
    // real time, so 60 passes cannot take much less than a real second however fast the machine.
    constexpr int kPasses = 60;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPasses; ++i)
        app->runSteppedFrame();
    const auto realTime = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(state->draws, drawsBefore);
    EXPECT_EQ(captured, 0);
    // The accumulator's leftover from before moves the count by at most one.
    EXPECT_NEAR(state->updates - updatesBefore, kPasses, 1) << "the simulation's pace";
    EXPECT_GE(realTime, std::chrono::milliseconds(1000 * kPasses / 70))
        << "the loop waits for events instead of spinning";

    SDL_ShowWindow(app->getWindow());
    const auto shown = SDL_GetTicks();
    while (!app->isWindowShown() && SDL_GetTicks() - shown < 2000)
        app->runFrame();
    app->runFrame();
    EXPECT_GT(state->draws, drawsBefore);
    EXPECT_EQ(captured, 1);
}
