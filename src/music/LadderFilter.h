#pragma once

#include <algorithm>
#include <cmath>

// Four-pole resonant low-pass: four one-pole sections in cascade with inverted feedback
// from the last pole and a cubic soft clipper on its output. This is the Moog VCF
// approximation after T. Stilson and J. O. Smith, "Analyzing the Moog VCF with
// Considerations for Digital Implementation" (ICMC 1996), in the compact form that
// circulates among DSP programmers (each pole: y = x·p + oldx·p − k·y, feedback gain from a
// Padé approximation of the resonance curve).
//
// All state and arithmetic are double precision; only the returned sample is rounded to
// single precision. The filter runs at a fixed 44100 Hz whatever the device's rate.
// Not locked: it belongs to one voice and is used by that voice's renderer.
class LadderFilter {
public:
    LadderFilter();

    // Cutoff in Hz (raised to at least 50), resonance 0…1. Cheap enough to call every frame,
    // which the voice does because its cutoff follows an envelope.
    inline void setCutoffAndResonance(double newCutoff, double newResonance);

    // Filters one sample. Non-finite values inside the filter reset its state to zero and
    // the filter carries on.
    inline float process(float input);

    [[nodiscard]] double getCutoff() const { return cutoff; }
    [[nodiscard]] double getResonance() const { return resonance; }

    static constexpr double kSampleRate = 44100.0;

private:
    // The voice renders four filters side by side in vector lanes, on this very state.
    friend class SimpleSynth;

    inline void resetState();

    double cutoff = 440.0;
    double resonance = 0.9;
    double inverseSampleRate = 1.0 / kSampleRate;
    double y1 = 0.0;
    double y2 = 0.0;
    double y3 = 0.0;
    double y4 = 0.0;
    double oldx = 0.0;
    double oldy1 = 0.0;
    double oldy2 = 0.0;
    double oldy3 = 0.0;
    // Derived: last input after feedback, feedback gain, pole coefficients.
    double x = 0.0;
    double r = 0.0;
    double p = 0.0;
    double k = 0.0;
};

inline void LadderFilter::setCutoffAndResonance(double newCutoff, double newResonance) {
    cutoff = std::max(newCutoff, 50.0);
    resonance = newResonance;
    const double f = 2.0 * cutoff * inverseSampleRate;
    p = f * (1.8 - 0.8 * f);
    k = 2.0 * p - 1.0;
    const double t = (1.0 - p) * 1.386249;
    // Padé approximation of resonance × e^t.
    const double t2 = t * t;
    r = resonance * (t2 + 12.0 + 6.0 * t) / (t2 + 12.0 - 6.0 * t);
}

inline void LadderFilter::resetState() {
    y1 = y2 = y3 = y4 = 0.0;
    oldx = oldy1 = oldy2 = oldy3 = 0.0;
}

inline float LadderFilter::process(float input) {
    x = static_cast<double>(input) - r * y4;
    if (x == -INFINITY) {
        resetState();
    }
    y1 = x * p + oldx * p - k * y1;
    y2 = y1 * p + oldy1 * p - k * y2;
    y3 = y2 * p + oldy2 * p - k * y3;
    y4 = y3 * p + oldy3 * p - k * y4;
    if (std::isnan(y4)) {
        resetState();
    }
    // Cubic soft clipper: y − y³/6.
    y4 = y4 - y4 * y4 * y4 * 0.16666666666666666;
    if (std::isinf(y4)) {
        resetState();
    }
    oldx = x;
    oldy1 = y1;
    oldy2 = y2;
    oldy3 = y3;
    return static_cast<float>(y4);
}
