// The application's recording of what it plays, started for real on the test's virtual screen
// with SDL's disk audio driver (which writes every buffer the device plays to a file).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/helper/CmdLineParams.h"
#include "engine/helper/FilePath.h"
#include "engine/sound/Sounder.h"

using testsupport::LogCapture;

namespace {

// A tone that never repeats within a test: every buffer differs from every other.
struct GlideSounder : Sounder {
    void process(const float* /*input*/, float* output, int frames) override {
        for (int f = 0; f < frames; ++f, ++frame) {
            const double t = static_cast<double>(frame) / 44100.0;
            output[2 * f] =
                static_cast<float>(0.6 * std::sin(2.0 * std::numbers::pi * (220.0 + 40.0 * t) * t));
            output[2 * f + 1] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 330.0 * t));
        }
    }
    void addSoundFile(std::shared_ptr<SoundFileLoader> /*soundFile*/) override {}
    long long frame = 0;
};

class GlideSettings : public testsupport::StandInSettings {
public:
    std::shared_ptr<Sounder> createSounder() override { return std::make_shared<GlideSounder>(); }
};

class SDL2_0ApplicationRecording : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test.sh runs the suite under Xvfb)";
        }
        testsupport::setEnv("SDL_AUDIODRIVER", "disk");
        testsupport::setEnv("SDL_DISKAUDIOFILE", testsupport::utf8(dir / "device.raw"));
        musicFolder = std::filesystem::path(FilePath::getUserDir(L"MUSIC", L"Music")) / "Lunnet";
    }

    std::unique_ptr<SDL2_0Application> startApp(std::vector<std::wstring> arguments) {
        auto app = std::make_unique<SDL2_0Application>(std::make_unique<GlideSettings>());
        std::vector<std::wstring> all = {L"--window", L"-w", L"320", L"-h", L"180"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        CmdLineParams params(all);
        app->init(params);
        EXPECT_FALSE(app->startupFailed());
        return app;
    }

    // Runs frames for about `seconds` of the device's playing.
    static void play(SDL2_0Application& app, double seconds) {
        const Uint32 start = SDL_GetTicks();
        while (SDL_GetTicks() - start < static_cast<Uint32>(seconds * 1000.0)) {
            app.runFrame();
            SDL_Delay(5);
        }
    }

    std::vector<std::int16_t> deviceSamples() const {
        const std::string bytes = testsupport::readBytes(dir / "device.raw");
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    testsupport::TempDir dir;
    std::filesystem::path musicFolder;
};

}  // namespace

// `--record` records from the device's start until the program ends: the file holds exactly
// the samples the device played over that span (the last ones of the device's stream, as the
// first buffers may play before the recording starts).
TEST_F(SDL2_0ApplicationRecording, RecordFlagRecordsExactlyWhatTheDevicePlays) {
    LogCapture log;
    auto app = startApp({L"--record"});
    ASSERT_TRUE(app->isRecording());
    const std::wstring file = app->getRecorder().getPath();
    EXPECT_EQ(std::filesystem::path(file).parent_path(), musicFolder);
    EXPECT_TRUE(log.contains(L"AudioRecorder: Recording to " + file));
    play(*app, 1.5);
    app.reset();

    const testsupport::WavFile wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.channels, 2);
    const std::vector<std::int16_t> device = deviceSamples();
    ASSERT_GE(wav.samples.size(), 44100u) << "at least a second";
    ASSERT_LE(wav.samples.size(), device.size());
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(),
                           device.end() - static_cast<long>(wav.samples.size())))
        << "the recording is not the end of what the device played";
    EXPECT_TRUE(log.containsPrefix(L"AudioRecorder: Recorded "));
    EXPECT_FALSE(log.containsPrefix(L"AudioRecorder: Recording ended"));
}

// Started and stopped through the application's interface (as the game's Record action does),
// after mute: a muted game records silence. A second recording makes another file.
TEST_F(SDL2_0ApplicationRecording, StartAndStopOnRequestRecordWhatTheDeviceIsGiven) {
    auto app = startApp({L"-m"});
    EXPECT_FALSE(app->isRecording()) << "not without the flag";
    play(*app, 0.3);
    ASSERT_TRUE(app->startRecording());
    EXPECT_TRUE(app->startRecording()) << "already recording";
    play(*app, 0.5);
    app->stopRecording();
    EXPECT_FALSE(app->isRecording());
    const std::wstring first = app->getRecorder().getPath();
    ASSERT_TRUE(app->startRecording());
    EXPECT_NE(app->getRecorder().getPath(), first);
    app.reset();

    const testsupport::WavFile wav = testsupport::readWav(first);
    ASSERT_TRUE(wav.valid) << wav.problem;
    ASSERT_FALSE(wav.samples.empty());
    EXPECT_EQ(std::count(wav.samples.begin(), wav.samples.end(), 0), static_cast<long>(wav.samples.size()));
}

// A music folder that cannot be made: one line says so, and the game runs on without recording.
TEST_F(SDL2_0ApplicationRecording, AnUnwritableMusicFolderLogsAndTheGameRunsOn) {
    testsupport::writeBytes(musicFolder.parent_path(), "not a folder");
    LogCapture log;
    auto app = startApp({L"--record"});
    EXPECT_FALSE(app->isRecording());
    EXPECT_TRUE(log.contains(L"AudioRecorder: Could not record: the folder " + musicFolder.wstring() +
                             L" cannot be made."));
    play(*app, 0.2);
    EXPECT_FALSE(app->isQuitRequested());
    EXPECT_TRUE(log.contains(L"SDL2.0Application: Initialisation complete."));
    EXPECT_FALSE(app->startRecording()) << "F9 then fails the same way";
}
