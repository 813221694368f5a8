#include "src/music/SimpleSynth.h"

#include <cmath>

namespace {

constexpr const char* kParameterNames[SimpleSynth::kLevelIndex + 1] = {"waveAmount",
                                                                       "filterCutoff",
                                                                       "filterRes",
                                                                       "filterAttackCurve",
                                                                       "filterReleaseCurve",
                                                                       "filterAttackTime",
                                                                       "filterReleaseTime",
                                                                       "filterEnvAmount",
                                                                       "attackCurve",
                                                                       "releaseCurve",
                                                                       "attackTime",
                                                                       "releaseTime",
                                                                       "noteLength",
                                                                       "distGain",
                                                                       "octave",
                                                                       "detunedSawAmount",
                                                                       "level"};

// 2π to seven digits: the tables are defined with this value, in single precision.
constexpr float kTwoPi = 6.283185f;

// Frequencies up to which table k is used; above the last, the highest table.
constexpr float kTableLimits[SimpleSynth::kNumTables - 1] = {440.0f,  660.0f,  880.0f,
                                                             1100.0f, 1320.0f, 1540.0f};

// One table entry: the sum over `harmonics` of 0.5 × sin(2π × h × j / 1024) / h, in single
// precision throughout (argument, sine and running sum rounded to float, h increasing).
template <typename Harmonics>
void fillTable(std::array<float, SimpleSynth::kTableLength>& table, Harmonics harmonics) {
    for (int j = 0; j < SimpleSynth::kTableLength; ++j) {
        float sum = 0.0f;
        harmonics([&](int h) {
            const float harmonic = static_cast<float>(h);
            const float argument =
                kTwoPi * harmonic * static_cast<float>(j) / static_cast<float>(SimpleSynth::kTableLength);
            const float sine = static_cast<float>(std::sin(static_cast<double>(argument)));
            sum += 0.5f * sine / harmonic;
        });
        table[static_cast<size_t>(j)] = sum;
    }
}

}  // namespace

const std::array<double, 64> SimpleSynth::kExp2Sixtyfourths = [] {
    std::array<double, 64> table{};
    for (int j = 0; j < 64; ++j) {
        table[static_cast<size_t>(j)] = std::exp2(static_cast<double>(j) / 64.0);
    }
    return table;
}();

SimpleSynth::WaveTables::WaveTables() {
    for (int k = 0; k < kNumTables; ++k) {
        const int limit = 128 >> k;
        // Sawtooth: every harmonic 1 … limit − 1.
        fillTable(saw[static_cast<size_t>(k)], [limit](auto&& add) {
            for (int h = 1; h <= limit - 1; ++h) {
                add(h);
            }
        });
        // Square: odd harmonics 1 … 2 × limit − 1.
        fillTable(square[static_cast<size_t>(k)], [limit](auto&& add) {
            for (int h = 1; h <= 2 * limit - 1; h += 2) {
                add(h);
            }
        });
    }
}

const SimpleSynth::WaveTables& SimpleSynth::sharedTables() {
    static const WaveTables tables;
    return tables;
}

int SimpleSynth::tableIndexFor(float frequency) {
    int k = 0;
    while (k < kNumTables - 1 && !(frequency <= kTableLimits[k])) {
        ++k;
    }
    return k;
}

SimpleSynth::EnvelopeSegments SimpleSynth::makeSegments(float attackFraction, float releaseFraction,
                                                        float duration) {
    EnvelopeSegments segments;
    segments.attack = attackFraction * 0.999f * duration;
    segments.release = (duration - segments.attack) * releaseFraction;
    segments.releaseStart = segments.attack + (duration - (segments.attack + segments.release));
    segments.inverseAttack = 1.0f / segments.attack;
    segments.inverseRelease = 1.0f / segments.release;
    return segments;
}

SimpleSynth::SimpleSynth() {
    const WaveTables& tables = sharedTables();
    sawTable = &tables.saw[0];
    squareTable = &tables.square[0];
}

inline float SimpleSynth::readTable(const std::array<float, kTableLength>& table, float position) {
    int n = static_cast<int>(position);
    const float t = position - static_cast<float>(n);
    if (n >= kTableLength) {
        n = 0;
    }
    const int next = n >= kTableLength - 1 ? 0 : n + 1;
    return (1.0f - t) * table[static_cast<size_t>(n)] + t * table[static_cast<size_t>(next)];
}

inline float SimpleSynth::wrapPhase(float position) {
    if (position > kTableLengthF) {
        position -= kTableLengthF;
        if (position > kTableLengthF) {
            position = std::fmod(position, kTableLengthF);
        }
    }
    return position;
}

SimpleSynth::RenderSetup SimpleSynth::makeRenderSetup() const {
    RenderSetup setup;
    setup.phaseStep = static_cast<float>(tableLength) / (kSampleRate / frequency);
    setup.detunedPhaseStep = static_cast<float>(tableLength) / (kSampleRate / detunedFrequency);
    setup.duration = 2.0f * noteLength;
    setup.amplitudeSegments = makeSegments(attackTime, releaseTime, setup.duration);
    setup.filterSegments = makeSegments(filterAttackTime, filterReleaseTime, setup.duration);
    setup.amplitudeAttackShape = attackCurve ? kSlowCurve : kFastCurve;
    setup.amplitudeReleaseShape = releaseCurve ? kFastCurve : kSlowCurve;
    setup.filterAttackShape = filterAttackCurve ? kSlowCurve : kFastCurve;
    setup.filterReleaseShape = filterReleaseCurve ? kFastCurve : kSlowCurve;
    setup.cutoffBase = filterCutoff * 10975.0f;
    setup.levelGain = 0.125f * level;
    setup.velocity = velocity;
    return setup;
}

inline SimpleSynth::FrameResult SimpleSynth::renderFrame(const RenderSetup& setup, float& left,
                                                         float& right) {
    // A delay of n frames keeps the first n − 1 frames silent.
    if (delayPending && delay >= 0) {
        --delay;
        if (delay > 0) {
            return FrameResult::Waiting;
        }
        delayPending = false;
    }

    time += timeStep;
    if (time > setup.duration) {
        return FrameResult::Finished;
    }

    const float amplitude =
        envelopeAt(setup.amplitudeSegments, time, setup.amplitudeAttackShape, setup.amplitudeReleaseShape);
    const float filterEnvelope =
        envelopeAt(setup.filterSegments, time, setup.filterAttackShape, setup.filterReleaseShape) *
        filterEnvAmount;

    const std::array<float, kTableLength>& saw = *sawTable;
    float oscillator =
        (1.0f - waveAmount) * readTable(saw, phase) + waveAmount * readTable(*squareTable, phase);
    if (detunedSawAmount > 0.0f) {
        oscillator += detunedSawAmount * readTable(saw, detunedPhase);
    }
    phase = wrapPhase(phase + setup.phaseStep);
    detunedPhase = wrapPhase(detunedPhase + setup.detunedPhaseStep);

    // The envelope opens the cutoff towards 11025 Hz or closes it towards 0.
    const float cutoff =
        setup.cutoffBase +
        filterEnvelope * (filterEnvelope < 0.0f ? setup.cutoffBase : 11025.0f - setup.cutoffBase);
    filter.setCutoffAndResonance(static_cast<double>(cutoff + 50.0f), static_cast<double>(filterRes));
    const float filtered = filter.process(oscillator);

    const float driven = softClip(distGain * filtered);
    const float sample = driven * (amplitude * setup.levelGain * setup.velocity);
    left = (1.0f - pan) * sample;
    right = pan * sample;
    return FrameResult::Sounding;
}

template <int N>
void SimpleSynth::renderVoices(SimpleSynth* const* voices, float* output, int frames) {
    std::array<RenderSetup, N> setups;
    std::array<bool, N> running;
    int runningCount = N;
    for (int v = 0; v < N; ++v) {
        setups[v] = voices[v]->makeRenderSetup();
        running[v] = true;
    }
    for (int i = 0; i < frames && runningCount > 0; ++i) {
        // Once no voice waits for its delay, four voices go on in lanes (bit for bit the same).
        if constexpr (N == kLanes) {
            bool anyWaiting = false;
            for (int v = 0; v < N; ++v) {
                anyWaiting = anyWaiting || (running[v] && voices[v]->delayPending && voices[v]->delay >= 0);
            }
            if (!anyWaiting && renderLanes(voices, setups.data(), running.data(), output, i, frames)) {
                return;
            }
        }
        std::array<float, N> left;
        std::array<float, N> right;
        std::array<bool, N> sounding;
        for (int v = 0; v < N; ++v) {
            sounding[v] = false;
            if (!running[v]) {
                continue;
            }
            const FrameResult result = voices[v]->renderFrame(setups[v], left[v], right[v]);
            if (result == FrameResult::Finished) {
                // This frame and the rest of the buffer get nothing from the voice.
                voices[v]->active = false;
                running[v] = false;
                --runningCount;
            }
            sounding[v] = result == FrameResult::Sounding;
        }
        // Added voice by voice in the callers' order, so every output sample receives the same
        // additions in the same order as when the voices render one after the other.
        for (int v = 0; v < N; ++v) {
            if (sounding[v]) {
                output[2 * i] += left[v];
                output[2 * i + 1] += right[v];
            }
        }
    }
}

#if defined(__GNUC__) && defined(__x86_64__)

namespace {

// Four lanes of the GCC/Clang vector extension: element-wise IEEE arithmetic, the same
// operations in the same order as the scalar code, so every lane rounds exactly as one voice
// rendered alone. Without SIMD hardware the compiler splits them into scalar operations.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Long4 = int64_t __attribute__((vector_size(32)));

// Asked once at start-up, so the audio thread never initialises anything.
const bool kProcessorHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

[[gnu::always_inline]] inline bool anyLane(Int4 mask) {
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

// SimpleSynth::curve on four lanes.
[[gnu::always_inline]] inline Float4 curve4(Float4 x, Float4 q) {
    return x / (x + q * (x - 1.0f));
}

// The four lanes' segments of one envelope.
struct Segments4 {
    Float4 attack;
    Float4 inverseAttack;
    Float4 release;
    Float4 inverseRelease;
    Float4 releaseStart;
    Float4 attackShape;
    Float4 releaseShape;
};

// SimpleSynth::envelopeAt on four lanes: every segment computed, the lane's own chosen.
[[gnu::always_inline]] inline Float4 envelope4(const Segments4& s, Float4 time) {
    const Float4 attackValue = curve4(time * s.inverseAttack, s.attackShape);
    const Float4 releaseValue = 1.0f - curve4((time - s.releaseStart) * s.inverseRelease, s.releaseShape);
    const Float4 zero = {};
    const Float4 one = zero + 1.0f;
    const Float4 afterRelease = s.release > 0.0f ? releaseValue : zero;
    return time < s.attack ? attackValue : (time < s.releaseStart ? one : afterRelease);
}

}  // namespace

bool SimpleSynth::renderLanes(SimpleSynth* const* voices, const RenderSetup* setups, bool* running,
                              float* output, int first, int frames) {
    // The lanes pay off with AVX2's four-wide double arithmetic for the filters; without it
    // the scalar renderer is faster.
    return kProcessorHasAvx2 && renderLanesAvx2(voices, setups, running, output, first, frames);
}

// AVX2 without fused multiply-add: every operation is rounded as in the scalar code.
[[gnu::target("avx2"), gnu::noinline]] bool SimpleSynth::renderLanesAvx2(SimpleSynth* const* voices,
                                                                         const RenderSetup* setups,
                                                                         bool* running, float* output,
                                                                         int first, int frames) {
    Float4 timeStep{}, duration{}, phaseStep{}, detunedPhaseStep{}, waveAmount{}, detunedAmount{},
        envAmount{};
    Float4 cutoffBase{}, cutoffRange{}, distGain{}, levelGain{}, noteVelocity{}, pan{}, time{}, phase{},
        detunedPhase{};
    Segments4 amplitude{}, filterEnvelope{};
    Double4 resonance{}, cutoff{}, x{}, r{}, p{}, k{}, y1{}, y2{}, y3{}, y4{}, oldx{}, oldy1{}, oldy2{},
        oldy3{};
    Int4 live{};
    const float* saw[kLanes];
    const float* square[kLanes];
    bool anyDetuned = false;
    for (int v = 0; v < kLanes; ++v) {
        const SimpleSynth& voice = *voices[v];
        const RenderSetup& setup = setups[v];
        live[v] = running[v] ? -1 : 0;
        timeStep[v] = voice.timeStep;
        duration[v] = setup.duration;
        phaseStep[v] = setup.phaseStep;
        detunedPhaseStep[v] = setup.detunedPhaseStep;
        waveAmount[v] = voice.waveAmount;
        detunedAmount[v] = voice.detunedSawAmount;
        anyDetuned = anyDetuned || (running[v] && voice.detunedSawAmount > 0.0f);
        envAmount[v] = voice.filterEnvAmount;
        cutoffBase[v] = setup.cutoffBase;
        cutoffRange[v] = 11025.0f - setup.cutoffBase;
        distGain[v] = voice.distGain;
        levelGain[v] = setup.levelGain;
        noteVelocity[v] = setup.velocity;
        pan[v] = voice.pan;
        time[v] = voice.time;
        phase[v] = voice.phase;
        detunedPhase[v] = voice.detunedPhase;
        const auto segments = [v](Segments4& lanes, const EnvelopeSegments& one, float attackShape,
                                  float releaseShape) {
            lanes.attack[v] = one.attack;
            lanes.inverseAttack[v] = one.inverseAttack;
            lanes.release[v] = one.release;
            lanes.inverseRelease[v] = one.inverseRelease;
            lanes.releaseStart[v] = one.releaseStart;
            lanes.attackShape[v] = attackShape;
            lanes.releaseShape[v] = releaseShape;
        };
        segments(amplitude, setup.amplitudeSegments, setup.amplitudeAttackShape, setup.amplitudeReleaseShape);
        segments(filterEnvelope, setup.filterSegments, setup.filterAttackShape, setup.filterReleaseShape);
        resonance[v] = static_cast<double>(voice.filterRes);
        const LadderFilter& filter = voice.filter;
        cutoff[v] = filter.cutoff;
        x[v] = filter.x;
        r[v] = filter.r;
        p[v] = filter.p;
        k[v] = filter.k;
        y1[v] = filter.y1;
        y2[v] = filter.y2;
        y3[v] = filter.y3;
        y4[v] = filter.y4;
        oldx[v] = filter.oldx;
        oldy1[v] = filter.oldy1;
        oldy2[v] = filter.oldy2;
        oldy3[v] = filter.oldy3;
        saw[v] = voice.sawTable->data();
        square[v] = voice.squareTable->data();
    }
    // Filter coefficients, resonance and the filter input are written back too, so the voice
    // is left exactly as the scalar renderer leaves it.
    const auto storeLane = [&](int v, float laneTime) {
        SimpleSynth& voice = *voices[v];
        voice.time = laneTime;
        voice.phase = phase[v];
        voice.detunedPhase = detunedPhase[v];
        LadderFilter& filter = voice.filter;
        filter.cutoff = cutoff[v];
        filter.resonance = resonance[v];
        filter.x = x[v];
        filter.r = r[v];
        filter.p = p[v];
        filter.k = k[v];
        filter.y1 = y1[v];
        filter.y2 = y2[v];
        filter.y3 = y3[v];
        filter.y4 = y4[v];
        filter.oldx = oldx[v];
        filter.oldy1 = oldy1[v];
        filter.oldy2 = oldy2[v];
        filter.oldy3 = oldy3[v];
    };
    const auto readTables = [](const float* const* tables, Float4 position) {
        Int4 n = __builtin_convertvector(position, Int4);
        const Float4 t = position - __builtin_convertvector(n, Float4);
        n = n >= kTableLength ? 0 : n;
        const Int4 next = n >= kTableLength - 1 ? 0 : n + 1;
        const Float4 here = {tables[0][n[0]], tables[1][n[1]], tables[2][n[2]], tables[3][n[3]]};
        const Float4 there = {tables[0][next[0]], tables[1][next[1]], tables[2][next[2]], tables[3][next[3]]};
        return (1.0f - t) * here + t * there;
    };
    const auto advance = [](Float4 position, Float4 step) {
        Float4 next = position + step;
        next = next > kTableLengthF ? next - kTableLengthF : next;
        const Int4 stillOutside = next > kTableLengthF;
        if (anyLane(stillOutside)) {
            for (int v = 0; v < kLanes; ++v) {
                next[v] = stillOutside[v] != 0 ? std::fmod(next[v], kTableLengthF) : next[v];
            }
        }
        return next;
    };
    const Double4 zero = {};

    for (int i = first; i < frames; ++i) {
        const Float4 nextTime = time + timeStep;
        const Int4 finishing = (nextTime > duration) & live;
        if (anyLane(finishing)) {
            // This frame and the rest of the buffer get nothing from these voices.
            for (int v = 0; v < kLanes; ++v) {
                if (finishing[v] != 0) {
                    storeLane(v, nextTime[v]);
                    voices[v]->active = false;
                    running[v] = false;
                    live[v] = 0;
                }
            }
            if (!anyLane(live)) {
                return true;
            }
        }
        time = nextTime;

        const Float4 amplitudeLevel = envelope4(amplitude, time);
        const Float4 envelopeLevel = envelope4(filterEnvelope, time) * envAmount;

        Float4 oscillator =
            (1.0f - waveAmount) * readTables(saw, phase) + waveAmount * readTables(square, phase);
        if (anyDetuned) {
            const Float4 withDetuned = oscillator + detunedAmount * readTables(saw, detunedPhase);
            oscillator = detunedAmount > 0.0f ? withDetuned : oscillator;
        }
        phase = advance(phase, phaseStep);
        detunedPhase = advance(detunedPhase, detunedPhaseStep);

        const Float4 cutoffHz =
            cutoffBase + envelopeLevel * (envelopeLevel < 0.0f ? cutoffBase : cutoffRange);

        // LadderFilter::setCutoffAndResonance, double precision.
        cutoff = __builtin_convertvector(cutoffHz + 50.0f, Double4);
        cutoff = cutoff < 50.0 ? zero + 50.0 : cutoff;
        const Double4 f = 2.0 * cutoff * (1.0 / LadderFilter::kSampleRate);
        p = f * (1.8 - 0.8 * f);
        k = 2.0 * p - 1.0;
        const Double4 t = (1.0 - p) * 1.386249;
        const Double4 t2 = t * t;
        r = resonance * (t2 + 12.0 + 6.0 * t) / (t2 + 12.0 - 6.0 * t);

        // LadderFilter::process, double precision.
        x = __builtin_convertvector(oscillator, Double4) - r * y4;
        // The lambda gets the function's target itself: clang does not pass it on, and a
        // 256-bit vector argument needs AVX.
        const auto reset = [&](Long4 mask) __attribute__((target("avx2"))) {
            y1 = mask ? zero : y1;
            y2 = mask ? zero : y2;
            y3 = mask ? zero : y3;
            y4 = mask ? zero : y4;
            oldx = mask ? zero : oldx;
            oldy1 = mask ? zero : oldy1;
            oldy2 = mask ? zero : oldy2;
            oldy3 = mask ? zero : oldy3;
        };
        reset(x == -INFINITY);
        y1 = x * p + oldx * p - k * y1;
        y2 = y1 * p + oldy1 * p - k * y2;
        y3 = y2 * p + oldy2 * p - k * y3;
        y4 = y3 * p + oldy3 * p - k * y4;
        reset(y4 != y4);
        y4 = y4 - y4 * y4 * y4 * 0.16666666666666666;
        reset((y4 == INFINITY) | (y4 == -INFINITY));
        oldx = x;
        oldy1 = y1;
        oldy2 = y2;
        oldy3 = y3;
        const Float4 filtered = __builtin_convertvector(y4, Float4);

        // softClip, double precision inside.
        const Float4 drive = distGain * filtered;
        const Double4 driveWide = __builtin_convertvector(drive, Double4);
        const Double4 magnitudeIn = (Double4)((Long4)driveWide & INT64_MAX);
        Double4 y = 2.0 * magnitudeIn;
        y = 40.0 < y ? zero + 40.0 : y;
        y = y == y ? y : zero;  // lanes that are not a number pass through below
        const Int4 m = __builtin_convertvector(y * kSixtyFourOverLn2 + 0.5, Int4);
        const Double4 fraction = y - __builtin_convertvector(m, Double4) * kLn2OverSixtyFour;
        const Double4 series =
            1.0 +
            fraction *
                (1.0 + fraction * (0.5 + fraction * (1.0 / 6.0 +
                                                     fraction * (1.0 / 24.0 + fraction * (1.0 / 120.0)))));
        const Int4 tableIndex = m & 63;
        const Double4 power = {kExp2Sixtyfourths[static_cast<size_t>(tableIndex[0])],
                               kExp2Sixtyfourths[static_cast<size_t>(tableIndex[1])],
                               kExp2Sixtyfourths[static_cast<size_t>(tableIndex[2])],
                               kExp2Sixtyfourths[static_cast<size_t>(tableIndex[3])]};
        const Long4 scaleBits = (__builtin_convertvector((m >> 6) + 1023, Long4)) << 52;
        const Double4 exponential = series * power * (Double4)scaleBits;
        const Double4 magnitude = 1.0 - 2.0 / (exponential + 1.0);
        const Float4 magnitudeNarrow = __builtin_convertvector(magnitude, Float4);
        Float4 driven = drive < 0.0f ? -magnitudeNarrow : magnitudeNarrow;
        driven = drive == drive ? driven : drive;

        const Float4 sample = driven * (amplitudeLevel * levelGain * noteVelocity);
        const Float4 left = (1.0f - pan) * sample;
        const Float4 right = pan * sample;
        for (int v = 0; v < kLanes; ++v) {
            if (live[v] != 0) {
                output[2 * i] += left[v];
                output[2 * i + 1] += right[v];
            }
        }
    }
    for (int v = 0; v < kLanes; ++v) {
        if (live[v] != 0) {
            storeLane(v, time[v]);
        }
    }
    return true;
}

#else

bool SimpleSynth::renderLanes(SimpleSynth* const*, const RenderSetup*, bool*, float*, int, int) {
    return false;
}

#endif

template void SimpleSynth::renderVoices<1>(SimpleSynth* const*, float*, int);
template void SimpleSynth::renderVoices<2>(SimpleSynth* const*, float*, int);
template void SimpleSynth::renderVoices<3>(SimpleSynth* const*, float*, int);
template void SimpleSynth::renderVoices<4>(SimpleSynth* const*, float*, int);

void SimpleSynth::process(float* output, int frames) {
    if (!active) {
        return;
    }
    SimpleSynth* const self = this;
    renderVoices<1>(&self, output, frames);
}

void SimpleSynth::noteOn(float newFrequency, int newDelay, float newVelocity, float newPan) {
    const WaveTables& tables = sharedTables();
    const float playedFrequency = octave * newFrequency;
    // A frequency that is not a positive number would send the oscillators outside their
    // tables; such a note is not played.
    if (!(playedFrequency > 0.0f) || !std::isfinite(playedFrequency)) {
        return;
    }
    frequency = playedFrequency;
    detunedFrequency = 0.999f * frequency;
    tableIndex = tableIndexFor(frequency);
    sawTable = &tables.saw[static_cast<size_t>(tableIndex)];
    squareTable = &tables.square[static_cast<size_t>(tableIndex)];
    velocity = newVelocity;
    pan = newPan;
    delayPending = true;
    active = true;
    time = 0.0f;
    delay = newDelay;
}

int SimpleSynth::findParameter(const std::string& name) {
    for (int i = 0; i <= kLevelIndex; ++i) {
        if (name == kParameterNames[i]) {
            return i;
        }
    }
    return -1;
}

void SimpleSynth::setParameter(const std::string& name, float value, bool raw) {
    const auto flag = [value] { return value > 0.5f; };
    switch (findParameter(name)) {
        case 0:
            waveAmount = value;
            break;
        case 1:
            filterCutoff = raw ? value : 0.5f * curve(value, kSlowCurve) + 0.5f * value;
            break;
        case 2:
            filterRes = value;
            break;
        case 3:
            filterAttackCurve = flag();
            break;
        case 4:
            filterReleaseCurve = flag();
            break;
        case 5:
            filterAttackTime = value;
            break;
        case 6:
            filterReleaseTime = value;
            break;
        case 7:
            filterEnvAmount = value;
            break;
        case 8:
            attackCurve = flag();
            break;
        case 9:
            releaseCurve = flag();
            break;
        case 10:
            attackTime = value;
            break;
        case 11:
            releaseTime = value;
            break;
        case 12:
            noteLength = raw ? value : 0.95f * value + 0.05f;
            break;
        case 13:
            distGain = raw ? value : 3.0f * value + 1.0f;
            break;
        case 14:
            if (raw) {
                octave = value;
            } else if (value < 0.9f) {
                octave = 4.0f;
            } else if (value < 1.9f) {
                octave = 2.0f;
            } else if (value < 2.9f) {
                octave = 1.0f;
            } else if (value < 3.9f) {
                octave = 0.5f;
            } else {
                octave = 0.25f;
            }
            break;
        case 15:
            detunedSawAmount = value;
            break;
        case 16:
            level = value;
            break;
        default:
            break;
    }
}

float SimpleSynth::getParameter(int index) const {
    const auto fromFlag = [](bool flag) { return flag ? 1.0f : 0.0f; };
    switch (index) {
        case 0:
            return waveAmount;
        case 1:
            return filterCutoff;
        case 2:
            return filterRes;
        case 3:
            return fromFlag(filterAttackCurve);
        case 4:
            return fromFlag(filterReleaseCurve);
        case 5:
            return filterAttackTime;
        case 6:
            return filterReleaseTime;
        case 7:
            return filterEnvAmount;
        case 8:
            return fromFlag(attackCurve);
        case 9:
            return fromFlag(releaseCurve);
        case 10:
            return attackTime;
        case 11:
            return releaseTime;
        case 12:
            return noteLength;
        case 13:
            return distGain;
        case 14:
            return octave;
        case 15:
            return detunedSawAmount;
        case 16:
            return level;
        default:
            return 0.0f;
    }
}

std::string SimpleSynth::getParameterName(int index) const {
    if (index < 0 || index > kLevelIndex) {
        return "";
    }
    return kParameterNames[index];
}
