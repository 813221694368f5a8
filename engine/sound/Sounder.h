#pragma once

#include <memory>

class SoundFileLoader;

// Produces the program's sound. The audio device's thread calls `process` through the
// application for every buffer; game states trigger sounds through the concrete sounder's own
// operations on the main thread.
class Sounder {
public:
    virtual ~Sounder() = default;

    // Audio thread. Writes frames × 2 interleaved stereo samples into `output`; must not assume
    // the buffer is zeroed and must not block.
    virtual void process(const float* input, float* output, int frames) = 0;
    // Main thread, from the loading screen, once for every loaded sound file.
    virtual void addSoundFile(std::shared_ptr<SoundFileLoader> soundFile) = 0;

    // Set by the application from the audio device.
    int inputChannels = 0;
    int outputChannels = 2;
    double sampleRate = 44100.0;
};
