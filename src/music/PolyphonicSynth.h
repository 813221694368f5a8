#pragma once

#include <array>

#include "src/music/SimpleSynth.h"

// 64 identical voices played as one instrument: a new note takes the lowest idle voice (a
// note arriving while all 64 sound is dropped; there is no voice stealing), and a parameter
// set applies to every voice at once. The voices are held by value, so a group is one block
// of memory. Not locked: its owner calls `noteOn` and `process` from one thread.
class PolyphonicSynth {
public:
    static constexpr int kNumVoices = 64;

    void noteOn(float frequency, int delay, float velocity, float pan);
    // `values` holds one value per parameter slot, in SynthParameter order, stored
    // unchanged. A count other than the voices' parameter count changes nothing and prints a
    // message on standard output.
    void setParameters(int count, const float* values);
    // Adds every sounding voice into the interleaved stereo `output`; the caller clears it.
    void process(float* output, int frames);
    // The sounding voices in index order (listed in `sounding`) with the buffer they add into,
    // for rendering several groups side by side (SimpleSynth::renderGroups).
    SimpleSynth::VoiceGroup soundingVoices(std::array<SimpleSynth*, kNumVoices>& sounding, float* output);

    [[nodiscard]] const SimpleSynth& getVoice(int index) const { return voices[static_cast<size_t>(index)]; }
    [[nodiscard]] int getActiveVoiceCount() const;

private:
    std::array<SimpleSynth, kNumVoices> voices;
};
