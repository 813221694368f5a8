/*
 * Drives an SDL2_0Application directly, by handing it frame times, made-up SDL events and audio
 * buffers, and checks what reaches the game state, the log and the buffers. The fixture builds a
 * fresh application and puts it into a RecordingState, whose call list, update count and static
 * counters are what the tests read back. Apart from the startup failure test, which runs its start
 * in a child process, tests that call init() pass --help, so it returns before a window exists.
 * The static counters outlive the states and are shared by all of them, so SetUp has to clear them
 * before each test.
 */
#include "engine/SDL2.0Backend/SDL2_0Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestSupport.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/SDL2_0AudioDevice.h"
#include "engine/sound/Sounder.h"

using testsupport::LogCapture;

namespace {

// Records every call the application makes on it.
class RecordingState : public GameState {
public:
    RecordingState(Application* application, std::shared_ptr<Sounder> sounder)
        : GameState(application, std::move(sounder)) {
        ++constructed;
    }
    ~RecordingState() override { ++destroyed; }

    // The count goes up before the switch, because changeState destroys this object and no member
    // may be touched after it returns.
    void update() override {
        ++updates;
        if (!switchOnUpdate.empty()) {
            const std::wstring target = switchOnUpdate;
            changeState(target);  // destroys this state
        }
    }
    void draw(std::shared_ptr<Drawer>& /*drawer*/, float /*interpolation*/) override {}
    void keyDown(const std::wstring& action, const std::wstring& keyName, int modifier) override {
        // One string per call, with the fields split by bars: action, key name, modifier. An
        // unbound key leaves the action empty, which gives texts such as "down |Space|2".
        calls.push_back(L"down " + action + L"|" + keyName + L"|" + std::to_wstring(modifier));
    }
    void keyUp(const std::wstring& action, const std::wstring& keyName, int modifier) override {
        calls.push_back(L"up " + action + L"|" + keyName + L"|" + std::to_wstring(modifier));
    }
    void mouseWheel(bool up) override { calls.push_back(up ? L"wheel up" : L"wheel down"); }
    void joystickAxis(const std::wstring& action, float value, unsigned char joystick,
                      unsigned char axis) override {
        // The value is written with six decimals, so -0.5 becomes -0.500000. The two unsigned
        // chars are promoted to int and come out as numbers, not as characters.
        calls.push_back(L"axis " + action + L"|" + std::to_wstring(value) + L"|" + std::to_wstring(joystick) +
                        L"|" + std::to_wstring(axis));
    }
    std::wstring getName() override { return L"RecordingState"; }

    // Static, so that a test can still read them after the state that changed them is gone.
    // OtherState shares these same variables, so its objects are counted here too.
    static inline int constructed = 0;
    static inline int destroyed = 0;
    // Name of the state that the next update changes to; while it is empty, updates only count.
    static inline std::wstring switchOnUpdate;
    int updates = 0;
    std::vector<std::wstring> calls;
};

// Differs from its base only in its name, which is how the tests tell which creator made the
// current state.
class OtherState : public RecordingState {
public:
    using RecordingState::RecordingState;
    std::wstring getName() override { return L"OtherState"; }
};

// The application is given the address of these creators. At namespace scope they outlive the
// application of every test.
GameStateCreator<RecordingState> recordingCreator;
GameStateCreator<OtherState> otherCreator;

class SDL2_0ApplicationTest : public testing::Test {
protected:
    // Also called in the middle of the FrameClock test to start again with a new application, so
    // it must set up everything it needs and not rely on running once. The old application is let
    // go only at the assignment, after the counters have been cleared.
    void SetUp() override {
        RecordingState::constructed = 0;
        RecordingState::destroyed = 0;
        RecordingState::switchOnUpdate.clear();
        app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
        app->registerStateCreator(L"Recording", &recordingCreator, true);
        app->setState(L"Recording");
    }

    // The cast is unchecked. It holds because both registered creators make a RecordingState or a
    // class derived from it, and it needs a current state to exist.
    RecordingState& state() { return static_cast<RecordingState&>(*app->getCurrentState()); }

    SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        event.key.repeat = repeat;
        return event;
    }

    std::unique_ptr<SDL2_0Application> app;
};

}  // namespace

TEST_F(SDL2_0ApplicationTest, RegistryFirstRegistrationWinsAndStartFlagAlwaysSetsTheName) {
    // The name is already taken by the creator from SetUp. Had this one replaced it, the state
    // made below would call itself OtherState.
    app->registerStateCreator(L"Recording", &otherCreator, true);
    LogCapture log;
    app->setState(L"-start state-");
    EXPECT_EQ(app->getCurrentState()->getName(), L"RecordingState");
    EXPECT_TRUE(log.contains(L"SDL2_0Application: New state created: Recording"));
}

TEST_F(SDL2_0ApplicationTest, UnknownStateKeepsTheCurrentOne) {
    // A plain pointer is enough, as it is only compared: equal addresses show that the failed
    // lookup did not replace the state.
    GameState* before = app->getCurrentState().get();
    LogCapture log;
    app->setState(L"Nowhere");
    EXPECT_EQ(app->getCurrentState().get(), before);
    EXPECT_TRUE(log.contains(L"SDL2_0Application: Could not find a GameStateCreator for Nowhere"));
}

TEST_F(SDL2_0ApplicationTest, StartAliasWithoutStartStateLooksUpTheEmptyName) {
    // A second application without the fixture's registrations, so no start state has been named.
    SDL2_0Application bare(testsupport::standInSettings());
    LogCapture log;
    bare.setState(L"-start state-");
    EXPECT_FALSE(bare.getCurrentState());
    EXPECT_TRUE(log.contains(L"SDL2_0Application: Could not find a GameStateCreator for "));
}

TEST_F(SDL2_0ApplicationTest, SwitchDestroysTheOldStateFirstAndResetsTheClock) {
    app->registerStateCreator(L"Other", &otherCreator, false);
    // A long frame first moves the smoothed time away from its starting value; otherwise the reset
    // checked at the end could not be told from no change at all.
    app->advanceClock(0.5f);
    EXPECT_NE(app->getSmoothedFrameTime(), 0.016666668f);
    RecordingState::switchOnUpdate = L"Other";
    app->advanceClock(0.016666668f);  // the update switches from inside the state
    // OtherState inherits the same update, so with the target still set its next update would
    // switch once more.
    RecordingState::switchOnUpdate.clear();
    EXPECT_EQ(app->getCurrentState()->getName(), L"OtherState");
    // The counter covers both classes, so exactly one means that the old state went and the new
    // one is still alive.
    EXPECT_EQ(RecordingState::destroyed, 1);
    EXPECT_EQ(app->getSmoothedFrameTime(), 0.016666668f);
}

TEST_F(SDL2_0ApplicationTest, FrameClock) {
    // A 2 s frame moves the smoothed time 1/32 of the way and runs exactly one update.
    app->advanceClock(2.0f);
    // In numbers: 0.016667 + 1.983333 / 32 is about 0.0786 s. That is longer than four steps of
    // 1/60 s, yet only one update may run.
    EXPECT_FLOAT_EQ(app->getSmoothedFrameTime(), 0.016666668f + (2.0f - 0.016666668f) * 0.03125f);
    EXPECT_EQ(state().updates, 1);

    // At a steady 30 frames per second the game runs one step per frame: half speed.
    SetUp();
    // 600 frames of 1/30 s are 20 s, which would be 1200 steps at full speed. The gap to the
    // smoothed time shrinks by 1/32 per frame, so after 600 frames it is far below the tolerance
    // of 1e-5.
    for (int i = 0; i < 600; ++i)
        app->advanceClock(1.0f / 30.0f);
    EXPECT_NEAR(app->getSmoothedFrameTime(), 1.0f / 30.0f, 1e-5f);
    EXPECT_EQ(state().updates, 600 - 0) << "one step every frame";

    // At 120 frames per second a step runs on about every second frame.
    SetUp();
    for (int i = 0; i < 1200; ++i)
        app->advanceClock(1.0f / 120.0f);
    // 1200 frames of 1/120 s are 10 s, or 600 steps. The smoothed time starts at 1/60 s, too long
    // for this rate, so a few extra steps are expected early on; the tolerance takes in their
    // exact number.
    EXPECT_NEAR(state().updates, 600 + 12, 30);
    // What is left over must be less than one step.
    EXPECT_LT(app->getAccumulator(), 0.016666668f);
}

// Steady frames of one length, with the tick count in whole milliseconds as SDL gives it: how
// many steps a minute of real time makes once the smoothed frame time has settled.
struct SteadyFrames {
    const char* name;
    double framesPerSecond;
    int stepsPerMinute;  // what the game should run
    // Allowed difference either way. Zero demands the exact count, which can be met where each
    // frame runs one step: 50 frames per second for 60 s is 3000.
    int tolerance;
};

// Deriving from the fixture gives every frame rate its own fresh application and state.
class SDL2_0ApplicationFrameClock : public SDL2_0ApplicationTest,
                                    public testing::WithParamInterface<SteadyFrames> {};

TEST_P(SDL2_0ApplicationFrameClock, RunsRealTimeUpToOneStepPerFrame) {
    const SteadyFrames& frames = GetParam();
    const double period = 1.0 / frames.framesPerSecond;
    long frame = 0;
    uint32_t lastTicks = 0;
    // The frame number and last tick count live outside the lambda, so the second run carries on
    // where the first one stopped, with no jump in time.
    auto runFor = [&](double seconds) {
        const long end = frame + std::lround(seconds / period);
        while (frame < end) {
            ++frame;
            // Taken from the frame number and not summed up, so rounding never builds up. At 60
            // frames per second the ticks are 16, 33, 50, giving frames of 16, 17 and 17 ms. The
            // tiny addition keeps a product just under a whole millisecond from being floored to
            // the one before.
            const auto ticks =
                static_cast<uint32_t>(std::floor(static_cast<double>(frame) * period * 1000.0 + 1e-9));
            const float elapsed = static_cast<float>(ticks - lastTicks) * 0.001f;
            lastTicks = ticks;
            const int before = state().updates;
            app->advanceClock(elapsed);
            // A failed ASSERT leaves only the lambda, not the test, so the checks after it still
            // run.
            ASSERT_LE(state().updates - before, 1) << "never two steps in one frame";
        }
    };
    runFor(5.0);  // the smoothed frame time settles
    // Steps made while settling are subtracted below, so only the steady minute counts.
    const int settled = state().updates;
    runFor(60.0);
    EXPECT_NEAR(state().updates - settled, frames.stepsPerMinute, frames.tolerance);
}

INSTANTIATE_TEST_SUITE_P(SDL2_0ApplicationTest, SDL2_0ApplicationFrameClock,
                         testing::Values(
                             // Displays from 60 to 240 Hz: 60 steps per second of real time, within 0.5 %.
                             SteadyFrames{"Hz60", 60.0, 3600, 18}, SteadyFrames{"Hz62_5", 62.5, 3600, 18},
                             SteadyFrames{"Hz72", 72.0, 3600, 18}, SteadyFrames{"Hz75", 75.0, 3600, 18},
                             SteadyFrames{"Hz90", 90.0, 3600, 18}, SteadyFrames{"Hz120", 120.0, 3600, 18},
                             SteadyFrames{"Hz144", 144.0, 3600, 18}, SteadyFrames{"Hz165", 165.0, 3600, 18},
                             SteadyFrames{"Hz240", 240.0, 3600, 18},
                             // Slower than a step per frame: one step every frame, the game slows down.
                             SteadyFrames{"Hz50", 50.0, 3000, 0}, SteadyFrames{"Hz30", 30.0, 1800, 0}),
                         [](const testing::TestParamInfo<SteadyFrames>& info) {
                             // These become part of the test names, where googletest takes only
                             // letters, digits and underscores; hence Hz62_5.
                             return std::string(info.param.name);
                         });

TEST_F(SDL2_0ApplicationTest, KeyEventsBecomeActions) {
    // Two actions on one key: both must be told, in the order they were bound, for the press as
    // well as the release.
    app->getKeyManager().bind(L"Jump", L"Space", false);
    app->getKeyManager().bind(L"Fire", L"Space", false);
    app->dispatchEvent(keyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE));
    app->dispatchEvent(keyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1));  // repeat: dropped
    app->dispatchEvent(keyEvent(SDL_KEYUP, SDLK_SPACE, KMOD_NONE));
    app->dispatchEvent(keyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_LSHIFT));  // Shift-Space: unbound
    app->dispatchEvent(keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT));
    // Keys without a binding still reach the state, with an empty action. Shift-Space does not
    // match the plain Space binding, and Shift alone has an empty key name too. The 2 is the
    // application's own modifier value, as SDL's KMOD_LSHIFT is 1.
    const std::vector<std::wstring> expected = {
        L"down Jump|Space|0", L"down Fire|Space|0", L"up Jump|Space|0",
        L"up Fire|Space|0",   L"down |Space|2",     L"down ||2",
    };
    EXPECT_EQ(state().calls, expected);
}

TEST_F(SDL2_0ApplicationTest, JoystickAndWheelEvents) {
    SDL_Event axis{};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.which = 1;
    axis.jaxis.axis = 0;
    // Half of the negative range: -16384 / 32768 is exactly -0.5. Dividing by 32767 would show as
    // -0.500015 in the recorded text.
    axis.jaxis.value = -16384;
    app->dispatchEvent(axis);

    SDL_Event hat{};
    hat.type = SDL_JOYHATMOTION;
    hat.jhat.which = 0;
    hat.jhat.hat = 0;
    // A diagonal is one key name of its own, UpLeft. The hat motion is expected as a keyUp, while
    // the button press below arrives as a keyDown.
    hat.jhat.value = SDL_HAT_LEFTUP;
    app->dispatchEvent(hat);

    SDL_Event button{};
    button.type = SDL_JOYBUTTONDOWN;
    button.jbutton.which = 0;
    button.jbutton.button = 3;
    app->dispatchEvent(button);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    app->dispatchEvent(wheel);

    const std::vector<std::wstring> expected = {
        L"axis |-0.500000|1|0",
        L"up |Joy0Hat0UpLeft|0",
        L"down |Joy0Button3|0",
        L"wheel down",
    };
    EXPECT_EQ(state().calls, expected);
}

TEST_F(SDL2_0ApplicationTest, WindowEventsTellWhetherTheWindowIsShown) {
    // The steps run in order on one application, so each result builds on the one before: MOVED
    // expects false only because the window was minimised just before it and a move changes
    // nothing.
    const struct {
        Uint8 event;
        bool shown;
    } steps[] = {
        {SDL_WINDOWEVENT_MINIMIZED, false}, {SDL_WINDOWEVENT_MOVED, false},
        {SDL_WINDOWEVENT_RESTORED, true},   {SDL_WINDOWEVENT_HIDDEN, false},
        {SDL_WINDOWEVENT_SHOWN, true},      {SDL_WINDOWEVENT_MINIMIZED, false},
        {SDL_WINDOWEVENT_EXPOSED, true},    {SDL_WINDOWEVENT_HIDDEN, false},
        {SDL_WINDOWEVENT_MAXIMIZED, true},
    };
    EXPECT_TRUE(app->isWindowShown());
    for (const auto& step : steps) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = step.event;
        app->dispatchEvent(event);
        EXPECT_EQ(app->isWindowShown(), step.shown) << static_cast<int>(step.event);
    }
    EXPECT_TRUE(state().calls.empty()) << "window events do not reach the state";
}

TEST_F(SDL2_0ApplicationTest, QuitIsIdempotentAndLogged) {
    LogCapture log;
    app->quit();
    app->quit();
    EXPECT_TRUE(app->isQuitRequested());
    EXPECT_TRUE(log.contains(L"SDL2.0Application: quit() called."));
}

TEST_F(SDL2_0ApplicationTest, HelpStopsInitAfterTheCommandLine) {
    CmdLineParams params({L"--help"});
    std::ostringstream usage;
    // Sends the usage text to a string, where the test can check that it was written.
    params.setUsageStream(&usage);
    LogCapture log;
    app->init(params);
    EXPECT_TRUE(app->isHelpRequested());
    EXPECT_TRUE(app->isQuitRequested());
    // Asking for help ends the program but is not a failure, so a caller can tell the two apart.
    EXPECT_FALSE(app->startupFailed());
    EXPECT_FALSE(usage.str().empty());
    EXPECT_TRUE(log.contains(L"SDL2.0Application: Initialised AppSettings."));
    // The first log line without the second shows that init() stopped while handling the command
    // line; the null window confirms it.
    EXPECT_FALSE(log.contains(L"SDL2.0Application: Handled all command line params."));
    EXPECT_EQ(app->getWindow(), nullptr);
}

// What failed and SDL's reason: the line on standard error, and what the entry point shows the
// player in a message box on Windows. SDL starts its video once per process and the GL tests
// keep it up for the whole run, so the start runs in a fresh process (the "threadsafe"
// death-test style runs the test again from its start there), which tells on standard error.
TEST_F(SDL2_0ApplicationTest, StartupFailureNamesWhatFailedAndWhy) {
    EXPECT_TRUE(app->getStartupFailure().empty());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, where a failed EXPECT would not count in this process. It
    // therefore gathers its complaints in a string and reports through the exit code and standard
    // error, both of which are checked here.
    EXPECT_EXIT(
        {
            // A video driver SDL does not have; the hint outranks the environment, and leaves it alone.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
            CmdLineParams params({L"--window", L"-w", L"320", L"-h", L"200"});
            LogCapture log;
            app->init(params);
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
            const std::wstring& failure = app->getStartupFailure();
            const std::wstring what = L"could not initialise SDL: ";
            std::string problems;
            if (!app->startupFailed() || !app->isQuitRequested()) {
                problems += "the start did not fail and ask to quit; ";
            }
            if (failure.rfind(what, 0) != 0 || failure.size() <= what.size()) {
                // Reached when the text starts differently, or when nothing follows the prefix and
                // SDL's reason is missing. Narrowing character by character is only good for plain
                // ASCII, which is enough for a diagnostic.
                problems += "the failure does not name what failed and SDL's reason: " +
                            std::string(failure.begin(), failure.end()) + "; ";
            }
            if (!log.contains(L"SDL2.0Application: Could not initialise SDL.")) {
                problems += "the log does not say it; ";
            }
            std::cerr << (problems.empty() ? "ok" : problems) << "\n";
            std::exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ok");
}

TEST_F(SDL2_0ApplicationTest, ParametersSetTheirMembers) {
    // The closing --help makes init() stop once the parameters are handled, while those before it
    // have already taken effect.
    CmdLineParams params({L"-w", L"800x600", L"--height", L"abc", L"--window", L"-m", L"-d",
                          L"GLImmediateDrawer", L"-a", L"ALSA", L"--help"});
    std::ostringstream usage;
    params.setUsageStream(&usage);
    app->init(params);
    // Only the leading digits of 800x600 are used. The height stays at -1, as abc has none.
    EXPECT_EQ(app->getWidth(), 800);
    EXPECT_EQ(app->getHeight(), -1) << "a value that is no integer keeps the old one";
    EXPECT_TRUE(app->isWindowed());
    EXPECT_TRUE(app->isMuted());
    EXPECT_EQ(app->getDrawerName(), L"GLImmediateDrawer");
    EXPECT_EQ(app->getAudioApiName(), L"ALSA");
}

namespace {

// Fills interleaved stereo, two values per frame, with 0.25, which a float holds exactly, so the
// tests can compare for equality.
struct ConstantSounder : Sounder {
    void process(const float* /*input*/, float* output, int frames) override {
        for (int i = 0; i < frames * 2; ++i)
            output[i] = 0.25f;
    }
    void addSoundFile(std::shared_ptr<SoundFileLoader> /*soundFile*/) override {}
};

}  // namespace

TEST_F(SDL2_0ApplicationTest, AudioWithoutSounderLeavesTheBufferAlone) {
    // Four stereo frames with distinct values. The same array serves as input and output, so a
    // write of silence or sound would show.
    float buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    app->fillBuffers(buffer, buffer, 4);
    EXPECT_EQ(buffer[7], 8.0f);
}

// Mute fades the sound out over a few milliseconds (OutputLevel) and then writes silence.
TEST_F(SDL2_0ApplicationTest, AudioGoesThroughTheSounderAndMuteWritesSilence) {
    // getSounder() hands out a reference, so the assignment installs the sounder in the
    // application.
    app->getSounder() = std::make_shared<ConstantSounder>();
    float buffer[8] = {};
    app->fillBuffers(buffer, buffer, 4);
    EXPECT_EQ(buffer[7], 0.25f);

    CmdLineParams params({L"--mute", L"--help"});
    std::ostringstream usage;
    params.setUsageStream(&usage);
    app->init(params);
    ASSERT_TRUE(app->isMuted());
    // 1024 stereo frames, long enough for the whole fade to end inside one call: the first sample
    // is still audible and the last is exactly zero.
    std::vector<float> fade(2 * 1024);
    app->fillBuffers(fade.data(), fade.data(), 1024);
    EXPECT_GT(fade[0], 0.0f) << "no jump to silence";
    EXPECT_EQ(fade.back(), 0.0f);
    // This buffer still holds 0.25 from the first call, so zeros prove that silence is written and
    // the buffer is not just left alone.
    app->fillBuffers(buffer, buffer, 4);
    for (float sample : buffer)
        EXPECT_EQ(sample, 0.0f);

    // A device with more than two channels: every channel of every frame is silenced.
    auto device = std::make_shared<SDL2_0AudioDevice>();
    device->setChannels(0, 4);
    app->setAudioDevice(device);
    float wide[16];
    // Four frames of four channels make 16 values. Silencing only two channels per frame would
    // cover eight of them and leave 0.5 in the rest, which the loop would catch.
    std::fill(std::begin(wide), std::end(wide), 0.5f);
    app->fillBuffers(wide, wide, 4);
    for (float sample : wide)
        EXPECT_EQ(sample, 0.0f);
}
