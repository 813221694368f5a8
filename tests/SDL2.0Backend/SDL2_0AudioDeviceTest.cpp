/*
 * Runs SDL2_0AudioDevice against SDL's disk and dummy drivers and checks defaults, start and stop,
 * sample conversion and refused opens. Fixture tests call `initAudio` first, so that SDL finds the
 * chosen driver in the environment as its audio subsystem comes up. Once a device starts, SDL's
 * audio thread calls RecordingCallback, and the test thread polls its counter through
 * `waitForCalls`. Results then come from the callback's fields, the raw file the disk driver
 * writes, or captured log lines. The device is stopped or destroyed before the file or the
 * recorded inputs are read, since the audio thread may still be writing them.
 */
#include "engine/SDL2.0Backend/SDL2_0AudioDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"

namespace {

constexpr int kFramesPerBuffer = 4096;
constexpr int kRecordedCalls = 4;
// Counts single samples, not frames: 16 are 8 stereo frames. It divides a stereo buffer's 8192
// samples exactly, so the pattern begins afresh with each buffer.
constexpr int kRecordedSamples = 16;

// Runs on SDL's audio thread. Counters are atomic; the recorded inputs are written by the
// audio thread only and read by the test after `stop` has joined that thread.
class RecordingCallback : public AudioDeviceCallback {
public:
    void fillBuffers(const float* input, float* output, int frames) override {
        const int call = calls.load(std::memory_order_relaxed);
        // Later calls still fill their output but are not recorded, which keeps `call` inside
        // `inputs`. The copy comes before the output loop because both pointers may name the same
        // memory.
        if (call < kRecordedCalls) {
            for (int i = 0; i < kRecordedSamples; ++i) {
                inputs[call][i] = input[i];
            }
        }
        if (input != output) {
            inputWasOutput = false;
        }
        lastFrames = frames;
        for (int i = 0; i < frames * 2; ++i) {
            output[i] = pattern[i % kRecordedSamples];
        }
        // Raised last, so a test that sees n calls through `waitForCalls` also sees what those n
        // calls stored.
        calls.fetch_add(1);
    }

    // Set before `start`, read-only afterwards.
    std::array<float, kRecordedSamples> pattern{};
    std::atomic<int> calls{0};
    std::atomic<int> lastFrames{0};
    std::atomic<bool> inputWasOutput{true};
    std::array<std::array<float, kRecordedSamples>, kRecordedCalls> inputs{};
};

// Waits (bounded) until the callback has been called `count` times in all.
bool waitForCalls(const RecordingCallback& callback, int count) {
    // At most 10000 waits of about 1 ms, so a stream that never runs fails the test instead of
    // hanging it. `count` is a total since the callback was made, so a test that restarts playback
    // passes the earlier total plus one.
    for (int waited = 0; waited < 10000; ++waited) {
        if (callback.calls.load() >= count) {
            return true;
        }
        SDL_Delay(1);
    }
    return false;
}

// Sets an environment variable for its lifetime, then restores the earlier value, so that
// tests run later in the same process see the environment they started with.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* previous = std::getenv(name)) {
            saved = previous;
        }
        testsupport::setEnv(name, value);
    }
    ~ScopedEnv() {
        // An empty `saved` means the variable did not exist, which differs from one holding an
        // empty string, so it is removed.
        if (saved) {
            testsupport::setEnv(name, *saved);
        } else {
            testsupport::unsetEnv(name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

// Joins byte pairs low byte first, whatever the host's byte order: 0x01 0x80 gives 0x8001, which
// is -32767. An odd last byte is dropped. The casts to uint8_t matter because a signed char of
// 0x80 or more would sign-extend and spoil the high byte.
std::vector<int16_t> readSamples(const std::filesystem::path& file) {
    const std::string bytes = testsupport::readBytes(file);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<uint8_t>(bytes[2 * i]);
        const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }
    return samples;
}

TEST(SDL2_0AudioDevice, FreshDeviceDefaults) {
    SDL2_0AudioDevice device;
    EXPECT_EQ(device.getInputChannels(), 0);
    EXPECT_EQ(device.getOutputChannels(), 2);
    EXPECT_EQ(device.getSampleRate(), 44100.0);
    EXPECT_EQ(device.getApiName(), L"SDL 2.0");
    EXPECT_EQ(device.getApiNames(), std::vector<std::wstring>{L"SDL 2.0"});
    EXPECT_EQ(device.getInputDeviceNames(), std::vector<std::wstring>{L"SDL Input"});
    EXPECT_EQ(device.getOutputDeviceNames(), std::vector<std::wstring>{L"SDL Output"});
    for (int index : {0, 1, 7, -1}) {
        EXPECT_EQ(device.getInputDeviceChannels(index), 2);
        EXPECT_EQ(device.getOutputDeviceChannels(index), 2);
    }
    // Names are ignored.
    device.setApi(L"ALSA");
    device.setDevices(L"x", L"y");
    EXPECT_EQ(device.getApiName(), L"SDL 2.0");
    // Stopping a device that never started does nothing.
    testsupport::LogCapture log;
    device.stop();
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(device.getOutputChannels(), 2);
}

// SDL's audio through the named driver; the disk driver writes to a file in a temporary folder.
class SDL2_0AudioDeviceTest : public testing::Test {
protected:
    // The variables are set before SDL_InitSubSystem because that call chooses the driver. If it
    // fails, `initialised` stays false and TearDown leaves the subsystem alone.
    void initAudio(const char* driver) {
        environment.push_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", driver));
        environment.push_back(std::make_unique<ScopedEnv>("SDL_DISKAUDIOFILE", outputFile().string()));
#ifndef _WIN32
        // A short pause between buffers keeps the tests quick. Not on Windows: SDL's getenv
        // there answers every variable in one buffer of its own, and the disk driver reads the
        // delay after the file name, which then names a file "2" in the working directory.
        environment.push_back(std::make_unique<ScopedEnv>("SDL_DISKAUDIODELAY", "2"));
#endif
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        initialised = true;
    }
    // Runs after the test body's devices are gone and before the members below are destroyed, so
    // SDL shuts down while its variables and the temporary folder still exist.
    void TearDown() override {
        if (initialised) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    [[nodiscard]] std::filesystem::path outputFile() const { return dir / "output.raw"; }

    testsupport::TempDir dir;
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    bool initialised = false;
};

TEST_F(SDL2_0AudioDeviceTest, OpensWhatTheSettingsAsk) {
    struct Case {
        int inputChannels;
        int outputChannels;
        double sampleRate;
        // One stream serves both directions, so input and output report the same count afterwards.
        // In these rows it is the larger request: 1 in and 2 out give 2, while 4 in and 2 out give
        // 4. The rate loses its fraction, 22050.75 becoming 22050, though the log shows the
        // request rounded to six digits, 22050.8.
        int obtainedChannels;
        double obtainedRate;
        const wchar_t* desiredLog;
    };
    const Case cases[] = {
        {0, 2, 44100.0, 2, 44100.0, L"SDL2.0AudioDevice: Desired audioSpec: 0(in) 2(out); samplerate: 44100"},
        {1, 2, 48000.0, 2, 48000.0, L"SDL2.0AudioDevice: Desired audioSpec: 1(in) 2(out); samplerate: 48000"},
        {4, 2, 44100.0, 4, 44100.0, L"SDL2.0AudioDevice: Desired audioSpec: 4(in) 2(out); samplerate: 44100"},
        {0, 2, 22050.75, 2, 22050.0,
         L"SDL2.0AudioDevice: Desired audioSpec: 0(in) 2(out); samplerate: 22050.8"},
    };
    initAudio("disk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desiredLog);
        // Declared before the device, so it is destroyed after it. Even when an assertion leaves
        // the loop early, the audio thread is stopped before the callback goes away.
        RecordingCallback callback;
        SDL2_0AudioDevice device;
        device.setChannels(c.inputChannels, c.outputChannels);
        device.setSampleRate(c.sampleRate);
        device.setCallback(&callback);
        testsupport::LogCapture log;
        ASSERT_TRUE(device.start());
        EXPECT_EQ(log.messages,
                  (std::vector<std::wstring>{
                      c.desiredLog, L"SDL2.0AudioDevice: Obtained audioSpec different to requested."}));
        EXPECT_EQ(device.getInputChannels(), c.obtainedChannels);
        EXPECT_EQ(device.getOutputChannels(), c.obtainedChannels);
        EXPECT_EQ(device.getSampleRate(), c.obtainedRate);
        ASSERT_TRUE(waitForCalls(callback, 2));
        device.stop();
        EXPECT_EQ(callback.lastFrames.load(), kFramesPerBuffer);
        // 16-bit samples, whole buffers.
        EXPECT_EQ(testsupport::readBytes(outputFile()).size() % (kFramesPerBuffer * 2 * c.obtainedChannels),
                  0u);
    }
}

TEST_F(SDL2_0AudioDeviceTest, StartTwiceOpensOnceAndStopTwiceIsHarmless) {
    initAudio("dummy");
    RecordingCallback callback;
    SDL2_0AudioDevice device;
    device.setCallback(&callback);
    ASSERT_TRUE(device.start());
    // Made after the first start, which logs its audio specs, so that it holds only what the
    // refused second start and the two stops write.
    testsupport::LogCapture log;
    EXPECT_FALSE(device.start());
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    ASSERT_TRUE(waitForCalls(callback, 1));
    device.stop();
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    const int callsAtStop = callback.calls.load();
    device.stop();
    SDL_Delay(30);
    EXPECT_EQ(callback.calls.load(), callsAtStop) << "no callback after stop";
    EXPECT_TRUE(log.messages.empty());

    // Stopped, it starts again.
    ASSERT_TRUE(device.start());
    ASSERT_TRUE(waitForCalls(callback, callsAtStop + 1));
    device.stop();
}

TEST_F(SDL2_0AudioDeviceTest, DestroyingARunningDeviceStopsIt) {
    initAudio("disk");
    RecordingCallback callback;
    auto device = std::make_unique<SDL2_0AudioDevice>();
    device->setCallback(&callback);
    ASSERT_TRUE(device->start());
    ASSERT_TRUE(waitForCalls(callback, 2));
    device.reset();
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    const int callsAtDestruction = callback.calls.load();
    SDL_Delay(30);
    EXPECT_EQ(callback.calls.load(), callsAtDestruction);

    // SDL's one device is free again.
    SDL2_0AudioDevice next;
    next.setCallback(&callback);
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(waitForCalls(callback, callsAtDestruction + 1));
}

TEST_F(SDL2_0AudioDeviceTest, OutputIsClampedAndScaledBy32767) {
    initAudio("disk");
    RecordingCallback callback;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The float just below 1 scales to 32766.998 and truncates to 32766 (a float product would
    // round up to 32767 first).
    const float belowOne = std::nextafter(1.0f, 0.0f);
    callback.pattern = {1.5f,     -1.5f,     0.5f,     -0.5f,     1.0f,  -1.0f,  0.0f,  nan,
                        belowOne, -belowOne, infinity, -infinity, 0.25f, -0.75f, 1e-4f, -1e-4f};
    // In-range values are multiplied by 32767 and truncated towards zero: 0.5 gives 16383.5 and so
    // 16383, -0.75 gives -24575.25 and so -24575, 1e-4 gives 3.28 and so 3. Anything beyond ±1,
    // infinities included, is clamped first, so -32768 does not occur. NaN becomes 0.
    const std::array<int16_t, kRecordedSamples> expected = {
        32767, -32767, 16383, -16383, 32767, -32767, 0, 0, 32766, -32766, 32767, -32767, 8191, -24575, 3, -3};
    {
        // The inner scope destroys the device, which closes the stream, before the file is read
        // below.
        SDL2_0AudioDevice device;
        device.setCallback(&callback);
        ASSERT_TRUE(device.start());
        ASSERT_TRUE(waitForCalls(callback, 3));
    }
    // Buffers written while the device was paused are silent; every other one is the pattern.
    const std::vector<int16_t> samples = readSamples(outputFile());
    const size_t bufferSamples = kFramesPerBuffer * 2;
    ASSERT_EQ(samples.size() % bufferSamples, 0u);
    int patternBuffers = 0;
    for (size_t start = 0; start < samples.size(); start += bufferSamples) {
        // Both flags start true and are narrowed sample by sample. A buffer that mixes silence
        // with pattern, or holds the pattern shifted, ends with both false and fails.
        bool silent = true;
        bool pattern = true;
        for (size_t i = 0; i < bufferSamples; ++i) {
            silent = silent && samples[start + i] == 0;
            pattern = pattern && samples[start + i] == expected[i % kRecordedSamples];
        }
        EXPECT_TRUE(silent || pattern) << "buffer at sample " << start;
        patternBuffers += pattern ? 1 : 0;
    }
    // `waitForCalls` saw at least three calls, so three pattern buffers are due. There cannot be
    // more than the calls made, because only a call writes the pattern.
    EXPECT_GE(patternBuffers, 3);
    EXPECT_LE(patternBuffers, callback.calls.load());
}

// The disk driver hands the callback its own buffer again, which still holds the samples of
// the previous buffer: so the second call's input is the first call's output read back.
TEST_F(SDL2_0AudioDeviceTest, CallbackSeesTheIncomingSamplesInItsOutputBuffer) {
    initAudio("disk");
    RecordingCallback callback;
    callback.pattern = {1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -1.5f, 0.25f, 0.0f,
                        1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -1.5f, 0.25f, 0.0f};
    SDL2_0AudioDevice device;
    device.setCallback(&callback);
    ASSERT_TRUE(device.start());
    ASSERT_TRUE(waitForCalls(callback, kRecordedCalls));
    device.stop();

    EXPECT_TRUE(callback.inputWasOutput.load());
    for (float sample : callback.inputs[0]) {
        EXPECT_EQ(sample, 0.0f) << "the first buffer holds silence";
    }
    // The input is the stored 16-bit value divided by 32767, so the losses of the first conversion
    // show: 0.5 was stored as 16383 and comes back as about 0.49998, and 1.5 was clamped and comes
    // back as 1.0. The comparison below is exact, so the division has to round to the same float.
    const std::array<float, 8> readBack = {
        1.0f, -1.0f, static_cast<float>(16383 / 32767.0), static_cast<float>(-16383 / 32767.0),
        1.0f, -1.0f, static_cast<float>(8191 / 32767.0),  0.0f};
    for (int call = 1; call < kRecordedCalls; ++call) {
        for (int i = 0; i < kRecordedSamples; ++i) {
            EXPECT_EQ(callback.inputs[call][i], readBack[i % 8]) << "call " << call << " sample " << i;
        }
    }
}

TEST_F(SDL2_0AudioDeviceTest, WithoutCallbackItPlaysSilence) {
    initAudio("disk");
    SDL2_0AudioDevice device;
    ASSERT_TRUE(device.start());
    SDL_Delay(50);
    device.stop();
    const std::vector<int16_t> samples = readSamples(outputFile());
    // Without this check an empty file would pass, as the loop below would have nothing to
    // compare.
    EXPECT_FALSE(samples.empty());
    for (int16_t sample : samples) {
        ASSERT_EQ(sample, 0);
    }
}

TEST_F(SDL2_0AudioDeviceTest, SecondDeviceCannotOpenAndLeavesTheFirstPlaying) {
    initAudio("disk");
    RecordingCallback firstCallback;
    SDL2_0AudioDevice first;
    first.setCallback(&firstCallback);
    ASSERT_TRUE(first.start());

    RecordingCallback secondCallback;
    {
        SDL2_0AudioDevice second;
        second.setCallback(&secondCallback);
        // One input channel differs both from the default of 0 and from the 2 that the first
        // device obtained, so the check after the failed start can tell whose value is reported.
        second.setChannels(1, 2);
        testsupport::LogCapture log;
        EXPECT_FALSE(second.start());
        EXPECT_TRUE(
            log.contains(L"SDL2.0AudioDevice: Could not open audio device:Audio device is already opened"));
        // Configured still: the requested values, not the other device's.
        EXPECT_EQ(second.getInputChannels(), 1);
        // A retry must not close the first device's stream.
        EXPECT_FALSE(second.start());
    }
    // Counted after the second device has failed twice and been destroyed. Two further calls show
    // that none of this stopped the first stream.
    const int calls = firstCallback.calls.load();
    ASSERT_TRUE(waitForCalls(firstCallback, calls + 2));
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    first.stop();

    // A device whose start failed starts once SDL's device is free again.
    ASSERT_TRUE(first.start());
    SDL2_0AudioDevice retry;
    retry.setCallback(&secondCallback);
    EXPECT_FALSE(retry.start());
    first.stop();
    ASSERT_TRUE(retry.start());
    ASSERT_TRUE(waitForCalls(secondCallback, 1));
    retry.stop();
    EXPECT_EQ(secondCallback.lastFrames.load(), kFramesPerBuffer);
}

TEST_F(SDL2_0AudioDeviceTest, BadSampleRateIsRefused) {
    initAudio("dummy");
    // The setter takes these values and `start` refuses them. 1e12 is positive but too large for
    // SDL's int frequency, and NaN compares false with everything, so a plain test for rates of
    // zero or less would let both through.
    for (double rate : {0.0, -44100.0, 1e12, std::nan("")}) {
        SDL2_0AudioDevice device;
        device.setSampleRate(rate);
        testsupport::LogCapture log;
        EXPECT_FALSE(device.start()) << rate;
        EXPECT_TRUE(log.containsPrefix(L"SDL2.0AudioDevice: Invalid sample rate: ")) << rate;
    }
}

TEST(SDL2_0AudioDevice, UnavailableDriverFailsToOpen) {
    // There is no `initAudio` here, so the unknown driver name is met inside `start`. The variable
    // therefore has to be set first. After the failure the getters still give the defaults.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    SDL2_0AudioDevice device;
    testsupport::LogCapture log;
    EXPECT_FALSE(device.start());
    EXPECT_TRUE(log.containsPrefix(L"SDL2.0AudioDevice: Could not open audio device:"));
    EXPECT_EQ(device.getOutputChannels(), 2);
    EXPECT_EQ(device.getSampleRate(), 44100.0);
    EXPECT_FALSE(device.start());
    device.stop();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
