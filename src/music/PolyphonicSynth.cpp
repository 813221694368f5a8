/*
 * Spreads notes over a fixed set of voices and mixes those sounding into one buffer. The voices'
 * `active` flags tie it together: a note start takes the first voice without it, rendering gathers
 * those with it.
 */
#include "src/music/PolyphonicSynth.h"

#include <iostream>
#include <string>

void PolyphonicSynth::noteOn(float frequency, int delay, float velocity, float pan) {
    // When every voice is active the note is dropped; none is cut short.
    for (SimpleSynth& voice : voices) {
        if (!voice.active) {
            voice.noteOn(frequency, delay, velocity, pan);
            return;
        }
    }
}

void PolyphonicSynth::setParameters(int count, const float* values) {
    if (count != voices[0].getNumParameters()) {
        std::cout
            << "PolyphonicSynth: Number of parameters in file does not match synth's number of parameters."
            << std::endl;
        return;
    }
    if (values == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = voices[0].getParameterName(i);
        for (SimpleSynth& voice : voices) {
            // Raw: the values are already in each parameter's own range, not normalised positions.
            voice.setParameter(name, values[i], true);
        }
    }
}

void PolyphonicSynth::process(float* output, int frames) {
    std::array<SimpleSynth*, kNumVoices> sounding;
    const SimpleSynth::VoiceGroup group = soundingVoices(sounding, output);
    SimpleSynth::renderGroups(&group, 1, frames);
}

SimpleSynth::VoiceGroup PolyphonicSynth::soundingVoices(std::array<SimpleSynth*, kNumVoices>& sounding,
                                                        float* output) {
    int count = 0;
    for (SimpleSynth& voice : voices) {
        if (voice.active) {
            sounding[static_cast<size_t>(count++)] = &voice;
        }
    }
    // The group points into the caller's array, which must outlive it; entries from `count` on
    // stay unset.
    return {sounding.data(), count, output};
}

int PolyphonicSynth::getActiveVoiceCount() const {
    int count = 0;
    for (const SimpleSynth& voice : voices) {
        if (voice.active) {
            ++count;
        }
    }
    return count;
}
