#pragma once

#include <string>

// One synthesiser voice: plays one note at a time for a duration set by its parameters
// (there is no note-off) and falls silent by itself. Parameters are addressed by narrow
// names or by index, so a whole parameter set can be applied as an array of floats.
//
// `process` runs on the audio thread; `noteOn` and `setParameter` must not run at the same
// time as it (the owner hands note starts over to the audio thread).
class MonophonicSynth {
public:
    virtual ~MonophonicSynth() = default;

    // Adds `frames` frames into the interleaved stereo `output`; nothing when idle.
    virtual void process(float* output, int frames) = 0;
    // Frequency in Hz, delay in frames, velocity as a gain, pan 0 (left) … 1 (right).
    virtual void noteOn(float frequency, int delay, float velocity, float pan) = 0;
    // Exact, case-sensitive name; unknown names are ignored. `raw` false maps a normalised
    // control position to the parameter's range first.
    virtual void setParameter(const std::string& name, float value, bool raw) = 0;
    virtual int getNumParameters() const = 0;
    virtual float getParameter(int index) const = 0;
    virtual std::string getParameterName(int index) const = 0;

    // True while a note sounds (or waits for its delay). Containers read it to find idle
    // voices and to skip idle ones when rendering.
    bool active = false;
};
