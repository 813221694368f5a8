/*
 * Plays sound through PortAudio: it resolves an API name to a host API, lists that API's devices,
 * and opens a float stream whose buffers go to the application's callback. The setters only store
 * settings, apart from setApi, which also queries PortAudio and rebuilds the device lists. The
 * start method reads those settings, finds the devices and copies what the audio thread needs into
 * streamTarget before opening the stream. From then on streamCallback works from that copy alone,
 * until stop closes the stream.
 */
#include "engine/sound/PortAudioDevice.h"

#include <portaudio.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"

namespace {

// One accepted spelling of an API name. A short and a long spelling share the same type and stored
// name, so apiName comes out the same whichever was given: "WDM" is kept as "Windows WDM-KS".
struct ApiNameEntry {
    const wchar_t* accepted;
    PaHostApiTypeId type;
    const wchar_t* stored;
};

// First match wins; the comparison is exact.
constexpr ApiNameEntry kApiNameTable[] = {
    {L"DirectSound", paDirectSound, L"Windows DirectSound"},
    {L"Windows DirectSound", paDirectSound, L"Windows DirectSound"},
    {L"ASIO", paASIO, L"ASIO"},
    {L"MME", paMME, L"MME"},
    {L"WDM", paWDMKS, L"Windows WDM-KS"},
    {L"Windows WDM-KS", paWDMKS, L"Windows WDM-KS"},
    {L"WASAPI", paWASAPI, L"Windows WASAPI"},
    {L"Windows WASAPI", paWASAPI, L"Windows WASAPI"},
    {L"ALSA", paALSA, L"ALSA"},
    {L"JACK", paJACK, L"JACK Audio Connection Kit"},
    {L"JACK Audio Connection Kit", paJACK, L"JACK Audio Connection Kit"},
    {L"OSS", paOSS, L"OSS"},
    {L"CoreAudio", paCoreAudio, L"Core Audio"},
    {L"Core Audio", paCoreAudio, L"Core Audio"},
};

// The platform's own API: what a fresh device uses and what an unknown name selects.
#if defined(_WIN32)
constexpr PaHostApiTypeId kNativeApiType = paDirectSound;
constexpr const wchar_t* kNativeApiName = L"Windows DirectSound";
#elif defined(__APPLE__)
constexpr PaHostApiTypeId kNativeApiType = paCoreAudio;
constexpr const wchar_t* kNativeApiName = L"Core Audio";
#else
constexpr PaHostApiTypeId kNativeApiType = paALSA;
constexpr const wchar_t* kNativeApiName = L"ALSA";
#endif

// Gives nullptr for a type without a text of its own; start then logs the numeric type instead.
const wchar_t* usingApiMessage(int type) {
    switch (type) {
        case paDirectSound:
            return L"PortAudioDevice: Using DirectSound API.";
        case paMME:
            return L"PortAudioDevice: Using MME API.";
        case paASIO:
            return L"PortAudioDevice: Using ASIO API.";
        case paCoreAudio:
            return L"PortAudioDevice: Using CoreAudio API.";
        case paOSS:
            return L"PortAudioDevice: Using OSS API.";
        case paALSA:
            return L"PortAudioDevice: Using ALSA API.";
        case paWDMKS:
            return L"PortAudioDevice: Using WDM API.";
        case paJACK:
            return L"PortAudioDevice: Using JACK API.";
        case paWASAPI:
            return L"PortAudioDevice: Using WASAPI API.";
        default:
            return nullptr;
    }
}

// A null text becomes an empty string, so names from PortAudio can be passed in unchecked.
std::wstring toWide(const char* text) {
    std::wstring wide;
    UTF8File::charToWstring(text != nullptr ? text : "", wide);
    return wide;
}

}  // namespace

// The flag must be set before setApi runs at the end, because setApi looks up the host API only on
// an initialised device. Only APIs with at least one device are listed by name. After a failed
// initialisation setApi still runs, so the type and name hold the platform's defaults while the
// lists stay empty.
PortAudioDevice::PortAudioDevice() {
    if (Pa_Initialize() != paNoError) {
        LOG(L"PortAudioDevice Error: Could not initialise.");
    } else {
        initialised = true;
        const PaHostApiIndex count = Pa_GetHostApiCount();
        for (PaHostApiIndex index = 0; index < count; ++index) {
            const PaHostApiInfo* info = Pa_GetHostApiInfo(index);
            if (info != nullptr && info->deviceCount > 0) {
                apiNames.push_back(toWide(info->name));
            }
        }
    }
    setApi(kNativeApiName);
}

// The stream has to be closed before PortAudio is released. Pa_Terminate is called only to match a
// Pa_Initialize that succeeded, since another device may still be relying on the library.
PortAudioDevice::~PortAudioDevice() {
    stop();
    if (initialised) {
        Pa_Terminate();
    }
}

// A running stream keeps the counts it was opened with; the new ones apply at the next start,
// though the getters report them at once. A count of 0 or less leaves that direction out of the
// stream.
void PortAudioDevice::setChannels(int newInputChannels, int newOutputChannels) {
    inputChannels = newInputChannels;
    outputChannels = newOutputChannels;
}

void PortAudioDevice::setDevices(const std::wstring& inputDevice, const std::wstring& outputDevice) {
    inputDeviceName = inputDevice;
    outputDeviceName = outputDevice;
}

// The native API is filled in first, so a name that matches no table entry simply keeps it. The
// type and name change even when PortAudio lacks the API; a later start then fails instead of
// quietly using the previous one.
void PortAudioDevice::setApi(const std::wstring& name) {
    hostApiType = kNativeApiType;
    apiName = kNativeApiName;
    for (const ApiNameEntry& entry : kApiNameTable) {
        if (name == entry.accepted) {
            hostApiType = entry.type;
            apiName = entry.stored;
            break;
        }
    }
    LOG(L"PortAudioDevice: API set to " << apiName);

    // A device without its own PortAudio initialisation has no APIs, even while another
    // device keeps the library running.
    const PaHostApiIndex index =
        initialised ? Pa_HostApiTypeIdToHostApiIndex(static_cast<PaHostApiTypeId>(hostApiType))
                    : paNotInitialized;
    // PortAudio reports its errors as negative indexes, so this one test covers both a missing API
    // and a device that is not initialised.
    const PaHostApiInfo* info = index >= 0 ? Pa_GetHostApiInfo(index) : nullptr;
    if (info == nullptr) {
        LOG(L"PortAudioDevice: Unable to set\tAPI to " << apiName);
        if (hostApiType == paASIO) {
            // Asked for by name, so the player learns why there is no sound.
            LOG(L"PortAudioDevice: ASIO is not part of this build (its SDK is not free software).");
        }
        return;
    }

    // The names and channel counts are parallel lists: entry i of one belongs to entry i of the
    // other, so they are cleared and filled together.
    inputDeviceNames.clear();
    outputDeviceNames.clear();
    inputDeviceChannels.clear();
    outputDeviceChannels.clear();
    LOG(L"PortAudioDevice: Devices for " << apiName << L" API follow");
    for (int i = 0; i < info->deviceCount; ++i) {
        // The loop counts devices within this API, while Pa_GetDeviceInfo takes an index over all
        // APIs, hence the conversion.
        const PaDeviceIndex device = Pa_HostApiDeviceIndexToDeviceIndex(index, i);
        const PaDeviceInfo* details = Pa_GetDeviceInfo(device);
        if (details == nullptr) {
            continue;
        }
        const std::wstring deviceName = toWide(details->name);
        // A device that can both record and play goes into both lists, so its position may differ
        // between them.
        if (details->maxInputChannels > 0) {
            inputDeviceNames.push_back(deviceName);
            inputDeviceChannels.push_back(details->maxInputChannels);
            LOG(L"\tInput: " << deviceName << L":channels=" << details->maxInputChannels << L":id="
                             << device);
        }
        if (details->maxOutputChannels > 0) {
            outputDeviceNames.push_back(deviceName);
            outputDeviceChannels.push_back(details->maxOutputChannels);
            LOG(L"\tOutput: " << deviceName << L":channels=" << details->maxOutputChannels << L":id="
                              << device);
        }
    }
}

// Compares in UTF-8, the encoding of PortAudio's own names, and returns the first match when
// several devices share a name. The result is paNoDevice when the API is unknown or has no default
// for that direction.
int PortAudioDevice::findDevice(int hostApiIndex, const std::wstring& name, bool input) const {
    const PaHostApiInfo* info = Pa_GetHostApiInfo(hostApiIndex);
    if (info == nullptr) {
        return paNoDevice;
    }
    const PaDeviceIndex defaultDevice = input ? info->defaultInputDevice : info->defaultOutputDevice;
    if (name == L"Default") {
        return defaultDevice;
    }
    std::string utf8Name;
    UTF8File::wstringToChar(name, utf8Name);
    for (int i = 0; i < info->deviceCount; ++i) {
        const PaDeviceIndex device = Pa_HostApiDeviceIndexToDeviceIndex(hostApiIndex, i);
        const PaDeviceInfo* details = Pa_GetDeviceInfo(device);
        if (details != nullptr && details->name != nullptr && utf8Name == details->name) {
            return device;
        }
    }
    return defaultDevice;
}

// Refuses to run while a stream is open, so the stream handle is not overwritten. The handle and
// the streaming flag are set only once the stream is running, so after a failure start can be
// called again.
bool PortAudioDevice::start() {
    if (!initialised || streaming) {
        return false;
    }
    const PaHostApiIndex hostApiIndex =
        Pa_HostApiTypeIdToHostApiIndex(static_cast<PaHostApiTypeId>(hostApiType));
    if (hostApiIndex < 0) {
        // Already logged by setApi ("Unable to set API").
        return false;
    }

    if (const wchar_t* message = usingApiMessage(hostApiType)) {
        LOG(message);
    } else {
        LOG(L"PortAudioDevice: Using unknown API. Type ID = " << hostApiType);
    }

    PaStreamParameters inputParameters{};
    inputParameters.device = findDevice(hostApiIndex, inputDeviceName, true);
    inputParameters.channelCount = inputChannels;
    inputParameters.sampleFormat = paFloat32;
    const PaDeviceInfo* inputDetails = Pa_GetDeviceInfo(inputParameters.device);
    // There are no details for paNoDevice, so the latency falls back to 0.
    inputParameters.suggestedLatency = inputDetails != nullptr ? inputDetails->defaultLowInputLatency : 0.0;
    inputParameters.hostApiSpecificStreamInfo = nullptr;
    LOG(L"PortAudioDevice: Input device index = " << inputParameters.device);

    PaStreamParameters outputParameters{};
    outputParameters.device = findDevice(hostApiIndex, outputDeviceName, false);
    outputParameters.channelCount = outputChannels;
    outputParameters.sampleFormat = paFloat32;
    const PaDeviceInfo* outputDetails = Pa_GetDeviceInfo(outputParameters.device);
    outputParameters.suggestedLatency =
        outputDetails != nullptr ? outputDetails->defaultLowOutputLatency : 0.0;
    outputParameters.hostApiSpecificStreamInfo = nullptr;
    LOG(L"PortAudioDevice: Output device index = " << outputParameters.device);

    // Only a refused sample rate triggers the fallback; any other error is left for Pa_OpenStream
    // to report. The new rate is stored in the member, so getSampleRate returns it and later
    // starts begin with it.
    if (Pa_IsFormatSupported(nullptr, &outputParameters, sampleRate) == paInvalidSampleRate) {
        LOG(L"44100Hz samplerate not supported, using 48000Hz.");
        sampleRate = 48000.0;
        if (Pa_IsFormatSupported(nullptr, &outputParameters, sampleRate) == paInvalidSampleRate) {
            LOG(L"48000Hz not supported either?");
        }
    }

    // Filled before the stream opens because the audio thread may read it as soon as the stream
    // starts. PortAudio keeps its address, so this object must outlive the stream. The count is
    // kept at 0 or more, since a negative one would turn into a huge unsigned length in
    // streamCallback.
    streamTarget.callback = callback;
    streamTarget.outputChannels = std::max(outputChannels, 0);
    PaStream* newStream = nullptr;
    // A null parameter block tells PortAudio that the direction is unused. With the buffer size
    // left unspecified, the number of frames may differ from one callback to the next.
    const PaError openError = Pa_OpenStream(&newStream, inputChannels > 0 ? &inputParameters : nullptr,
                                            outputChannels > 0 ? &outputParameters : nullptr, sampleRate,
                                            paFramesPerBufferUnspecified, paNoFlag,
                                            &PortAudioDevice::streamCallback, &streamTarget);
    if (openError != paNoError) {
        LOG(L"PortAudioDevice Error: Could not open stream.");
        LOG(toWide(Pa_GetErrorText(openError)));
        return false;
    }

    if (Pa_StartStream(newStream) != paNoError) {
        LOG(L"PortAudioDevice Error: Could not start stream.");
        // The handle is still only local, so stop could not close this stream later.
        Pa_CloseStream(newStream);
        return false;
    }

    LOG(L"PortAudioDevice: Stream started successfully");
    stream = newStream;
    streaming = true;
    return true;
}

// Pa_StopStream returns only after pending buffers have played, so the callback is no longer
// called once stop returns. The streaming check makes a second call, or the one from the
// destructor, do nothing.
void PortAudioDevice::stop() {
    if (initialised && streaming) {
        Pa_StopStream(stream);
        Pa_CloseStream(stream);
        stream = nullptr;
        streaming = false;
    }
}

// The index is a position in getInputDeviceNames, not a PortAudio device index.
int PortAudioDevice::getInputDeviceChannels(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= inputDeviceChannels.size()) {
        LOG(L"PortAudioDevice: No input device at index " << index);
        return 0;
    }
    return inputDeviceChannels[static_cast<std::size_t>(index)];
}

int PortAudioDevice::getOutputDeviceChannels(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= outputDeviceChannels.size()) {
        LOG(L"PortAudioDevice: No output device at index " << index);
        return 0;
    }
    return outputDeviceChannels[static_cast<std::size_t>(index)];
}

int PortAudioDevice::streamCallback(const void* input, void* output, unsigned long frames,
                                    const PaStreamCallbackTimeInfo* /*timeInfo*/,
                                    unsigned long /*statusFlags*/, void* userData) {
    const auto* target = static_cast<const StreamTarget*>(userData);
    auto* samples = static_cast<float*>(output);
    // Every channel the stream has; the application may write fewer.
    if (samples != nullptr) {
        // The samples are interleaved, so 512 frames of 2 channels clear 1024 floats. Clearing
        // first means that whatever the application leaves unwritten plays as silence.
        std::fill_n(samples, frames * static_cast<unsigned long>(target->outputChannels), 0.0f);
    }
    if (target->callback != nullptr) {
        // Either pointer can be null: input for a stream that only plays, samples for one that
        // only records.
        target->callback->fillBuffers(static_cast<const float*>(input), samples, static_cast<int>(frames));
    }
    // Keeps the stream running; it ends through stop, not from the audio thread.
    return paContinue;
}
