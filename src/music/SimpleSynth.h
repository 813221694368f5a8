#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "src/music/LadderFilter.h"
#include "src/music/MonophonicSynth.h"

// The game's synthesiser voice: two band-limited wavetable oscillators (a sawtooth/square
// blend and an optional second sawtooth detuned to 0.999 × the frequency), a resonant ladder
// low-pass whose cutoff follows its own envelope, a tanh drive stage, an amplitude envelope,
// a level and a linear pan. Each note lasts 2 × noteLength seconds; the voice then goes idle.
//
// The oscillators read band-limited wavetables: each table is a truncated Fourier series of
// the ideal waveform (additive synthesis of its harmonics with 1/h amplitudes), and a note
// reads the table whose highest harmonic stays below the Nyquist frequency for its pitch,
// so higher notes use tables with fewer harmonics. All voices share one set of 14 tables.
//
// The voice works at a fixed 44100 Hz and, like the values it stores, in single precision;
// only the filter computes in double precision.
class SimpleSynth final : public MonophonicSynth {
public:
    static constexpr int kTableLength = 1024;
    static constexpr int kNumTables = 7;
    static constexpr int kNumParameters = 16;
    // "level" lies outside the parameter count: a parameter set never changes it.
    static constexpr int kLevelIndex = 16;

    // Band-limited sawtooth and square tables, table k holding fewer harmonics as k rises.
    struct WaveTables {
        WaveTables();
        std::array<std::array<float, kTableLength>, kNumTables> saw;
        std::array<std::array<float, kTableLength>, kNumTables> square;
    };
    // Built once, on first use (thread-safe); never written afterwards.
    static const WaveTables& sharedTables();
    // Which table a note of this frequency (after the octave) reads.
    static int tableIndexFor(float frequency);

    // Envelope shaping: x / (x + q × (x − 1)) for a ramp position x in 0…1.
    static constexpr float kSlowCurve = -9.0f;
    static constexpr float kFastCurve = -0.33333337f;
    static float curve(float x, float q) { return x / (x + q * (x - 1.0f)); }

    // Segment boundaries of one envelope for a note of `duration` seconds, with the
    // reciprocals the renderer multiplies by.
    struct EnvelopeSegments {
        float attack = 0.0f;
        float inverseAttack = 0.0f;
        float release = 0.0f;
        float inverseRelease = 0.0f;
        float releaseStart = 0.0f;
    };
    static EnvelopeSegments makeSegments(float attackFraction, float releaseFraction, float duration);
    // tanh(x) rounded to single precision, computed in double precision from an inline
    // exponential (the library's float tanh goes through a slow expm1 and a call that spills
    // every register; it dominated the voice's cost). Agrees with the library's tanh to a
    // float's last place (near zero, where 1 − 2 / (e^2x + 1) cancels, to 1e-12 absolute).
    static inline float softClip(float x);

    // Envelope value 0…1 at `time`; `attackCurve` and `releaseCurve` are the curve constants.
    static inline float envelopeAt(const EnvelopeSegments& segments, float time, float attackCurve,
                                   float releaseCurve);

    SimpleSynth();

    void process(float* output, int frames) override;
    void noteOn(float newFrequency, int newDelay, float newVelocity, float newPan) override;
    void setParameter(const std::string& name, float value, bool raw) override;
    int getNumParameters() const override { return kNumParameters; }
    float getParameter(int index) const override;
    std::string getParameterName(int index) const override;

    // Index of a parameter name (0…16), or −1.
    static int findParameter(const std::string& name);

    // Renders N sounding voices together, frame by frame, into `output` (adding, as
    // `process` does). The result is identical to calling each voice's `process` in turn —
    // every output sample gets the same additions in the same order. With N = 4 the voices
    // run in the four lanes of vector arithmetic once none waits for its delay, so their
    // filters, each a long chain of dependent double-precision arithmetic, run side by side.
    // N is 1 to 4; every voice must be active.
    template <int N>
    static void renderVoices(SimpleSynth* const* voices, float* output, int frames);
    static constexpr int kMaxVoicesTogether = 4;

    // State of the current note, for tests and tools.
    [[nodiscard]] float getFrequency() const { return frequency; }
    [[nodiscard]] float getDetunedFrequency() const { return detunedFrequency; }
    [[nodiscard]] int getTableIndex() const { return tableIndex; }
    [[nodiscard]] float getTime() const { return time; }
    [[nodiscard]] float getVelocity() const { return velocity; }
    [[nodiscard]] float getPan() const { return pan; }
    [[nodiscard]] float getDuration() const { return 2.0f * noteLength; }

private:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr float kTableLengthF = static_cast<float>(kTableLength);

    // Everything one voice needs per call, computed before its frame loop.
    struct RenderSetup {
        float phaseStep = 0.0f;
        float detunedPhaseStep = 0.0f;
        float duration = 0.0f;
        EnvelopeSegments amplitudeSegments;
        EnvelopeSegments filterSegments;
        float amplitudeAttackShape = kFastCurve;
        float amplitudeReleaseShape = kSlowCurve;
        float filterAttackShape = kFastCurve;
        float filterReleaseShape = kSlowCurve;
        float cutoffBase = 0.0f;
        // The output is envelope × levelGain × velocity, multiplied in that order;
        // levelGain = 0.125 × level is exact.
        float levelGain = 0.0f;
        float velocity = 0.0f;
    };
    enum class FrameResult { Waiting, Sounding, Finished };

    [[nodiscard]] RenderSetup makeRenderSetup() const;
    // Renders frames first … frames − 1 of four voices, none of them waiting for its delay,
    // in the four lanes of vector arithmetic: the same operations in the same order as
    // `renderFrame`, so each lane's result is bit for bit the scalar one. Voices that finish
    // are marked in `running` and made idle. False, with nothing rendered, on processors
    // without AVX2 and in builds without the vector extension: the scalar renderer is faster
    // than lanes that the compiler has to split.
    static bool renderLanes(SimpleSynth* const* voices, const RenderSetup* setups, bool* running,
                            float* output, int first, int frames);
    static bool renderLanesAvx2(SimpleSynth* const* voices, const RenderSetup* setups, bool* running,
                                float* output, int first, int frames);
    static constexpr int kLanes = kMaxVoicesTogether;
    static constexpr double kSixtyFourOverLn2 = 92.33248261689366;
    static constexpr double kLn2OverSixtyFour = 0.010830424696249145;

    // One frame of the voice: its left and right contributions when it sounds.
    [[gnu::always_inline]] inline FrameResult renderFrame(const RenderSetup& setup, float& left,
                                                          float& right);

    // 2^(j/64) for j = 0 … 63.
    static const std::array<double, 64> kExp2Sixtyfourths;

    // Linear interpolation with the index after 1023 wrapping to 0; a position of exactly
    // 1024 reads entry 0.
    static inline float readTable(const std::array<float, kTableLength>& table, float position);
    // Keeps a phase inside 0…1024 after a step. The single subtraction is the whole story for
    // every frequency below 44100 Hz; the fallback only guards against absurd ones.
    static inline float wrapPhase(float phase);

    float waveAmount = 0.0f;
    float detunedSawAmount = 0.0f;
    float filterCutoff = 0.5f;
    float filterRes = 0.0f;
    bool filterAttackCurve = false;
    bool filterReleaseCurve = false;
    float filterAttackTime = 0.25f;
    float filterReleaseTime = 0.5f;
    float filterEnvAmount = 0.01f;
    bool attackCurve = false;
    bool releaseCurve = false;
    float attackTime = 0.25f;
    float releaseTime = 0.5f;
    float noteLength = 0.5f;
    float distGain = 1.0f;
    float octave = 1.0f;
    float level = 1.0f;
    float velocity = 1.0f;
    float pan = 0.5f;
    int tableLength = kTableLength;
    const std::array<float, kTableLength>* sawTable = nullptr;
    const std::array<float, kTableLength>* squareTable = nullptr;
    int tableIndex = 0;
    float phase = 0.0f;
    float detunedPhase = 0.0f;
    float frequency = 440.0f;
    float detunedFrequency = 439.0f;
    LadderFilter filter;
    float time = 0.0f;
    float timeStep = 1.0f / 44100.0f;
    bool delayPending = false;
    int delay = 0;
};

inline float SimpleSynth::softClip(float x) {
    if (std::isnan(x)) {
        return x;
    }
    // tanh|x| = 1 − 2 / (e^y + 1) with y = 2|x|; from y = 40 on it is 1 in double precision.
    const double y = std::min(2.0 * std::fabs(static_cast<double>(x)), 40.0);
    // e^y = 2^(m/64) × e^f with m = round(y × 64 / ln 2) and |f| ≤ ln 2 / 128; 2^(m/64) from a
    // 64-entry table and the exponent bits, e^f from its Taylor series to f^5/120 (relative
    // error below 1e-15 on that interval).
    const int m = static_cast<int>(y * kSixtyFourOverLn2 + 0.5);
    const double f = y - static_cast<double>(m) * kLn2OverSixtyFour;
    const double series =
        1.0 + f * (1.0 + f * (0.5 + f * (1.0 / 6.0 + f * (1.0 / 24.0 + f * (1.0 / 120.0)))));
    const auto scaleBits = static_cast<uint64_t>((m >> 6) + 1023) << 52;
    const double exponential = series * kExp2Sixtyfourths[m & 63] * std::bit_cast<double>(scaleBits);
    const double magnitude = 1.0 - 2.0 / (exponential + 1.0);
    return static_cast<float>(x < 0.0f ? -magnitude : magnitude);
}

inline float SimpleSynth::envelopeAt(const EnvelopeSegments& segments, float time, float attackCurve,
                                     float releaseCurve) {
    if (time < segments.attack) {
        return curve(time * segments.inverseAttack, attackCurve);
    }
    if (time < segments.releaseStart) {
        return 1.0f;
    }
    // A release of zero length has nothing left to play (and its position would be 0 × ∞).
    if (!(segments.release > 0.0f)) {
        return 0.0f;
    }
    return 1.0f - curve((time - segments.releaseStart) * segments.inverseRelease, releaseCurve);
}
