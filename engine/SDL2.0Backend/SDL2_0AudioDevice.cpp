#include "engine/SDL2.0Backend/SDL2_0AudioDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"
#include "engine/sound/PcmSample.h"

std::unique_ptr<float[]> SDL2_0AudioDevice::scratch;
size_t SDL2_0AudioDevice::scratchLength = 0;
SDL2_0AudioDevice* SDL2_0AudioDevice::openDevice = nullptr;

SDL2_0AudioDevice::SDL2_0AudioDevice() = default;

SDL2_0AudioDevice::~SDL2_0AudioDevice() {
    if (running) {
        closeAndRelease();
    }
}

void SDL2_0AudioDevice::setChannels(int newInputChannels, int newOutputChannels) {
    inputChannels = newInputChannels;
    outputChannels = newOutputChannels;
}

void SDL2_0AudioDevice::closeAndRelease() {
    SDL_PauseAudio(1);
    SDL_CloseAudio();
    spec.reset();
    scratch.reset();
    scratchLength = 0;
    running = false;
    openDevice = nullptr;
}

bool SDL2_0AudioDevice::start() {
    if (running) {
        return false;
    }
    if (spec) {
        // Left over from a failed start. SDL's one device may belong to another instance by
        // now: closing it would silence that instance behind its back.
        if (openDevice == nullptr) {
            SDL_CloseAudio();
            scratch.reset();
            scratchLength = 0;
        }
        spec.reset();
    }

    if (!(sampleRate >= 1.0 && sampleRate <= static_cast<double>(INT_MAX))) {
        LOG(L"SDL2.0AudioDevice: Invalid sample rate: " << sampleRate);
        return false;
    }

    if (std::max(inputChannels, outputChannels) < 1) {
        LOG(L"SDL2.0AudioDevice: Could not open audio device: no channels asked for");
        return false;
    }
    spec = std::make_unique<SDL_AudioSpec>();
    std::memset(spec.get(), 0, sizeof(SDL_AudioSpec));
    spec->freq = static_cast<int>(sampleRate);
    spec->format = kSampleFormat;
    spec->channels = static_cast<Uint8>(std::max(inputChannels, outputChannels));
    spec->samples = kFramesPerBuffer;
    spec->callback = &SDL2_0AudioDevice::sdlCallback;
    spec->userdata = this;

    LOG(L"SDL2.0AudioDevice: Desired audioSpec: " << inputChannels << L"(in) " << outputChannels
                                                  << L"(out); samplerate: " << sampleRate);

    // Without a record for what it obtained, SDL plays exactly the desired spec, converting to
    // and from the driver's own format, and fills in the buffer size. Given such a record, it
    // would hand over the driver's format instead: WASAPI on Windows mixes in 32-bit floats,
    // which the conversion here cannot read, so the game would have no sound there.
    if (SDL_OpenAudio(spec.get(), nullptr) == -1) {
        std::wstring error;
        UTF8File::charToWstring(SDL_GetError(), error);
        LOG(L"SDL2.0AudioDevice: Could not open audio device:" << error);
        return false;
    }

    inputChannels = spec->channels;
    outputChannels = spec->channels;
    sampleRate = spec->freq;
    LOG(L"SDL2.0AudioDevice: Obtained audioSpec different to requested.");

    // More than one buffer needs (channels × bytes rather than bytes ÷ 2), as the callback
    // converts at most one buffer of 16-bit samples.
    scratchLength = static_cast<size_t>(spec->channels) * spec->size;
    scratch = std::make_unique<float[]>(scratchLength);
    openDevice = this;

    SDL_PauseAudio(0);
    running = true;
    return true;
}

void SDL2_0AudioDevice::stop() {
    if (running) {
        closeAndRelease();
    }
}

void SDL2_0AudioDevice::sdlCallback(void* userData, Uint8* stream, int length) {
    auto* device = static_cast<SDL2_0AudioDevice*>(userData);
    const int channels = device->getOutputChannels();
    float* buffer = scratch.get();
    if (device->callback == nullptr || buffer == nullptr || channels <= 0 || length <= 0) {
        std::memset(stream, 0, length > 0 ? static_cast<size_t>(length) : 0);
        return;
    }
    int frames = (length / 2) / channels;
    frames = std::min(frames, static_cast<int>(scratchLength / static_cast<size_t>(channels)));
    const int count = frames * channels;

    for (int i = 0; i < count; ++i) {
        const auto bits = static_cast<Uint16>(stream[2 * i] | (stream[2 * i + 1] << 8));
        buffer[i] = PcmSample::toFloat(static_cast<Sint16>(bits));
    }

    device->callback->fillBuffers(buffer, buffer, frames);

    for (int i = 0; i < count; ++i) {
        const auto bits = static_cast<Uint16>(PcmSample::fromFloat(buffer[i]));
        stream[2 * i] = static_cast<Uint8>(bits & 0xFF);
        stream[2 * i + 1] = static_cast<Uint8>(bits >> 8);
    }
}
