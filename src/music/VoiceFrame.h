#pragma once

// One frame of SimpleSynth's signal path, composed once for both of its renderers: the scalar
// one (one voice, the units' scalar steps, `Float` = float) and the lane renderer (VoiceLanes:
// a voice in each lane, the units' twins, `Float` a vector). Conditions on Float select lane by
// lane.
namespace voice {

// The cutoff runs from 50 Hz (filterCutoff 0) to 11025 Hz (filterCutoff 1 with the envelope
// fully open).
constexpr float kCutoffOffsetHz = 50.0f;
constexpr float kCutoffTopHz = 11025.0f;
constexpr float kCutoffSpanHz = kCutoffTopHz - kCutoffOffsetHz;
// Output gain at level 1.
constexpr float kLevelScale = 0.125f;
// The second sawtooth's frequency as a share of the note's.
constexpr float kDetuneFactor = 0.999f;

// `setup` holds the note's values (scalars or lanes): amplitude and filterEnvelope (envelopes),
// filterEnvAmount, waveAmount, anyDetuned (a plain bool: some voice mixes the second sawtooth),
// detunedSawAmount, cutoffBase, cutoffRange, resonance, drive, gain (0.125 × level × velocity)
// and pan.
template <typename Setup, typename Oscillator, typename Filter, typename Float>
[[gnu::always_inline]] inline void frame(const Setup& setup, Oscillator& oscillator, Oscillator& detuned,
                                         Filter& filter, const Float& time, Float& left, Float& right) {
    const Float amplitude = setup.amplitude.at(time);
    const Float filterEnvelope = setup.filterEnvelope.at(time) * setup.filterEnvAmount;

    Float sound = oscillator.blend(setup.waveAmount);
    if (setup.anyDetuned) {
        const Float withDetuned = sound + setup.detunedSawAmount * detuned.saw();
        sound = setup.detunedSawAmount > 0.0f ? withDetuned : sound;
    }
    oscillator.advance();
    detuned.advance();

    // The envelope opens the cutoff towards its top or closes it towards 0.
    const Float cutoff =
        setup.cutoffBase + filterEnvelope * (filterEnvelope < 0.0f ? setup.cutoffBase : setup.cutoffRange);
    filter.setCutoffAndResonance(cutoff + kCutoffOffsetHz, setup.resonance);
    const Float driven = setup.drive.process(filter.process(sound));

    const Float sample = driven * (amplitude * setup.gain);
    left = (1.0f - setup.pan) * sample;
    right = setup.pan * sample;
}

}  // namespace voice
