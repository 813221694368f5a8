#pragma once

#include <string>
#include <vector>

// Receives the device's buffer requests. `fillBuffers` runs on the audio library's thread,
// from the device's `start` until its `stop` returns.
class AudioDeviceCallback {
public:
    virtual ~AudioDeviceCallback() = default;
    // `input` holds frames × input channels samples, `output` has room for frames × output
    // channels samples; interleaved 32-bit floats in −1 … +1.
    virtual void fillBuffers(const float* input, float* output, int frames) = 0;
};

// The engine's audio output stream. Configure, set the callback, `start`; callbacks arrive on
// the library's thread until `stop`. Configuration and start/stop are main-thread only.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual void setCallback(AudioDeviceCallback* callback) = 0;
    virtual void setChannels(int inputChannels, int outputChannels) = 0;
    virtual void setSampleRate(double sampleRate) = 0;
    virtual void setApi(const std::wstring& apiName) = 0;
    virtual void setDevices(const std::wstring& inputDevice, const std::wstring& outputDevice) = 0;
    // False when already running or when the stream cannot be opened or started.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual int getInputChannels() = 0;
    virtual int getOutputChannels() = 0;
    virtual double getSampleRate() = 0;
    virtual std::wstring getApiName() = 0;
    virtual const std::vector<std::wstring>& getApiNames() = 0;
    virtual const std::vector<std::wstring>& getInputDeviceNames() = 0;
    virtual const std::vector<std::wstring>& getOutputDeviceNames() = 0;
    virtual int getInputDeviceChannels(int index) = 0;
    virtual int getOutputDeviceChannels(int index) = 0;
};
