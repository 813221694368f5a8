// The "Fullscreen" action on the test's virtual screen (Xvfb, no window manager): the window
// and both renderers follow each switch, config.txt keeps the choice, and the simulation, the
// audio device and a recording go on through it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/SDL2.0Backend/SDL2_0WindowSize.h"
#include "engine/drawing/Drawer.h"
#include "engine/helper/ConfigFile.h"
#include "engine/sound/Sounder.h"

using testsupport::LogCapture;

namespace {

constexpr float kMarkSize = 40.0f;

// Black, with a white square of kMarkSize units at the centre of the drawing area (where the
// game keeps its disc); records the keys it is told of and what the pointer does.
class CentreMarkState : public GameState {
public:
    CentreMarkState(Application* application, std::shared_ptr<Sounder> sounder)
        : GameState(application, std::move(sounder)) {}
    void update() override { ++updates; }
    void draw(std::shared_ptr<Drawer>& drawer, float /*interpolation*/) override {
        const float* area = drawer->getDrawingAreaSize();
        static constexpr float kOrigin[2] = {0.0f, 0.0f};
        static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
        static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
        const float whole[2] = {area[0], area[1]};
        drawer->fillRect(kOrigin, whole, kBlack, 1.0f);
        const float corner[2] = {(area[0] - kMarkSize) / 2.0f, (area[1] - kMarkSize) / 2.0f};
        const float size[2] = {kMarkSize, kMarkSize};
        drawer->fillRect(corner, size, kWhite, 1.0f);
    }
    void keyDown(const std::wstring& action, const std::wstring& /*keyName*/, int /*modifier*/) override {
        actions.push_back(action);
    }
    void mouseMove(const float position[2]) override { moves.push_back({position[0], position[1]}); }
    std::wstring getName() override { return L"CentreMarkState"; }

    int updates = 0;
    std::vector<std::wstring> actions;
    std::vector<std::vector<float>> moves;
};

GameStateCreator<CentreMarkState> centreMarkCreator;

// A ramp that never repeats within a test: every buffer differs from the one before.
struct RampSounder : Sounder {
    void process(const float* /*input*/, float* output, int frames) override {
        for (int f = 0; f < frames; ++f, ++frame) {
            const float value = static_cast<float>(frame % 40000) / 40000.0f - 0.5f;
            output[2 * f] = value;
            output[2 * f + 1] = -value;
        }
    }
    void addSoundFile(std::shared_ptr<SoundFileLoader> /*soundFile*/) override {}
    long long frame = 0;
};

class RampSettings : public testsupport::StandInSettings {
public:
    std::shared_ptr<Sounder> createSounder() override { return std::make_shared<RampSounder>(); }
};

// Where the white mark lies in a frame as readPixels gives it: the centre of its box in window
// pixels from the top-left, and its width; width 0 when there is none.
struct Mark {
    double x = 0.0;
    double y = 0.0;
    int width = 0;
};

Mark findMark(const std::vector<unsigned char>& rgb, int width, int height) {
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel =
                &rgb[(static_cast<size_t>(row) * static_cast<size_t>(width) + x) * 3];
            if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200) {
                const int y = height - 1 - row;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return {(left + right) / 2.0, (top + bottom) / 2.0, right - left + 1};
}

class SDL2_0ApplicationFullscreen : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test.sh runs the suite under Xvfb)";
        }
        // Tests on the same screen take the focus from each other; SDL would minimise a
        // fullscreen window that loses it (Windows does; X without a window manager ignores it).
        testsupport::setEnv("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0");
        testsupport::setEnv("SDL_AUDIODRIVER", "disk");
        testsupport::setEnv("SDL_DISKAUDIOFILE", testsupport::utf8(dir / "device.raw"));
    }

    template <typename Settings = testsupport::StandInSettings>
    std::unique_ptr<SDL2_0Application> start(const std::vector<std::wstring>& arguments) {
        auto app = std::make_unique<SDL2_0Application>(std::make_unique<Settings>());
        CmdLineParams params(arguments);
        app->init(params);
        EXPECT_FALSE(app->startupFailed());
        app->registerStateCreator(L"CentreMark", &centreMarkCreator, true);
        app->setState(L"CentreMark");
        state = dynamic_cast<CentreMarkState*>(app->getCurrentState().get());
        return app;
    }

    // The key pressed and released, then a frame to handle it. The pointer is put at the
    // window's centre first; the state must never see it at its old pixel position read in
    // the new size (SDL reports the pointer's motions in pixels of the old size right after
    // the switch, which a state that steers by the pointer's offset from the centre would
    // take for a jerk of the mouse). Other tests on the same screen move the one pointer too,
    // so motions elsewhere are not this switch's.
    void pressWithPointerAtCentre(SDL2_0Application& app, SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        const float* area = app.getDrawingAreaSize();
        const float centre[2] = {area[0] / 2.0f, area[1] / 2.0f};
        const float oldWindow[2] = {app.getDrawer()->getWindowSize()[0], app.getDrawer()->getWindowSize()[1]};
        app.warpMouse(centre);
        app.runFrame();
        state->moves.clear();
        press(app, key, modifiers);
        app.runFrame();
        const float* newArea = app.getDrawingAreaSize();
        const float* newWindow = app.getDrawer()->getWindowSize();
        const float stale[2] = {std::trunc(oldWindow[0] / 2.0f) / newWindow[0] * newArea[0],
                                std::trunc(oldWindow[1] / 2.0f) / newWindow[1] * newArea[1]};
        for (const std::vector<float>& move : state->moves) {
            EXPECT_FALSE(std::abs(move[0] - stale[0]) < 1.0f && std::abs(move[1] - stale[1]) < 1.0f)
                << "a motion at the pointer's old pixel position: " << move[0] << ", " << move[1];
        }
    }

    static void press(SDL2_0Application& app, SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
        app.runFrame();
    }

    // The frame drawn next, as the window shows it.
    static std::vector<unsigned char> nextFrame(SDL2_0Application& app, int& width, int& height) {
        std::vector<unsigned char> frame;
        app.captureFrame([&](std::vector<unsigned char>&& rgb, int w, int h) {
            frame = std::move(rgb);
            width = w;
            height = h;
        });
        app.runFrame();
        return frame;
    }

    static std::string windowSetting() {
        const std::string config = testsupport::readBytes(std::filesystem::path(ConfigFile::defaultPath()));
        const size_t at = config.find("\n-win ");
        return at == std::string::npos ? "" : config.substr(at + 6, config.find('\n', at + 1) - at - 6);
    }

    // Checks everything that must follow a window of width x height: SDL's size, the system's,
    // the drawer's, the application's drawing area (MatchWindowAspect: 1280 wide) and the
    // picture, whose mark stays at the centre at the size the scale gives it.
    void expectWindowOf(SDL2_0Application& app, int width, int height) {
        SCOPED_TRACE(testing::Message() << "a window of " << width << "x" << height);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(app.getWindow(), &w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        ASSERT_TRUE(getSystemWindowSize(app.getWindow(), w, h));
        EXPECT_EQ(w, width) << "the X window itself";
        EXPECT_EQ(h, height);
        const float areaHeight = 1280.0f * static_cast<float>(height) / static_cast<float>(width);
        EXPECT_FLOAT_EQ(app.getDrawer()->getWindowSize()[0], static_cast<float>(width));
        EXPECT_FLOAT_EQ(app.getDrawer()->getWindowSize()[1], static_cast<float>(height));
        EXPECT_FLOAT_EQ(app.getDrawer()->getDrawingAreaSize()[0], 1280.0f);
        EXPECT_FLOAT_EQ(app.getDrawer()->getDrawingAreaSize()[1], areaHeight);
        EXPECT_FLOAT_EQ(app.getDrawingAreaSize()[0], 1280.0f);
        EXPECT_FLOAT_EQ(app.getDrawingAreaSize()[1], areaHeight);

        int frameWidth = 0;
        int frameHeight = 0;
        const std::vector<unsigned char> frame = nextFrame(app, frameWidth, frameHeight);
        ASSERT_EQ(frameWidth, width);
        ASSERT_EQ(frameHeight, height);
        const Mark mark = findMark(frame, frameWidth, frameHeight);
        EXPECT_NEAR(mark.x, (width - 1) / 2.0, 1.0);
        EXPECT_NEAR(mark.y, (height - 1) / 2.0, 1.0);
        EXPECT_NEAR(mark.width, kMarkSize * static_cast<float>(width) / 1280.0f, 1.5);

        // The pointer at the window's centre is at the drawing area's centre. The X server may
        // send motions of its own when the window moves under the pointer: the pushed one is
        // looked for among them.
        state->moves.clear();
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = width / 2;
        motion.motion.y = height / 2;
        SDL_PushEvent(&motion);
        app.runFrame();
        const float expectedX = static_cast<float>(width / 2) / static_cast<float>(width) * 1280.0f;
        const float expectedY = static_cast<float>(height / 2) / static_cast<float>(height) * areaHeight;
        EXPECT_TRUE(std::any_of(state->moves.begin(), state->moves.end(),
                                [&](const std::vector<float>& move) {
                                    return std::abs(move[0] - expectedX) < 0.01f &&
                                           std::abs(move[1] - expectedY) < 0.01f;
                                }))
            << "moves seen: " << testing::PrintToString(state->moves);
    }

    testsupport::TempDir dir;
    CentreMarkState* state = nullptr;
};

}  // namespace

// Both keys, both renderers: a 640 x 480 window becomes fullscreen at the screen's 1280 x 720
// and comes back at its size, centred; every switch is remembered as "-win"; the state is told
// of the key as of any other.
TEST_F(SDL2_0ApplicationFullscreen, EitherKeySwitchesBothRenderersBackAndForth) {
    struct Case {
        const wchar_t* drawer;
        SDL_Keycode key;
        Uint16 modifiers;
    };
    const Case cases[] = {
        {L"GLESDrawer", SDLK_F11, KMOD_NONE},
        {L"GLESDrawer", SDLK_RETURN, KMOD_LALT},
        {L"GLImmediateDrawer", SDLK_F11, KMOD_NONE},
        {L"GLImmediateDrawer", SDLK_RETURN, KMOD_RALT},
    };
    SDL_DisplayMode desktop{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.drawer, c.drawer + std::wcslen(c.drawer)) << " key "
                                        << c.key << " modifiers " << c.modifiers);
        LogCapture log;
        auto app = start({L"--window", L"-w", L"640", L"-h", L"480", L"-d", c.drawer});
        ASSERT_TRUE(app->getDrawer());
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        const std::wstring prefix = std::wstring(c.drawer) + L": ";
        app->runFrame();
        EXPECT_EQ(windowSetting(), "1");

        pressWithPointerAtCentre(*app, c.key, c.modifiers);
        EXPECT_FALSE(app->isWindowed());
        EXPECT_EQ(SDL_GetWindowFlags(app->getWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
                  static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
        expectWindowOf(*app, desktop.w, desktop.h);
        EXPECT_EQ(windowSetting(), "0");
        EXPECT_TRUE(log.contains(prefix + L"Window dimensions: " + std::to_wstring(desktop.w) + L"x" +
                                 std::to_wstring(desktop.h)));
        EXPECT_TRUE(log.contains(prefix + L"Frame buffer resized to 1280x720."));

        pressWithPointerAtCentre(*app, c.key, c.modifiers);
        EXPECT_TRUE(app->isWindowed());
        EXPECT_EQ(SDL_GetWindowFlags(app->getWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
        expectWindowOf(*app, 640, 480);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(app->getWindow(), &x, &y);
        EXPECT_EQ(x, (desktop.w - 640) / 2);
        EXPECT_EQ(y, (desktop.h - 480) / 2);
        EXPECT_EQ(windowSetting(), "1");
        EXPECT_EQ(state->actions, (std::vector<std::wstring>{L"Fullscreen", L"Fullscreen"}));
        EXPECT_LE(std::count(log.messages.begin(), log.messages.end(), prefix + L"Loading default shader."),
                  1)
            << "the renderer is not made again";
    }
}

// A fullscreen start comes back to the size asked for; a side left to the screen (-1) is three
// quarters of the screen's, so the window does not cover the screen as fullscreen did.
TEST_F(SDL2_0ApplicationFullscreen, AFullscreenStartBecomesAWindowOfTheSizeAskedFor) {
    SDL_DisplayMode desktop{};
    struct Case {
        std::wstring width, height;
        int expectedWidth, expectedHeight;  // 0: three quarters of the screen's
    };
    const Case cases[] = {{L"-1", L"-1", 0, 0}, {L"800", L"600", 800, 600}, {L"800", L"-1", 800, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.width.begin(), c.width.end()) << " x "
                                        << std::string(c.height.begin(), c.height.end()));
        auto app = start({L"-w", c.width, L"-h", c.height});
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        ASSERT_FALSE(app->isWindowed());
        app->runFrame();
        EXPECT_EQ(windowSetting(), "0");
        press(*app, SDLK_F11);
        ASSERT_TRUE(app->isWindowed());
        expectWindowOf(*app, c.expectedWidth != 0 ? c.expectedWidth : desktop.w * 3 / 4,
                       c.expectedHeight != 0 ? c.expectedHeight : desktop.h * 3 / 4);
        EXPECT_EQ(windowSetting(), "1");
        press(*app, SDLK_F11);
        expectWindowOf(*app, desktop.w, desktop.h);
        EXPECT_EQ(windowSetting(), "0");
    }
}

// A size change SDL reports, whatever made it, reaches the drawer through the same path.
TEST_F(SDL2_0ApplicationFullscreen, ASizeChangeFromOutsideResizesTheRenderer) {
    auto app = start({L"--window", L"-w", L"640", L"-h", L"360"});
    app->runFrame();
    SDL_SetWindowSize(app->getWindow(), 800, 400);
    app->runFrame();
    expectWindowOf(*app, 800, 400);
    EXPECT_TRUE(app->isWindowed());
}

// Switching back and forth while recording: the device plays on (the disk driver's file is
// never begun again), the simulation keeps stepping, and the recording is still exactly the
// end of what the device played, without a gap.
TEST_F(SDL2_0ApplicationFullscreen, ARecordingGoesOnThroughTheSwitches) {
    auto app = start<RampSettings>({L"--window", L"-w", L"640", L"-h", L"360"});
    const std::shared_ptr<AudioDevice> device = app->getAudioDevice();
    ASSERT_TRUE(app->startRecording());
    const std::wstring file = app->getRecorder().getPath();
    auto play = [&](Uint32 milliseconds) {
        const Uint32 began = SDL_GetTicks();
        while (SDL_GetTicks() - began < milliseconds) {
            app->runFrame();
        }
    };
    play(300);
    for (int i = 0; i < 4; ++i) {
        const int updatesBefore = state->updates;
        press(*app, i % 2 == 0 ? SDLK_F11 : SDLK_RETURN, i % 2 == 0 ? KMOD_NONE : KMOD_LALT);
        EXPECT_EQ(app->isWindowed(), i % 2 == 1);
        play(300);
        EXPECT_GT(state->updates, updatesBefore) << "the simulation goes on";
        EXPECT_TRUE(app->isRecording());
    }
    EXPECT_EQ(app->getAudioDevice(), device);
    app.reset();

    const testsupport::WavFile wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << wav.problem;
    const std::string bytes = testsupport::readBytes(dir / "device.raw");
    std::vector<std::int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    ASSERT_GE(wav.samples.size(), 44100u) << "at least half a second of the 1.5 played";
    ASSERT_LE(wav.samples.size(), played.size());
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(),
                           played.end() - static_cast<long>(wav.samples.size())))
        << "the recording is not the end of what the device played";
    // The recording's ramp runs on without a jump from its first sample to its last (the
    // device's own first buffer may be silence, from before the sounder ran).
    for (size_t i = 2; i < wav.samples.size(); i += 2) {
        const int step = wav.samples[i] - wav.samples[i - 2];
        if (step != 0 && (step < 0 || step > 2)) {
            ASSERT_LT(step, -30000) << "a jump at sample " << i << " (only the ramp's wrap may fall)";
        }
    }
}
