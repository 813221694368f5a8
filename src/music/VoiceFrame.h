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
// and pan. A frame is three steps: the source (oscillators read, then stepped), the cutoff
// (from the filter envelope), and after the filter the output (drive, envelope, pan).

template <typename Setup, typename Oscillator, typename Float = decltype(Setup::waveAmount)>
[[gnu::always_inline]] inline Float source(const Setup& setup, Oscillator& oscillator, Oscillator& detuned) {
    Float sound = oscillator.blend(setup.waveAmount);
    if (setup.anyDetuned) {
        const Float withDetuned = sound + setup.detunedSawAmount * detuned.saw();
        sound = setup.detunedSawAmount > 0.0f ? withDetuned : sound;
    }
    return sound;
}

// The cutoff in Hz at `time`: the envelope opens it towards its top or closes it towards 0.
template <typename Setup, typename Float>
[[gnu::always_inline]] inline Float cutoff(const Setup& setup, const Float& time) {
    const Float filterEnvelope = setup.filterEnvelope.at(time) * setup.filterEnvAmount;
    return setup.cutoffBase +
           filterEnvelope * (filterEnvelope < 0.0f ? setup.cutoffBase : setup.cutoffRange) + kCutoffOffsetHz;
}

template <typename Setup, typename Float>
[[gnu::always_inline]] inline void output(const Setup& setup, const Float& filtered, const Float& amplitude,
                                          Float& left, Float& right) {
    const Float sample = setup.drive.process(filtered) * (amplitude * setup.gain);
    left = (1.0f - setup.pan) * sample;
    right = setup.pan * sample;
}

template <typename Setup, typename Oscillator, typename Filter, typename Float>
[[gnu::always_inline]] inline void frame(const Setup& setup, Oscillator& oscillator, Oscillator& detuned,
                                         Filter& filter, const Float& time, Float& left, Float& right) {
    const Float amplitude = setup.amplitude.at(time);
    const Float sound = source(setup, oscillator, detuned);
    oscillator.advance();
    detuned.advance();
    filter.setCutoffAndResonance(cutoff(setup, time), setup.resonance);
    output(setup, filter.process(sound), amplitude, left, right);
}

}  // namespace voice
