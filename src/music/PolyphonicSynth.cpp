#include "src/music/PolyphonicSynth.h"

#include <iostream>
#include <string>

void PolyphonicSynth::noteOn(float frequency, int delay, float velocity, float pan) {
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
            voice.setParameter(name, values[i], true);
        }
    }
}

void PolyphonicSynth::process(float* output, int frames) {
    std::array<SimpleSynth*, kNumVoices> sounding;
    int count = 0;
    for (SimpleSynth& voice : voices) {
        if (voice.active) {
            sounding[static_cast<size_t>(count++)] = &voice;
        }
    }
    // The sounding voices in index order, rendered side by side in fours; the result is the
    // same as rendering them one after the other.
    int first = 0;
    for (; first + SimpleSynth::kMaxVoicesTogether <= count; first += SimpleSynth::kMaxVoicesTogether) {
        SimpleSynth::renderVoices<4>(&sounding[static_cast<size_t>(first)], output, frames);
    }
    switch (count - first) {
        case 3:
            SimpleSynth::renderVoices<3>(&sounding[static_cast<size_t>(first)], output, frames);
            break;
        case 2:
            SimpleSynth::renderVoices<2>(&sounding[static_cast<size_t>(first)], output, frames);
            break;
        case 1:
            SimpleSynth::renderVoices<1>(&sounding[static_cast<size_t>(first)], output, frames);
            break;
        default:
            break;
    }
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
