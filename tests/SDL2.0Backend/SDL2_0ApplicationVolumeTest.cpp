// The player's volume and mute, heard through SDL's disk audio driver (which writes every buffer
// the device plays to a file) on the test's virtual screen. Key presses are dispatched while the
// audio callback is held off (SDL_LockAudio), so the frame where a change lands is known exactly
// and every figure below is the same on every run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/helper/CmdLineParams.h"
#include "engine/helper/ConfigFile.h"
#include "engine/sound/OutputLevel.h"
#include "engine/sound/PcmSample.h"
#include "engine/sound/Sounder.h"

using testsupport::LogCapture;

namespace {

constexpr int kPeriod = 400;        // frames per cycle of the tone: 110.25 Hz at 44100 Hz
constexpr float kAmplitude = 0.8f;  // of full scale
constexpr int kRampFrames = 441;    // OutputLevel's 10 ms at 44100 Hz

// A steady tone, sine on the left and cosine on the right (one of the two is always near its
// peak, so a level that jumped would show), counting the frames it made. Its first frame is
// (0, 0.8): the first sound in the device's file, after whatever silence SDL played before the
// device was unpaused.
struct ToneSounder : Sounder {
    void process(const float* /*input*/, float* output, int frames) override {
        const long long first = made.load();
        for (int f = 0; f < frames; ++f) {
            const double phase =
                2.0 * std::numbers::pi * static_cast<double>((first + f) % kPeriod) / kPeriod;
            output[2 * f] = static_cast<float>(kAmplitude * std::sin(phase));
            output[2 * f + 1] = static_cast<float>(kAmplitude * std::cos(phase));
        }
        made.store(first + frames);
    }
    void addSoundFile(std::shared_ptr<SoundFileLoader> /*soundFile*/) override {}
    std::atomic<long long> made{0};
};

class ToneSettings : public testsupport::StandInSettings {
public:
    std::shared_ptr<Sounder> createSounder() override { return std::make_shared<ToneSounder>(); }
};

// Notes the level the application shows each time a key reaches the state.
class LevelWatcher : public GameState {
public:
    using GameState::GameState;
    void draw(std::shared_ptr<Drawer>& /*drawer*/, float /*interpolation*/) override {}
    void keyDown(const std::wstring& action, const std::wstring& /*keyName*/, int /*modifier*/) override {
        seen.push_back(action + L" " + std::to_wstring(application->getVolume()) +
                       (application->isMuted() ? L" muted" : L""));
    }
    [[nodiscard]] std::wstring getName() override { return L"LevelWatcher"; }
    std::vector<std::wstring> seen;
};
GameStateCreator<LevelWatcher> levelWatcherCreator;

double decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

class SDL2_0ApplicationVolume : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test.sh runs the suite under Xvfb)";
        }
        testsupport::setEnv("SDL_AUDIODRIVER", "disk");
        testsupport::setEnv("SDL_DISKAUDIOFILE", testsupport::utf8(deviceFile()));
    }

    std::filesystem::path deviceFile() const { return dir / "device.raw"; }

    std::unique_ptr<SDL2_0Application> startApp(std::vector<std::wstring> arguments) {
        auto app = std::make_unique<SDL2_0Application>(std::make_unique<ToneSettings>());
        CmdLineParams params(std::move(arguments));
        app->init(params);
        EXPECT_FALSE(app->startupFailed());
        return app;
    }
    static std::vector<std::wstring> windowed(std::vector<std::wstring> more = {}) {
        std::vector<std::wstring> all = {L"--window", L"-w", L"320", L"-h", L"180"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    static ToneSounder& tone(SDL2_0Application& app) { return static_cast<ToneSounder&>(*app.getSounder()); }

    // Runs frames until the tone has made `frames` frames since the start.
    static void playUntil(SDL2_0Application& app, long long frames) {
        const Uint32 start = SDL_GetTicks();
        while (tone(app).made.load() < frames) {
            ASSERT_LT(SDL_GetTicks() - start, 30000u) << "the device stopped playing";
            app.runFrame();
            SDL_Delay(2);
        }
    }

    // Presses a key between two buffers; returns the frame of the tone where the change lands.
    static long long press(SDL2_0Application& app, SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        SDL_LockAudio();
        app.dispatchEvent(event);
        const long long at = tone(app).made.load();
        SDL_UnlockAudio();
        return at;
    }

    // The device's file as frames of the tone: the silence before its first frame dropped.
    std::vector<std::int16_t> toneFrames() const {
        const std::string bytes = testsupport::readBytes(deviceFile());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        size_t first = 0;
        while (first + 1 < samples.size() && samples[first] == 0 && samples[first + 1] == 0) {
            first += 2;
        }
        return {samples.begin() + static_cast<long>(first), samples.end()};
    }
    std::vector<std::int16_t> deviceSamples() const {
        const std::string bytes = testsupport::readBytes(deviceFile());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    // RMS of both channels over whole cycles from frame `from`, relative to the tone's own.
    static double relativeRms(const std::vector<std::int16_t>& frames, long long from, int cycles) {
        double sum = 0.0;
        const long long count = static_cast<long long>(cycles) * kPeriod;
        for (long long f = from; f < from + count; ++f) {
            for (int c = 0; c < 2; ++c) {
                const double sample = frames.at(static_cast<size_t>(2 * f + c)) / PcmSample::kScale;
                sum += sample * sample;
            }
        }
        return std::sqrt(sum / static_cast<double>(2 * count)) / (kAmplitude / std::numbers::sqrt2);
    }

    testsupport::TempDir dir;
};

}  // namespace

// Each press of a volume key moves 4 dB, mute is silence, and a volume key while muted
// unmutes with its step; no change makes a jump between two samples larger than the tone's
// own steepest step plus 1 % of full scale.
TEST_F(SDL2_0ApplicationVolume, StepsAreFourDecibelsMuteIsSilenceAndNothingJumps) {
    auto app = startApp(windowed());
    ASSERT_EQ(app->getVolume(), 100);
    ASSERT_FALSE(app->isMuted());

    const struct {
        SDL_Keycode key;
        int volume;
        bool muted;
    } presses[] = {{SDLK_MINUS, 90, false}, {SDLK_KP_MINUS, 80, false}, {SDLK_MINUS, 70, false},
                   {SDLK_m, 70, true},      {SDLK_EQUALS, 80, false},   {SDLK_KP_PLUS, 90, false},
                   {SDLK_m, 90, true},      {SDLK_m, 90, false},        {SDLK_MINUS, 80, false}};
    constexpr long long kSegment = 3 * 4096;  // frames between presses
    std::vector<long long> changes;
    playUntil(*app, kSegment);
    for (const auto& p : presses) {
        changes.push_back(press(*app, p.key));
        EXPECT_EQ(app->getVolume(), p.volume);
        EXPECT_EQ(app->isMuted(), p.muted);
        playUntil(*app, changes.back() + kSegment);
    }
    app.reset();

    const std::vector<std::int16_t> frames = toneFrames();
    ASSERT_GE(frames.size(), static_cast<size_t>(2 * (changes.back() + kSegment)));
    EXPECT_NEAR(relativeRms(frames, 0, 20), 1.0, 1e-3) << "full volume before the first press";
    for (size_t i = 0; i < changes.size(); ++i) {
        const long long settled = changes[i] + kRampFrames;
        const long long next = i + 1 < changes.size() ? changes[i + 1] : changes[i] + kSegment;
        SCOPED_TRACE("press " + std::to_string(i));
        if (presses[i].muted) {
            const auto begin = frames.begin() + 2 * settled;
            const auto end = frames.begin() + 2 * next;
            EXPECT_EQ(std::count(begin, end, 0), end - begin) << "silence once the fade has run";
        } else {
            EXPECT_NEAR(decibels(relativeRms(frames, settled, 16)), -0.4 * (100 - presses[i].volume), 0.05);
        }
    }

    const double steepest = kAmplitude * 2.0 * std::numbers::pi / kPeriod * PcmSample::kScale;
    const double allowed = steepest + 0.01 * PcmSample::kScale;
    // Up to the last frame waited for: closing the device pauses it, and SDL then plays silence.
    double largest = 0.0;
    for (size_t s = 2; s < static_cast<size_t>(2 * (changes.back() + kSegment)); ++s) {
        largest = std::max(largest, std::abs(static_cast<double>(frames[s]) - frames[s - 2]));
    }
    EXPECT_LE(largest, allowed);
}

// The volume and mute are remembered in config.txt; the next start plays at them from its first
// sample, and a muted start plays nothing at all.
TEST_F(SDL2_0ApplicationVolume, RememberedAcrossStarts) {
    auto app = startApp(windowed({L"--volume", L"55"}));
    EXPECT_EQ(app->getVolume(), 55);
    playUntil(*app, 4096);
    press(*app, SDLK_EQUALS);
    EXPECT_EQ(app->getVolume(), 60) << "from between two steps to the next";
    app.reset();
    const std::string config = testsupport::readBytes(ConfigFile::defaultPath());
    EXPECT_NE(config.find("-vol 60\n"), std::string::npos) << config;
    EXPECT_NE(config.find("-m 0\n"), std::string::npos) << config;

    std::filesystem::remove(deviceFile());
    app = startApp(windowed());
    EXPECT_EQ(app->getVolume(), 60);
    EXPECT_FALSE(app->isMuted());
    playUntil(*app, 2 * 4096);
    press(*app, SDLK_m);
    EXPECT_TRUE(app->isMuted());
    app.reset();
    EXPECT_NEAR(decibels(relativeRms(toneFrames(), 0, 16)), -16.0, 0.05) << "no ramp at the start";
    EXPECT_NE(testsupport::readBytes(ConfigFile::defaultPath()).find("-m 1\n"), std::string::npos);

    // Flags come from the file when the program starts without arguments.
    std::filesystem::remove(deviceFile());
    app = startApp({});
    EXPECT_TRUE(app->isMuted());
    EXPECT_EQ(app->getVolume(), 60);
    playUntil(*app, 2 * 4096);
    press(*app, SDLK_KP_PLUS);
    EXPECT_FALSE(app->isMuted()) << "a volume key unmutes";
    EXPECT_EQ(app->getVolume(), 70);
    app.reset();
    const std::vector<std::int16_t> samples = deviceSamples();
    ASSERT_GE(samples.size(), 2u * 2 * 4096);
    EXPECT_EQ(std::count(samples.begin(), samples.begin() + 2 * 2 * 4096, 0), 2 * 2 * 4096)
        << "not a sample of sound before the press";
    const std::string last = testsupport::readBytes(ConfigFile::defaultPath());
    EXPECT_NE(last.find("-m 0\n"), std::string::npos) << last;
    EXPECT_NE(last.find("-vol 70\n"), std::string::npos) << last;
}

// A value that is not a whole number from 0 to 100 is logged and changes nothing: not the
// volume (the remembered one, else 100), not the file.
TEST_F(SDL2_0ApplicationVolume, BadValuesAreLoggedAndIgnored) {
    auto parse = [](std::vector<std::wstring> arguments) {
        auto app = std::make_unique<SDL2_0Application>(std::make_unique<ToneSettings>());
        arguments.insert(arguments.begin(), L"--help");  // parses, then stops before the window
        CmdLineParams params(std::move(arguments));
        std::ostringstream usage;
        params.setUsageStream(&usage);
        app->init(params);
        return app->getVolume();
    };
    auto remembered = [] {
        const std::string config = testsupport::readBytes(ConfigFile::defaultPath());
        const size_t at = config.find("-vol ");
        return at == std::string::npos ? std::string() : config.substr(at, config.find('\n', at) - at);
    };

    const struct {
        std::vector<std::wstring> arguments;
        std::wstring shown;
    } cases[] = {{{L"--volume", L"loud"}, L"loud"}, {{L"-vol", L"101"}, L"101"},
                 {{L"-vol", L"-5"}, L"-5"},         {{L"--volume", L"4.5"}, L"4.5"},
                 {{L"--volume", L"50%"}, L"50%"},   {{L"-vol"}, L""}};
    for (const bool rememberedBefore : {false, true}) {
        for (const auto& c : cases) {
            const std::string shown(c.shown.begin(), c.shown.end());
            SCOPED_TRACE(shown + (rememberedBefore ? " over a remembered 30" : " on a first start"));
            std::filesystem::remove(ConfigFile::defaultPath());
            if (rememberedBefore) {
                ASSERT_EQ(parse({L"--volume", L"30"}), 30);
            }
            LogCapture log;
            EXPECT_EQ(parse(c.arguments), rememberedBefore ? 30 : 100);
            EXPECT_TRUE(log.contains(
                L"SDL2.0Application: The volume is a whole number from 0 to 100, not \"" + c.shown + L"\"."));
            EXPECT_TRUE(log.contains(L"CmdLineParams: Ignoring " + c.arguments[0] + L" \"" + c.shown +
                                     L"\"; keeping " +
                                     (rememberedBefore ? L"the remembered value." : L"the default.")));
            EXPECT_EQ(remembered(), rememberedBefore ? "-vol 30" : "-vol 100");
        }
    }

    // A value spoilt in the file gives way to the default there too.
    testsupport::writeBytes(ConfigFile::defaultPath(), "-vol 3000\n");
    LogCapture log;
    EXPECT_EQ(parse({}), 100);
    EXPECT_TRUE(
        log.contains(L"SDL2.0Application: The volume is a whole number from 0 to 100, not \"3000\"."));
    EXPECT_EQ(remembered(), "-vol 100");
}

// The engine handles the keys in every state, before the state hears of them: the state sees the
// new level with the action, and an action the engine does not know changes nothing.
TEST_F(SDL2_0ApplicationVolume, TheStateSeesEachChangeWithItsAction) {
    auto app = startApp(windowed({L"--volume", L"15"}));
    app->registerStateCreator(L"LevelWatcher", &levelWatcherCreator, true);
    app->setState(L"-start state-");
    auto& watcher = dynamic_cast<LevelWatcher&>(*app->getCurrentState());
    for (const SDL_Keycode key : {SDLK_MINUS, SDLK_MINUS, SDLK_m, SDLK_SPACE, SDLK_EQUALS, SDLK_m, SDLK_m}) {
        press(*app, key);
    }
    const std::vector<std::wstring> expected = {L"VolumeDown 10",  L"VolumeDown 0", L"Mute 0 muted",
                                                L"Action 0 muted", L"VolumeUp 10",  L"Mute 10 muted",
                                                L"Mute 10"};
    EXPECT_EQ(watcher.seen, expected);
}

// A recording holds what the player hears: the device's stream, level changes and mute included.
TEST_F(SDL2_0ApplicationVolume, RecordingHoldsTheDevicesStream) {
    auto app = startApp(windowed({L"--record"}));
    ASSERT_TRUE(app->isRecording());
    const std::wstring file = app->getRecorder().getPath();
    for (const SDL_Keycode key : {SDLK_MINUS, SDLK_MINUS, SDLK_m, SDLK_m}) {
        playUntil(*app, tone(*app).made.load() + 2 * 4096);
        press(*app, key);
    }
    playUntil(*app, tone(*app).made.load() + 2 * 4096);
    app.reset();

    const testsupport::WavFile wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << wav.problem;
    const std::vector<std::int16_t> device = deviceSamples();
    ASSERT_GE(wav.samples.size(), 2u * 8 * 4096);
    ASSERT_LE(wav.samples.size(), device.size());
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(),
                           device.end() - static_cast<long>(wav.samples.size())))
        << "the recording is not the end of what the device played";
    size_t run = 0;
    size_t longestSilence = 0;
    for (const std::int16_t sample : wav.samples) {
        run = sample == 0 ? run + 1 : 0;
        longestSilence = std::max(longestSilence, run);
    }
    EXPECT_GE(longestSilence, 2u * 4096) << "the mute is in it";
}
