#pragma once

#include <cmath>
#include <type_traits>

#include "src/music/Lanes.h"
#include "src/music/SampleRate.h"

// Four-pole resonant low-pass: four one-pole sections in cascade with inverted feedback
// from the last pole and a cubic soft clipper on its output. This is the Moog VCF
// approximation after T. Stilson and J. O. Smith, "Analyzing the Moog VCF with
// Considerations for Digital Implementation" (ICMC 1996), in the compact form that
// circulates among DSP programmers (each pole: y = x·p + oldx·p − k·y, feedback gain from a
// Padé approximation of the resonance curve).
//
// All state and arithmetic are double precision; only the returned sample is rounded to
// single precision. (In single precision a resonant, strongly driven filter drifts from the
// double one by 1e-3 within a second: the clipper's feedback magnifies each rounding. Gentler
// voices may run it in single precision on lanes: VoiceLanes::singlePrecision.) Each
// pole is written as p·x + (p·oldx − k·y), so only one multiply-add per pole waits on the
// previous pole. The filter runs at a fixed 44100 Hz whatever the device's rate.
// Not locked: it belongs to one voice and is used by that voice's renderer.
class LadderFilter {
public:
    static constexpr double kSampleRate = kSynthSampleRate;
    static constexpr double kMinimumCutoff = 50.0;

    // The filter's whole state, on one filter (double) or on lanes (LadderFilterLanes), with the
    // arithmetic both steps share.
    template <typename Double>
    struct State {
        Double cutoff{};
        Double resonance{};
        Double y1{}, y2{}, y3{}, y4{};
        Double oldx{}, oldy1{}, oldy2{}, oldy3{};
        // Derived: last input after feedback, feedback gain, pole coefficients.
        Double x{}, r{}, p{}, k{};

        // A constant in the state's precision (the same value as written for doubles).
        using C = lanes::Scalar<Double>;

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
        // Pole and feedback coefficients for `cutoff` and `resonance`; one division.
        [[gnu::always_inline]] void updateCoefficients() {
            const Double f = cutoff * C(2.0 / kSampleRate);
            p = f * (C(1.8) - C(0.8) * f);
            k = C(2.0) * p - C(1.0);
            const Double t = (C(1.0) - p) * C(1.386249);
            // Padé approximation of resonance × e^t.
            const Double t2 = t * t;
            r = resonance * (t2 + C(12.0) + C(6.0) * t) / (t2 + C(12.0) - C(6.0) * t);
        }
        [[gnu::always_inline]] void feedBack(const Double& input) { x = input - r * y4; }
        [[gnu::always_inline]] void runPoles() {
            y1 = p * x + (p * oldx - k * y1);
            y2 = p * y1 + (p * oldy1 - k * y2);
            y3 = p * y2 + (p * oldy2 - k * y3);
            y4 = p * y3 + (p * oldy3 - k * y4);
        }
        // Cubic soft clipper: y − y³/6.
        [[gnu::always_inline]] void clipOutput() { y4 = y4 - (y4 * C(0.16666666666666666)) * (y4 * y4); }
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
    // The same step on a state held elsewhere, with its coefficients already set. `Layout`
    // only keeps the instances of differently built files apart (VoiceLanes).
    template <typename Layout = void>
    static float step(State<double>& state, float input);

    // A lone voice's filter over frames planned beforehand (below).
    struct Ahead;

    [[nodiscard]] double getCutoff() const { return state.cutoff; }
    [[nodiscard]] double getResonance() const { return state.resonance; }

    [[nodiscard]] const State<double>& getState() const { return state; }
    void setState(const State<double>& newState) { state = newState; }

private:
    State<double> state;
};

inline void LadderFilter::setCutoffAndResonance(double newCutoff, double newResonance) {
    state.cutoff = newCutoff < kMinimumCutoff ? kMinimumCutoff : newCutoff;
    state.resonance = newResonance;
    state.updateCoefficients();
}

inline float LadderFilter::process(float input) {
    return step(state, input);
}

template <typename Layout>
inline float LadderFilter::step(State<double>& state, float input) {
    const auto reset = [&state] {
        state.y1 = state.y2 = state.y3 = state.y4 = 0.0;
        state.oldx = state.oldy1 = state.oldy2 = state.oldy3 = 0.0;
    };
    state.feedBack(static_cast<double>(input));
    if (state.x == -INFINITY) {
        reset();
    }
    state.runPoles();
    if (std::isnan(state.y4)) {
        reset();
    }
    state.clipOutput();
    if (std::isinf(state.y4)) {
        reset();
    }
    state.shift();
    return static_cast<float>(state.y4);
}

// The filter of one voice over a run of frames whose coefficients and inputs are known before
// the run (VoiceLanes::renderFew with a single voice). Within a frame every value is affine in
// the last output u: X = s − r·u and Yn = Bn − cn·u, with slopes cn from the frame's
// coefficients alone and intercepts Bn from the frame before (its values weighted by powers of
// p). The feedback loop then waits per frame on one multiply-add and the clipper instead of the
// feedback, four poles and the clipper in turn: about half the latency for about twice the
// arithmetic, which a lone voice has room for. The sums are regrouped, so values differ from
// `step`'s in the last bits of double precision. A frame whose values are not all within ±1e30
// is run again through `step` from the state before it, so the resets happen exactly as there.
struct LadderFilter::Ahead {
    // The per-frame terms `run` reads: the input s; the slopes r, p·r, p²·r, p³·r and
    // p⁴·r + k; q = p·s and its multiples by p; powers of p; k; m = p·(1 − k) and its multiples.
    enum Term { S, R, PR, P2R, P3R, A4, Q, PQ, P2Q, P3Q, P, P2, P3, P4, K, M, PM, P2M, kTerms };

    // The terms of frames with input `s` and coefficients p, k, r (a frame or lanes of frames).
    template <typename Double>
    [[gnu::always_inline]] static void plan(const Double& s, const Double& p, const Double& k,
                                            const Double& r, Double (&out)[kTerms]) {
        const Double p2 = p * p;
        const Double p3 = p2 * p;
        const Double p4 = p2 * p2;
        const Double q = p * s;
        const Double m = p * (1.0 - k);
        out[S] = s;
        out[R] = r;
        out[PR] = p * r;
        out[P2R] = p2 * r;
        out[P3R] = p3 * r;
        out[A4] = p4 * r + k;
        out[Q] = q;
        out[PQ] = p * q;
        out[P2Q] = p2 * q;
        out[P3Q] = p3 * q;
        out[P] = p;
        out[P2] = p2;
        out[P3] = p3;
        out[P4] = p4;
        out[K] = k;
        out[M] = m;
        out[PM] = p * m;
        out[P2M] = p2 * m;
    }

    // Filters `frames` frames; term t of frame i is terms[t * stride + i]. The state's poles
    // come out as `step` leaves them; its coefficients are left to the caller.
    template <typename Layout = void>
    static void run(State<double>& state, const double* terms, int stride, float* out, int frames) {
        constexpr double kLimit = 1e30;
        double x = state.oldx;
        double y1 = state.oldy1;
        double y2 = state.oldy2;
        double y3 = state.oldy3;
        double u = state.y4;
        for (int i = 0; i < frames; ++i) {
            const auto term = [terms, stride, i](Term t) { return terms[t * stride + i]; };
            // Intercepts from the frame before; they wait on u only through its poles.
            const double b1 = term(Q) + term(P) * x - term(K) * y1;
            const double b2 = (term(PQ) + term(P2) * x) + (term(M) * y1 - term(K) * y2);
            const double b3 = (term(P2Q) + term(P3) * x + term(PM) * y1) + (term(M) * y2 - term(K) * y3);
            const double b4 = (term(P3Q) + term(P4) * x + term(P2M) * y1) + (term(PM) * y2 + term(M) * y3);
            const double nextX = term(S) - term(R) * u;
            const double next1 = b1 - term(PR) * u;
            const double next2 = b2 - term(P2R) * u;
            const double next3 = b3 - term(P3R) * u;
            const double next4 = b4 - term(A4) * u;
            // Anything not finite reaches the last pole within the frame.
            if (std::fabs(next4) < kLimit) [[likely]] {
                x = nextX;
                y1 = next1;
                y2 = next2;
                y3 = next3;
                u = next4 - (next4 * 0.16666666666666666) * (next4 * next4);
            } else {
                state.oldx = state.x = x;
                state.oldy1 = state.y1 = y1;
                state.oldy2 = state.y2 = y2;
                state.oldy3 = state.y3 = y3;
                state.y4 = u;
                state.p = term(P);
                state.k = term(K);
                state.r = term(R);
                step<Layout>(state, static_cast<float>(term(S)));
                x = state.x;
                y1 = state.y1;
                y2 = state.y2;
                y3 = state.y3;
                u = state.y4;
            }
            out[i] = static_cast<float>(u);
        }
        state.oldx = state.x = x;
        state.oldy1 = state.y1 = y1;
        state.oldy2 = state.y2 = y2;
        state.oldy3 = state.y3 = y3;
        state.y4 = u;
    }
};

// LadderFilters in the lanes of layout L (Lanes.h): the shared arithmetic on every lane in
// double precision (L::Double), or in single precision where L is lanes::SinglePrecision. The
// frame runs straight through; only if some lane met a value that is not finite (rare) is it
// run again from the poles before it with each reset in its place, as the scalar step does.
template <typename L>
class LadderFilterLanes {
public:
    using Float = typename L::Float;
    using Int = typename L::Int;
    using Double = typename L::Double;
    using Long = typename L::Long;
    using State = LadderFilter::State<Double>;
    using C = lanes::Scalar<Double>;

    void load(int lane, const LadderFilter::State<double>& from) {
        LadderFilter::State<double> one = from;
        state.visitWith(one, [lane](Double& field, double value) { field[lane] = value; });
    }
    void store(int lane, LadderFilter::State<double>& to) {
        state.visitWith(to, [lane](Double& field, double& value) { value = field[lane]; });
    }

    [[gnu::always_inline]] void setCutoffAndResonance(const Float& newCutoff, const Float& newResonance) {
        const Double wide = __builtin_convertvector(newCutoff, Double);
        const Double floor = Double{} + C(LadderFilter::kMinimumCutoff);
        // std::max's choice: the floor only where the cutoff is below it.
        if constexpr (std::is_same_v<C, float>) {
            state.cutoff = lanes::greater(floor, wide);
        } else {
            state.cutoff = wide < floor ? floor : wide;
        }
        state.resonance = __builtin_convertvector(newResonance, Double);
        state.updateCoefficients();
    }

    // The coefficients of every lane, as the last setCutoffAndResonance made them.
    [[nodiscard]] const Double& cutoffs() const { return state.cutoff; }
    [[nodiscard]] const Double& poles() const { return state.p; }
    [[nodiscard]] const Double& dampings() const { return state.k; }
    [[nodiscard]] const Double& feedbacks() const { return state.r; }

    [[gnu::always_inline]] Float process(const Float& input) {
        // Between frames y1…y3 equal oldy1…oldy3 (shift copies them, and every state comes
        // from a shift or is zero), so only y4 is kept for running the frame again.
        const Double y4 = state.y4;
        state.feedBack(__builtin_convertvector(input, Double));
        state.runPoles();
        state.clipOutput();
        // Every frame on which the step resets leaves an output that is not finite: an infinite
        // or undefined value after the feedback reaches the last pole (p times it is infinite,
        // or undefined where p is 0), and the clipper keeps what is not finite so. A finite
        // output in every lane (y · 0 is 0 only for finite y) means no lane needed a reset.
        const Long notFinite = state.y4 * C(0.0) != C(0.0);
        if (L::any(__builtin_convertvector(notFinite, Int))) {
            state.y1 = state.oldy1;
            state.y2 = state.oldy2;
            state.y3 = state.oldy3;
            state.y4 = y4;
            state.feedBack(__builtin_convertvector(input, Double));
            resetWhere(state.x == -INFINITY);
            state.runPoles();
            resetWhere(state.y4 != state.y4);
            state.clipOutput();
            resetWhere((state.y4 == INFINITY) | (state.y4 == -INFINITY));
        }
        state.shift();
        return __builtin_convertvector(state.y4, Float);
    }

private:
    [[gnu::always_inline]] void resetWhere(const Long& mask) {
        const Double zero = {};
        state.y1 = mask ? zero : state.y1;
        state.y2 = mask ? zero : state.y2;
        state.y3 = mask ? zero : state.y3;
        state.y4 = mask ? zero : state.y4;
        state.oldx = mask ? zero : state.oldx;
        state.oldy1 = mask ? zero : state.oldy1;
        state.oldy2 = mask ? zero : state.oldy2;
        state.oldy3 = mask ? zero : state.oldy3;
    }

    State state;
};

// LadderFilters in the lanes of a wide layout L, computed as two halves of layout H: for
// processors whose registers hold the wide layout's floats but only half as many doubles (AVX2
// with eight lanes). Each half runs LadderFilterLanes<H>; lane v is lane v % H::kCount of half
// v / H::kCount.
template <typename L, typename H>
class LadderFilterHalves {
public:
    using Float = typename L::Float;
    using HalfFloat = typename H::Float;
    static_assert(L::kCount == 2 * H::kCount);

    void load(int lane, const LadderFilter::State<double>& from) {
        halves[lane / H::kCount].load(lane % H::kCount, from);
    }
    void store(int lane, LadderFilter::State<double>& to) {
        halves[lane / H::kCount].store(lane % H::kCount, to);
    }

    [[gnu::always_inline]] void setCutoffAndResonance(const Float& newCutoff, const Float& newResonance) {
        HalfFloat cutoff[2];
        HalfFloat resonance[2];
        __builtin_memcpy(cutoff, &newCutoff, sizeof(Float));
        __builtin_memcpy(resonance, &newResonance, sizeof(Float));
        halves[0].setCutoffAndResonance(cutoff[0], resonance[0]);
        halves[1].setCutoffAndResonance(cutoff[1], resonance[1]);
    }

    [[gnu::always_inline]] Float process(const Float& input) {
        HalfFloat in[2];
        __builtin_memcpy(in, &input, sizeof(Float));
        const HalfFloat out[2] = {halves[0].process(in[0]), halves[1].process(in[1])};
        Float result;
        __builtin_memcpy(&result, out, sizeof(Float));
        return result;
    }

    [[nodiscard]] const LadderFilterLanes<H>& half(int h) const { return halves[h]; }

private:
    LadderFilterLanes<H> halves[2];
};
