#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sound/AudioDevice.h"

// Audio output through SDL 2's single legacy device (SDL_OpenAudio, SDL_PauseAudio,
// SDL_CloseAudio). SDL exchanges signed 16-bit little-endian samples with the device; each
// buffer is converted to floats (sample / 32767), handed to the callback as both its input
// and its output, then clamped to −1 … +1 and converted back (× 32767, truncated).
//
// Only one device can be open at a time, so all instances share one float scratch buffer,
// allocated by `start` and freed by `stop`. API and device names are ignored: there is one
// API ("SDL 2.0") with one input and one output device.
class SDL2_0AudioDevice : public AudioDevice {
public:
    SDL2_0AudioDevice();
    // Stops the device when it is running.
    ~SDL2_0AudioDevice() override;
    SDL2_0AudioDevice(const SDL2_0AudioDevice&) = delete;
    SDL2_0AudioDevice& operator=(const SDL2_0AudioDevice&) = delete;

    void setCallback(AudioDeviceCallback* newCallback) override { callback = newCallback; }
    // The device opens max(input, output) channels.
    void setChannels(int newInputChannels, int newOutputChannels) override;
    // Truncated to whole hertz when the device opens.
    void setSampleRate(double newSampleRate) override { sampleRate = newSampleRate; }
    void setApi(const std::wstring&) override {}
    void setDevices(const std::wstring&, const std::wstring&) override {}
    // Opens SDL's device with 4096-frame buffers and starts the callbacks. Afterwards the
    // channel counts (both) and the rate are the ones SDL obtained. False when running already
    // or when the device cannot be opened.
    bool start() override;
    void stop() override;
    int getInputChannels() override { return inputChannels; }
    int getOutputChannels() override { return outputChannels; }
    double getSampleRate() override { return sampleRate; }
    std::wstring getApiName() override { return L"SDL 2.0"; }
    const std::vector<std::wstring>& getApiNames() override { return apiNames; }
    const std::vector<std::wstring>& getInputDeviceNames() override { return inputDeviceNames; }
    const std::vector<std::wstring>& getOutputDeviceNames() override { return outputDeviceNames; }
    int getInputDeviceChannels(int) override { return 2; }
    int getOutputDeviceChannels(int) override { return 2; }

    static constexpr Uint16 kSampleFormat = AUDIO_S16LSB;
    static constexpr Uint16 kFramesPerBuffer = 4096;

private:
    // SDL's audio thread: converts, calls the callback, converts back. No allocation or lock.
    static void SDLCALL sdlCallback(void* userData, Uint8* stream, int length);
    void closeAndRelease();

    // While open: the SDL_AudioSpec SDL obtained; after a failed open: the desired one.
    std::unique_ptr<SDL_AudioSpec> spec;
    AudioDeviceCallback* callback = nullptr;
    int inputChannels = 0;
    int outputChannels = 2;
    double sampleRate = 44100.0;
    std::vector<std::wstring> apiNames{L"SDL 2.0"};
    std::vector<std::wstring> inputDeviceNames{L"SDL Input"};
    std::vector<std::wstring> outputDeviceNames{L"SDL Output"};
    bool running = false;

    // Shared by all instances: SDL's legacy calls drive one device.
    static std::unique_ptr<float[]> scratch;
    static size_t scratchLength;
    // The instance that has SDL's device open, or null.
    static SDL2_0AudioDevice* openDevice;
};
