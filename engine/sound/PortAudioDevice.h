#pragma once

#include <string>
#include <vector>

#include "engine/sound/AudioDevice.h"

struct PaStreamCallbackTimeInfo;

// Audio output through PortAudio. The device selects a host API by name, lists that API's
// devices with their channel counts to the debug log, picks devices by name (or the API's
// defaults) and runs a 32-bit float stream, at 44100 Hz unless the output device refuses that
// rate, in which case 48000 Hz.
//
// API names are matched exactly (case matters); an unknown name selects the platform's native
// API (ALSA on Linux, Core Audio on macOS, DirectSound on Windows), which is also the API a
// fresh device starts with. Each device initialises PortAudio for its lifetime; PortAudio
// counts the initialisations, so several devices may live at once.
class PortAudioDevice : public AudioDevice {
public:
    // Logs "PortAudioDevice Error: Could not initialise." when PortAudio fails to start; the
    // device then stays usable as an object, but `start` returns false.
    PortAudioDevice();
    // Stops and closes a running stream, then releases PortAudio.
    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    // The callback in place at `start` receives the buffers until `stop`; a later call takes
    // effect at the next `start`.
    void setCallback(AudioDeviceCallback* newCallback) override { callback = newCallback; }
    void setChannels(int newInputChannels, int newOutputChannels) override;
    void setSampleRate(double newSampleRate) override { sampleRate = newSampleRate; }
    // Selects the host API for the next `start` and refills the device lists. An API that
    // PortAudio does not have here is logged and leaves the lists as they were; ASIO, which no
    // build has (its SDK is not free software), says so in a second line.
    void setApi(const std::wstring& name) override;
    // "Default" (or a name that matches no device of the API) means the API's default device.
    void setDevices(const std::wstring& inputDevice, const std::wstring& outputDevice) override;
    bool start() override;
    void stop() override;
    int getInputChannels() override { return inputChannels; }
    int getOutputChannels() override { return outputChannels; }
    double getSampleRate() override { return sampleRate; }
    std::wstring getApiName() override { return apiName; }
    const std::vector<std::wstring>& getApiNames() override { return apiNames; }
    const std::vector<std::wstring>& getInputDeviceNames() override { return inputDeviceNames; }
    const std::vector<std::wstring>& getOutputDeviceNames() override { return outputDeviceNames; }
    // 0 (and a log line) for an index outside the list.
    int getInputDeviceChannels(int index) override;
    int getOutputDeviceChannels(int index) override;

private:
    // What the audio thread reads: written by `start` before the stream opens, read-only until
    // `stop` returns.
    struct StreamTarget {
        AudioDeviceCallback* callback = nullptr;
        int outputChannels = 0;
    };

    // PortAudio's stream callback (audio thread): clears the output, then hands the buffers
    // to the callback. No allocation, lock or logging.
    static int streamCallback(const void* input, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags,
                              void* userData);
    // PortAudio device index for a name of the selected API, or the API's default device for
    // that direction ("Default", or no device of that name).
    [[nodiscard]] int findDevice(int hostApiIndex, const std::wstring& name, bool input) const;

    void* stream = nullptr;  // PaStream*
    AudioDeviceCallback* callback = nullptr;
    std::wstring inputDeviceName = L"Default";
    std::wstring outputDeviceName = L"Default";
    int inputChannels = 0;
    int outputChannels = 2;
    double sampleRate = 44100.0;
    int hostApiType = 0;  // PaHostApiTypeId
    std::wstring apiName;
    std::vector<std::wstring> apiNames;
    std::vector<std::wstring> inputDeviceNames;
    std::vector<std::wstring> outputDeviceNames;
    std::vector<int> inputDeviceChannels;
    std::vector<int> outputDeviceChannels;
    StreamTarget streamTarget;
    bool streaming = false;
    bool initialised = false;
};
