#include "engine/sound/PortAudioDevice.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "sound/NullAlsaConfig.h"

// Faults that no ALSA configuration can produce (PortAudio failing to initialise, an output
// device refusing a rate outright, a stream that opens but will not start) are injected by
// defining these PortAudio entry points in the test program: the engine's calls bind to them,
// and they forward to the real library unless a test has asked for a fault.
namespace portaudiofaults {

std::atomic<bool> failInitialise{false};
std::atomic<bool> failStart{false};
// Rates for which the format check answers paInvalidSampleRate (0: none).
std::atomic<double> refusedRates[2] = {0.0, 0.0};

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void clear() {
    failInitialise = false;
    failStart = false;
    refusedRates[0] = 0.0;
    refusedRates[1] = 0.0;
}

}  // namespace portaudiofaults

PaError Pa_Initialize(void) {
    if (portaudiofaults::failInitialise) {
        return paInternalError;
    }
    static const auto initialise = portaudiofaults::real<PaError (*)()>("Pa_Initialize");
    return initialise();
}

PaError Pa_IsFormatSupported(const PaStreamParameters* inputParameters,
                             const PaStreamParameters* outputParameters, double sampleRate) {
    for (const auto& refused : portaudiofaults::refusedRates) {
        if (refused.load() == sampleRate) {
            return paInvalidSampleRate;
        }
    }
    static const auto isFormatSupported =
        portaudiofaults::real<PaError (*)(const PaStreamParameters*, const PaStreamParameters*, double)>(
            "Pa_IsFormatSupported");
    return isFormatSupported(inputParameters, outputParameters, sampleRate);
}

PaError Pa_StartStream(PaStream* stream) {
    if (portaudiofaults::failStart) {
        return paInternalError;
    }
    static const auto startStream = portaudiofaults::real<PaError (*)(PaStream*)>("Pa_StartStream");
    return startStream(stream);
}

namespace {

using Clock = std::chrono::steady_clock;

// Runs on PortAudio's thread. Checks that the output arrives cleared over the whole buffer,
// then writes a non-zero value everywhere so that a missing clear shows in the next call.
class CountingCallback : public AudioDeviceCallback {
public:
    explicit CountingCallback(int outputChannels = 2) : outputChannels(outputChannels) {}

    void fillBuffers(const float* input, float* output, int frames) override {
        if (input == nullptr) {
            nullInput = true;
        } else {
            realInput = true;
        }
        if (output == nullptr) {
            nullOutput = true;
        } else {
            const int samples = frames * outputChannels;
            for (int i = 0; i < samples; ++i) {
                if (output[i] != 0.0f) {
                    outputCleared = false;
                }
                output[i] = 0.5f;
            }
        }
        if (frames <= 0) {
            badFrameCount = true;
        }
        calls.fetch_add(1);
    }

    const int outputChannels;
    std::atomic<int> calls{0};
    std::atomic<bool> nullInput{false};
    std::atomic<bool> realInput{false};
    std::atomic<bool> nullOutput{false};
    std::atomic<bool> outputCleared{true};
    std::atomic<bool> badFrameCount{false};
};

// Waits (up to five seconds) until the callback has been called `count` times in all.
bool waitForCalls(const CountingCallback& callback, int count) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (callback.calls.load() < count) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True when no callback arrives for a while.
bool staysQuiet(const CountingCallback& callback) {
    const int before = callback.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return callback.calls.load() == before;
}

// PortAudio's device index of the ALSA device with that name, or paNoDevice. PortAudio must
// be initialised (a device is alive).
PaDeviceIndex alsaDeviceIndex(const std::string& name) {
    const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    const PaHostApiInfo* info = Pa_GetHostApiInfo(api);
    for (int i = 0; info != nullptr && i < info->deviceCount; ++i) {
        const PaDeviceIndex device = Pa_HostApiDeviceIndexToDeviceIndex(api, i);
        if (name == Pa_GetDeviceInfo(device)->name) {
            return device;
        }
    }
    return paNoDevice;
}

PaDeviceIndex alsaDefaultOutput() {
    return Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paALSA))->defaultOutputDevice;
}

PaDeviceIndex alsaDefaultInput() {
    return Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paALSA))->defaultInputDevice;
}

// Position of the first message equal to `message`, or -1.
long positionOf(const testsupport::LogCapture& log, const std::wstring& message) {
    const auto found = std::find(log.messages.begin(), log.messages.end(), message);
    return found == log.messages.end() ? -1 : static_cast<long>(found - log.messages.begin());
}

using Device = ::PortAudioDevice;

// ALSA with null devices only; PortAudio's faults cleared before and after each test. Named
// after the class it tests, which the tests call `Device`.
class PortAudioDevice : public testing::Test {
protected:
    void SetUp() override { portaudiofaults::clear(); }
    void TearDown() override { portaudiofaults::clear(); }

    testsupport::NullAlsaConfig alsa;
};

TEST_F(PortAudioDevice, FreshDeviceDefaultsAndDeviceList) {
    testsupport::LogCapture log;
    Device device;
    EXPECT_EQ(device.getInputChannels(), 0);
    EXPECT_EQ(device.getOutputChannels(), 2);
    EXPECT_EQ(device.getSampleRate(), 44100.0);
    EXPECT_EQ(device.getApiName(), L"ALSA");
    EXPECT_NE(std::find(device.getApiNames().begin(), device.getApiNames().end(), L"ALSA"),
              device.getApiNames().end());
    EXPECT_TRUE(log.contains(L"PortAudioDevice: API set to ALSA"));
    EXPECT_TRUE(log.contains(L"PortAudioDevice: Devices for ALSA API follow"));

    // Every device of the configuration, in both lists, with its channel count and index.
    const std::vector<std::wstring> expected = {L"default", testsupport::NullAlsaConfig::kSecondDeviceWide,
                                                testsupport::NullAlsaConfig::kKitchenDeviceWide,
                                                testsupport::NullAlsaConfig::kNeedsConverterDeviceWide};
    for (const std::vector<std::wstring>* list :
         {&device.getInputDeviceNames(), &device.getOutputDeviceNames()}) {
        ASSERT_EQ(list->size(), expected.size());
        for (const std::wstring& name : expected) {
            EXPECT_NE(std::find(list->begin(), list->end(), name), list->end()) << name;
        }
    }
    for (size_t i = 0; i < device.getOutputDeviceNames().size(); ++i) {
        const std::wstring& name = device.getOutputDeviceNames()[i];
        std::string utf8Name;
        UTF8File::wstringToChar(name, utf8Name);
        const PaDeviceIndex index = alsaDeviceIndex(utf8Name);
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_GT(device.getOutputDeviceChannels(static_cast<int>(i)), 0);
        EXPECT_EQ(device.getOutputDeviceChannels(static_cast<int>(i)), info->maxOutputChannels);
        EXPECT_EQ(device.getInputDeviceChannels(static_cast<int>(i)), info->maxInputChannels);
        EXPECT_TRUE(log.contains(L"\tOutput: " + name + L":channels=" +
                                 std::to_wstring(info->maxOutputChannels) + L":id=" + std::to_wstring(index)))
            << name;
        EXPECT_TRUE(log.contains(L"\tInput: " + name + L":channels=" +
                                 std::to_wstring(info->maxInputChannels) + L":id=" + std::to_wstring(index)))
            << name;
    }

    // Outside the lists: nothing there, said in the log.
    const int count = static_cast<int>(expected.size());
    for (int index : {-1, count, count + 100}) {
        log.messages.clear();
        EXPECT_EQ(device.getOutputDeviceChannels(index), 0);
        EXPECT_EQ(device.getInputDeviceChannels(index), 0);
        EXPECT_TRUE(log.contains(L"PortAudioDevice: No output device at index " + std::to_wstring(index)));
        EXPECT_TRUE(log.contains(L"PortAudioDevice: No input device at index " + std::to_wstring(index)));
    }

    // Stopping a device that never started does nothing.
    log.messages.clear();
    device.stop();
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(PortAudioDevice, ApiNameTable) {
    struct Case {
        const wchar_t* name;
        const wchar_t* stored;
        PaHostApiTypeId type;
        const wchar_t* usingLine;
    };
    const wchar_t* const directSound = L"PortAudioDevice: Using DirectSound API.";
    const wchar_t* const alsaLine = L"PortAudioDevice: Using ALSA API.";
    const Case cases[] = {
        {L"DirectSound", L"Windows DirectSound", paDirectSound, directSound},
        {L"Windows DirectSound", L"Windows DirectSound", paDirectSound, directSound},
        {L"ASIO", L"ASIO", paASIO, L"PortAudioDevice: Using ASIO API."},
        {L"MME", L"MME", paMME, L"PortAudioDevice: Using MME API."},
        {L"WDM", L"Windows WDM-KS", paWDMKS, L"PortAudioDevice: Using WDM API."},
        {L"Windows WDM-KS", L"Windows WDM-KS", paWDMKS, L"PortAudioDevice: Using WDM API."},
        {L"WASAPI", L"Windows WASAPI", paWASAPI, L"PortAudioDevice: Using WASAPI API."},
        {L"Windows WASAPI", L"Windows WASAPI", paWASAPI, L"PortAudioDevice: Using WASAPI API."},
        {L"ALSA", L"ALSA", paALSA, alsaLine},
        {L"JACK", L"JACK Audio Connection Kit", paJACK, L"PortAudioDevice: Using JACK API."},
        {L"JACK Audio Connection Kit", L"JACK Audio Connection Kit", paJACK,
         L"PortAudioDevice: Using JACK API."},
        {L"OSS", L"OSS", paOSS, L"PortAudioDevice: Using OSS API."},
        {L"CoreAudio", L"Core Audio", paCoreAudio, L"PortAudioDevice: Using CoreAudio API."},
        {L"Core Audio", L"Core Audio", paCoreAudio, L"PortAudioDevice: Using CoreAudio API."},
        // Exact comparison: anything else is the platform's own API.
        {L"wasapi", L"ALSA", paALSA, alsaLine},
        {L"directsound", L"ALSA", paALSA, alsaLine},
        {L"alsa", L"ALSA", paALSA, alsaLine},
        {L" ALSA", L"ALSA", paALSA, alsaLine},
        {L"Windows WASAPI ", L"ALSA", paALSA, alsaLine},
        {L"SDL", L"ALSA", paALSA, alsaLine},
        {L"", L"ALSA", paALSA, alsaLine},
        {L"No such API", L"ALSA", paALSA, alsaLine},
    };
    CountingCallback callback;  // outlives the device, whose stream calls it
    Device device;
    device.setCallback(&callback);
    std::vector<PaHostApiTypeId> startedTypes;
    for (const Case& c : cases) {
        std::string name;
        UTF8File::wstringToChar(c.name, name);
        SCOPED_TRACE("API name \"" + name + "\"");
        device.setApi(L"ALSA");
        const std::vector<std::wstring> alsaOutputs = device.getOutputDeviceNames();
        ASSERT_FALSE(alsaOutputs.empty());

        testsupport::LogCapture log;
        device.setApi(c.name);
        EXPECT_EQ(device.getApiName(), c.stored);
        ASSERT_FALSE(log.messages.empty());
        EXPECT_EQ(log.messages[0], std::wstring(L"PortAudioDevice: API set to ") + c.stored);

        if (Pa_HostApiTypeIdToHostApiIndex(c.type) < 0) {
            // Not here: the lists keep the previous API's devices, and no stream starts. ASIO
            // is never built, and the log says why.
            std::vector<std::wstring> expected = {
                log.messages[0], std::wstring(L"PortAudioDevice: Unable to set\tAPI to ") + c.stored};
            if (c.type == paASIO) {
                expected.emplace_back(
                    L"PortAudioDevice: ASIO is not part of this build (its SDK is not free software).");
            }
            EXPECT_EQ(log.messages, expected);
            EXPECT_EQ(device.getOutputDeviceNames(), alsaOutputs);
            log.messages.clear();
            EXPECT_FALSE(device.start());
            EXPECT_TRUE(log.messages.empty());
            continue;
        }
        EXPECT_EQ(log.messages.at(1),
                  std::wstring(L"PortAudioDevice: Devices for ") + c.stored + L" API follow");
        if (c.type == paALSA) {
            EXPECT_EQ(device.getOutputDeviceNames(), alsaOutputs);
        }
        // The stream is opened through the API the name selected (once per API: every start
        // of a null device is slow under ThreadSanitizer).
        if (std::find(startedTypes.begin(), startedTypes.end(), c.type) == startedTypes.end()) {
            startedTypes.push_back(c.type);
            log.messages.clear();
            const bool started = device.start();
            EXPECT_EQ(positionOf(log, c.usingLine), 0);
            EXPECT_EQ(started, !device.getOutputDeviceNames().empty());
            device.stop();
        }
    }
    EXPECT_NE(std::find(startedTypes.begin(), startedTypes.end(), paALSA), startedTypes.end());
}

TEST_F(PortAudioDevice, OutputOnlyStreamReachesTheCallback) {
    testsupport::LogCapture log;
    CountingCallback callback;  // outlives the device, whose stream calls it
    Device device;
    device.setCallback(&callback);
    log.messages.clear();
    ASSERT_TRUE(device.start());
    ASSERT_TRUE(waitForCalls(callback, 3));
    device.stop();

    EXPECT_TRUE(callback.nullInput);
    EXPECT_FALSE(callback.realInput);
    EXPECT_FALSE(callback.nullOutput);
    EXPECT_FALSE(callback.badFrameCount);
    EXPECT_EQ(device.getInputChannels(), 0);
    EXPECT_EQ(device.getOutputChannels(), 2);
    EXPECT_EQ(device.getSampleRate(), 44100.0);
    const std::vector<std::wstring> expected = {
        L"PortAudioDevice: Using ALSA API.",
        L"PortAudioDevice: Input device index = " + std::to_wstring(alsaDefaultInput()),
        L"PortAudioDevice: Output device index = " + std::to_wstring(alsaDefaultOutput()),
        L"PortAudioDevice: Stream started successfully",
    };
    EXPECT_EQ(log.messages, expected);
}

// The output arrives cleared however many channels the stream has; a stream without output
// (input only) gets no output buffer and must not be written through it.
TEST_F(PortAudioDevice, StreamShapesAndClearedOutput) {
    struct Case {
        int inputChannels;
        int outputChannels;
    };
    for (const Case c : {Case{0, 2}, Case{0, 1}, Case{0, 4}, Case{2, 2}, Case{1, 0}, Case{2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.inputChannels << " in, " << c.outputChannels << " out");
        CountingCallback callback(c.outputChannels);  // outlives the device, whose stream calls it
        Device device;
        device.setChannels(c.inputChannels, c.outputChannels);
        device.setCallback(&callback);
        ASSERT_TRUE(device.start());
        EXPECT_TRUE(waitForCalls(callback, 20));
        device.stop();
        EXPECT_EQ(device.getInputChannels(), c.inputChannels);
        EXPECT_EQ(device.getOutputChannels(), c.outputChannels);
        EXPECT_EQ(callback.realInput.load(), c.inputChannels > 0);
        EXPECT_EQ(callback.nullInput.load(), c.inputChannels == 0);
        EXPECT_EQ(callback.nullOutput.load(), c.outputChannels == 0);
        EXPECT_TRUE(callback.outputCleared);
        EXPECT_FALSE(callback.badFrameCount);
    }
}

// Without a callback the stream still runs (and plays silence).
TEST_F(PortAudioDevice, RunsWithoutCallback) {
    Device device;
    EXPECT_TRUE(device.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device.stop();
}

TEST_F(PortAudioDevice, StartStopLifecycle) {
    testsupport::LogCapture log;
    CountingCallback callback;  // outlives the device, whose stream calls it
    Device device;
    device.setCallback(&callback);

    // Stop before any start does nothing.
    log.messages.clear();
    device.stop();
    EXPECT_TRUE(log.messages.empty());

    ASSERT_TRUE(device.start());
    ASSERT_TRUE(waitForCalls(callback, 1));
    // A second start changes nothing: no reopening, callbacks go on.
    log.messages.clear();
    EXPECT_FALSE(device.start());
    EXPECT_TRUE(log.messages.empty());
    const int before = callback.calls.load();
    EXPECT_TRUE(waitForCalls(callback, before + 3));

    // Stop ends the callbacks at once; stopping again does nothing.
    device.stop();
    EXPECT_TRUE(staysQuiet(callback));
    device.stop();

    // Configured again: the next start opens a new stream with the new settings.
    CountingCallback mono(1);
    device.setCallback(&mono);
    device.setChannels(0, 1);
    EXPECT_TRUE(device.start());
    EXPECT_TRUE(waitForCalls(mono, 3));
    device.stop();
    EXPECT_TRUE(staysQuiet(callback));
    EXPECT_TRUE(mono.outputCleared);
}

// A callback replaced while the stream runs takes over at the next start; the one in place at
// start keeps receiving the buffers until stop.
TEST_F(PortAudioDevice, CallbackIsFixedAtStart) {
    CountingCallback first;  // the callbacks outlive the device, whose stream calls them
    CountingCallback second;
    Device device;
    device.setCallback(&first);
    ASSERT_TRUE(device.start());
    device.setCallback(&second);
    const int before = first.calls.load();
    EXPECT_TRUE(waitForCalls(first, before + 3));
    device.stop();
    EXPECT_EQ(second.calls.load(), 0);
    ASSERT_TRUE(device.start());
    EXPECT_TRUE(waitForCalls(second, 3));
    device.stop();
}

TEST_F(PortAudioDevice, DestroyingARunningDeviceStopsIt) {
    CountingCallback callback;
    auto device = std::make_unique<Device>();
    device->setCallback(&callback);
    ASSERT_TRUE(device->start());
    ASSERT_TRUE(waitForCalls(callback, 3));
    device.reset();
    EXPECT_TRUE(staysQuiet(callback));

    // PortAudio was released with it and starts afresh for the next device.
    CountingCallback nextCallback;  // outlives the device, whose stream calls it
    Device next;
    next.setCallback(&nextCallback);
    EXPECT_TRUE(next.start());
    EXPECT_TRUE(waitForCalls(nextCallback, 3));
}

// Devices are chosen by exact name among the API's devices; "Default" and names that match
// nothing give the API's default device.
TEST_F(PortAudioDevice, DeviceLookupByName) {
    struct Case {
        std::wstring inputName;
        std::wstring outputName;
        std::string expectedInput;  // "" for the default device
        std::string expectedOutput;
    };
    const std::string kitchen = testsupport::NullAlsaConfig::kKitchenDevice;
    const std::string second = testsupport::NullAlsaConfig::kSecondDevice;
    const Case cases[] = {
        {L"Default", L"Default", "", ""},
        {L"Default", L"No such device", "", ""},
        {L"No such device", L"", "", ""},
        {L"default", L"default", "default", "default"},
        {L"Default", testsupport::NullAlsaConfig::kSecondDeviceWide, "", second},
        {testsupport::NullAlsaConfig::kKitchenDeviceWide, testsupport::NullAlsaConfig::kKitchenDeviceWide,
         kitchen, kitchen},
        // Exact: case and spacing matter.
        {L"LUNNET_SECOND", L"lunnet_second ", "", ""},
        {L"DEFAULT", L"K\u00FCche", "", ""},
    };
    CountingCallback callback;  // outlives the device, whose stream calls it
    Device device;
    device.setCallback(&callback);
    for (const Case& c : cases) {
        std::string inName;
        std::string outName;
        UTF8File::wstringToChar(c.inputName, inName);
        UTF8File::wstringToChar(c.outputName, outName);
        SCOPED_TRACE("input \"" + inName + "\", output \"" + outName + "\"");
        const PaDeviceIndex input =
            c.expectedInput.empty() ? alsaDefaultInput() : alsaDeviceIndex(c.expectedInput);
        const PaDeviceIndex output =
            c.expectedOutput.empty() ? alsaDefaultOutput() : alsaDeviceIndex(c.expectedOutput);
        ASSERT_NE(input, paNoDevice);
        ASSERT_NE(output, paNoDevice);

        testsupport::LogCapture log;
        device.setDevices(c.inputName, c.outputName);
        EXPECT_TRUE(log.messages.empty());
        ASSERT_TRUE(device.start());
        device.stop();
        EXPECT_TRUE(log.contains(L"PortAudioDevice: Input device index = " + std::to_wstring(input)));
        EXPECT_TRUE(log.contains(L"PortAudioDevice: Output device index = " + std::to_wstring(output)));
    }
    // The indices differ, or the table would prove nothing.
    EXPECT_NE(alsaDeviceIndex(second), alsaDefaultOutput());
    EXPECT_NE(alsaDeviceIndex(kitchen), alsaDefaultOutput());
}

// Opening can fail: the error and PortAudio's text are logged, the device stays configured and
// a later start with sound settings works.
TEST_F(PortAudioDevice, OpenFailure) {
    struct Case {
        const wchar_t* outputDevice;
        int inputChannels;
        int outputChannels;
        PaError error;
    };
    const Case cases[] = {
        // A device that cannot convert 44100 Hz: its refusal is not an invalid-rate answer,
        // so the rate stays and the open fails.
        {testsupport::NullAlsaConfig::kNeedsConverterDeviceWide, 0, 2, paUnanticipatedHostError},
        {L"Default", 0, 1000, paInvalidChannelCount},
        {L"Default", 0, 0, paInvalidDevice},
    };
    CountingCallback callback;  // outlives the device, whose stream calls it
    Device device;
    device.setCallback(&callback);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.error);
        device.setDevices(L"Default", c.outputDevice);
        device.setChannels(c.inputChannels, c.outputChannels);
        testsupport::LogCapture log;
        EXPECT_FALSE(device.start());
        const long failure = positionOf(log, L"PortAudioDevice Error: Could not open stream.");
        ASSERT_GE(failure, 0);
        ASSERT_EQ(static_cast<size_t>(failure + 2), log.messages.size());
        std::wstring text;
        UTF8File::charToWstring(Pa_GetErrorText(c.error), text);
        EXPECT_EQ(log.messages[static_cast<size_t>(failure + 1)], text);
        EXPECT_FALSE(log.containsPrefix(L"44100Hz"));
        EXPECT_EQ(device.getSampleRate(), 44100.0);
        EXPECT_EQ(callback.calls.load(), 0);
        device.stop();
    }
    device.setDevices(L"Default", L"Default");
    device.setChannels(0, 2);
    EXPECT_TRUE(device.start());
    EXPECT_TRUE(waitForCalls(callback, 3));
}

TEST_F(PortAudioDevice, SampleRateFallback) {
    struct Case {
        double requested;
        std::vector<double> refused;
        double expected;
        bool neitherLine;
    };
    const Case cases[] = {
        {44100.0, {}, 44100.0, false},
        {44100.0, {44100.0}, 48000.0, false},
        // Both refused: opening is attempted anyway (and the null device takes 48000 Hz).
        {44100.0, {44100.0, 48000.0}, 48000.0, true},
        // The message names 44100 Hz whatever was asked for.
        {22050.0, {22050.0}, 48000.0, false},
        {22050.0, {44100.0}, 22050.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " Hz requested");
        portaudiofaults::clear();
        for (size_t i = 0; i < c.refused.size(); ++i) {
            portaudiofaults::refusedRates[i] = c.refused[i];
        }
        CountingCallback callback;  // outlives the device, whose stream calls it
        Device device;
        device.setCallback(&callback);
        device.setSampleRate(c.requested);
        testsupport::LogCapture log;
        ASSERT_TRUE(device.start());
        EXPECT_TRUE(waitForCalls(callback, 3));
        device.stop();
        EXPECT_EQ(device.getSampleRate(), c.expected);
        const long fallback = positionOf(log, L"44100Hz samplerate not supported, using 48000Hz.");
        const long neither = positionOf(log, L"48000Hz not supported either?");
        const long started = positionOf(log, L"PortAudioDevice: Stream started successfully");
        EXPECT_EQ(fallback >= 0, c.expected == 48000.0);
        EXPECT_EQ(neither >= 0, c.neitherLine);
        if (c.neitherLine) {
            EXPECT_EQ(neither, fallback + 1);
        }
        EXPECT_GT(started, std::max(fallback, neither));
    }
}

TEST_F(PortAudioDevice, StartFailureClosesTheStream) {
    CountingCallback callback;  // outlives the device, whose stream calls it
    Device device;
    device.setCallback(&callback);
    portaudiofaults::failStart = true;
    testsupport::LogCapture log;
    EXPECT_FALSE(device.start());
    EXPECT_EQ(log.messages.back(), L"PortAudioDevice Error: Could not start stream.");
    EXPECT_FALSE(log.contains(L"PortAudioDevice: Stream started successfully"));
    device.stop();

    portaudiofaults::failStart = false;
    EXPECT_TRUE(device.start());
    EXPECT_TRUE(waitForCalls(callback, 3));
}

// A device whose PortAudio failed to initialise answers its getters, never starts, and does
// not release the PortAudio that other devices hold.
TEST_F(PortAudioDevice, FailedInitialisation) {
    CountingCallback callback;  // outlives the devices, whose streams call it
    Device working;
    working.setCallback(&callback);

    portaudiofaults::failInitialise = true;
    testsupport::LogCapture log;
    auto inert = std::make_unique<Device>();
    portaudiofaults::failInitialise = false;
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{L"PortAudioDevice Error: Could not initialise.",
                                                       L"PortAudioDevice: API set to ALSA",
                                                       L"PortAudioDevice: Unable to set\tAPI to ALSA"}));
    EXPECT_TRUE(inert->getApiNames().empty());
    EXPECT_TRUE(inert->getOutputDeviceNames().empty());
    EXPECT_TRUE(inert->getInputDeviceNames().empty());
    EXPECT_EQ(inert->getApiName(), L"ALSA");
    EXPECT_EQ(inert->getOutputChannels(), 2);
    EXPECT_EQ(inert->getSampleRate(), 44100.0);
    inert->setCallback(&callback);
    log.messages.clear();
    EXPECT_FALSE(inert->start());
    inert->stop();
    EXPECT_TRUE(log.messages.empty());
    inert.reset();

    EXPECT_TRUE(working.start());
    EXPECT_TRUE(waitForCalls(callback, 3));
}

}  // namespace
