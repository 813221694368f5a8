#pragma once

#include <algorithm>
#include <cmath>

#include "src/music/FourLanes.h"
#include "src/music/SampleRate.h"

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
    static constexpr double kSampleRate = kSynthSampleRate;
    static constexpr double kMinimumCutoff = 50.0;

    // The filter's whole state, on one filter (double) or four in lanes (lanes::Double4), with
    // the arithmetic both steps share.
    template <typename Double>
    struct State {
        Double cutoff{};
        Double resonance{};
        Double y1{}, y2{}, y3{}, y4{};
        Double oldx{}, oldy1{}, oldy2{}, oldy3{};
        // Derived: last input after feedback, feedback gain, pole coefficients.
        Double x{}, r{}, p{}, k{};

        // Calls `visit(field, otherField)` for every field of this state and `other`.
        template <typename Other, typename Visit>
        void visitWith(Other& other, Visit visit) {
            visit(cutoff, other.cutoff);
            visit(resonance, other.resonance);
            visit(y1, other.y1);
            visit(y2, other.y2);
            visit(y3, other.y3);
            visit(y4, other.y4);
            visit(oldx, other.oldx);
            visit(oldy1, other.oldy1);
            visit(oldy2, other.oldy2);
            visit(oldy3, other.oldy3);
            visit(x, other.x);
            visit(r, other.r);
            visit(p, other.p);
            visit(k, other.k);
        }
        // Pole and feedback coefficients for `cutoff` and `resonance`.
        [[gnu::always_inline]] void updateCoefficients() {
            const Double f = 2.0 * cutoff * (1.0 / kSampleRate);
            p = f * (1.8 - 0.8 * f);
            k = 2.0 * p - 1.0;
            const Double t = (1.0 - p) * 1.386249;
            // Padé approximation of resonance × e^t.
            const Double t2 = t * t;
            r = resonance * (t2 + 12.0 + 6.0 * t) / (t2 + 12.0 - 6.0 * t);
        }
        [[gnu::always_inline]] void feedBack(const Double& input) { x = input - r * y4; }
        [[gnu::always_inline]] void runPoles() {
            y1 = x * p + oldx * p - k * y1;
            y2 = y1 * p + oldy1 * p - k * y2;
            y3 = y2 * p + oldy2 * p - k * y3;
            y4 = y3 * p + oldy3 * p - k * y4;
        }
        // Cubic soft clipper: y − y³/6.
        [[gnu::always_inline]] void clipOutput() { y4 = y4 - y4 * y4 * y4 * 0.16666666666666666; }
        [[gnu::always_inline]] void shift() {
            oldx = x;
            oldy1 = y1;
            oldy2 = y2;
            oldy3 = y3;
        }
    };

    LadderFilter();

    // Cutoff in Hz (raised to at least 50), resonance 0…1. Cheap enough to call every frame,
    // which the voice does because its cutoff follows an envelope.
    inline void setCutoffAndResonance(double newCutoff, double newResonance);

    // Filters one sample. Non-finite values inside the filter reset its state to zero and
    // the filter carries on.
    inline float process(float input);

    [[nodiscard]] double getCutoff() const { return state.cutoff; }
    [[nodiscard]] double getResonance() const { return state.resonance; }

    [[nodiscard]] const State<double>& getState() const { return state; }
    void setState(const State<double>& newState) { state = newState; }

private:
    inline void resetState();

    State<double> state;
};

inline void LadderFilter::setCutoffAndResonance(double newCutoff, double newResonance) {
    state.cutoff = std::max(newCutoff, kMinimumCutoff);
    state.resonance = newResonance;
    state.updateCoefficients();
}

inline void LadderFilter::resetState() {
    state.y1 = state.y2 = state.y3 = state.y4 = 0.0;
    state.oldx = state.oldy1 = state.oldy2 = state.oldy3 = 0.0;
}

inline float LadderFilter::process(float input) {
    state.feedBack(static_cast<double>(input));
    if (state.x == -INFINITY) {
        resetState();
    }
    state.runPoles();
    if (std::isnan(state.y4)) {
        resetState();
    }
    state.clipOutput();
    if (std::isinf(state.y4)) {
        resetState();
    }
    state.shift();
    return static_cast<float>(state.y4);
}

#ifdef LUNNET_FOUR_LANES

// Four LadderFilters in lanes: the shared arithmetic on four states at once, each reset
// applied to the lanes that need it.
class LadderFilter4 {
public:
    using Float4 = lanes::Float4;
    using Double4 = lanes::Double4;
    using Long4 = lanes::Long4;

    void load(int lane, const LadderFilter& one) {
        LadderFilter::State<double> from = one.getState();
        state.visitWith(from, [lane](Double4& field, double value) { field[lane] = value; });
    }
    void store(int lane, LadderFilter& one) {
        LadderFilter::State<double> to = one.getState();
        state.visitWith(to, [lane](Double4& field, double& value) { value = field[lane]; });
        one.setState(to);
    }

    [[gnu::always_inline]] void setCutoffAndResonance(Float4 newCutoff, const Double4& newResonance) {
        const Double4 wide = __builtin_convertvector(newCutoff, Double4);
        const Double4 floor = Double4{} + LadderFilter::kMinimumCutoff;
        // std::max's choice: the floor only where the cutoff is below it.
        state.cutoff = wide < floor ? floor : wide;
        state.resonance = newResonance;
        state.updateCoefficients();
    }

    [[gnu::always_inline]] Float4 process(Float4 input) {
        state.feedBack(__builtin_convertvector(input, Double4));
        resetWhere(state.x == -INFINITY);
        state.runPoles();
        resetWhere(state.y4 != state.y4);
        state.clipOutput();
        resetWhere((state.y4 == INFINITY) | (state.y4 == -INFINITY));
        state.shift();
        return __builtin_convertvector(state.y4, Float4);
    }

private:
    [[gnu::always_inline]] void resetWhere(const Long4& mask) {
        const Double4 zero = {};
        state.y1 = mask ? zero : state.y1;
        state.y2 = mask ? zero : state.y2;
        state.y3 = mask ? zero : state.y3;
        state.y4 = mask ? zero : state.y4;
        state.oldx = mask ? zero : state.oldx;
        state.oldy1 = mask ? zero : state.oldy1;
        state.oldy2 = mask ? zero : state.oldy2;
        state.oldy3 = mask ? zero : state.oldy3;
    }

    LadderFilter::State<Double4> state;
};

#endif
