#pragma once

#include "src/music/Drive.h"
#include "src/music/Envelope.h"
#include "src/music/LadderFilter.h"
#include "src/music/Lanes.h"
#include "src/music/VoiceFrame.h"
#include "src/music/WavetableOscillator.h"

#include <cmath>
#include <type_traits>

// The lanes' filters: LadderFilterLanes<L>, or two halves where the layout names a narrower one
// for its doubles (`FilterHalf`).
template <typename L, typename = void>
struct FilterOf {
    using Type = LadderFilterLanes<L>;
};
template <typename L>
struct FilterOf<L, std::void_t<typename L::FilterHalf>> {
    using Type = LadderFilterHalves<L, typename L::FilterHalf>;
};

// The lane renderer: the sounding voices of both of the game's groups (up to 128) rendered
// together on vector lanes. Two shapes, chosen by the number of voices:
//   renderFew   up to kFewVoicesOn voices: a voice's successive frames side by side in the
//               lanes for the oscillators, envelopes, filter coefficients and drive; only the
//               filter's feedback runs frame by frame, the voices' chains interleaved (a lone voice's
//               through LadderFilter::Ahead, which waits half as long a frame);
//   Pass        more: a voice in each lane, a register's worth at a time, the units' twins in
//               step; the voices whose filters may run in single precision (singlePrecision)
//               in passes of their own, the rest with double-precision filters.
// Voices are copied out into plain `Voice` records and back, so the vector code touches no
// SimpleSynth and no inline function of another file.
//
// Three builds of the one template (`Path`): `renderPortable` (four lanes, the baseline
// instruction set), `renderAvx2` (eight lanes with AVX2 table gathers and fused multiply-adds,
// their filters' doubles as two halves of four, VoiceLanesAvx2.cpp) and `renderAvx512`
// (eight lanes, the filters' doubles in 512-bit registers, VoiceLanesAvx512.cpp); each of the
// two files is the only one built for its instructions. `render` takes the fastest path the
// processor has, asked once at start-up, and no faster than a limit (limitPath;
// LUNNET_SYNTH_PORTABLE=1 in the environment at start-up limits it to the portable path). The
// paths stay within 2e-6 per sample of the plain arithmetic on the game's music (about the
// rounding step of the mixed sound). Tests: SimpleSynth and ThrumvaleSounder (every path
// against the plain arithmetic), PolyphonicSynth (every path against voice-by-voice rendering, and recorded
// checksums), VoiceLanes (the AVX2 and AVX-512 twins against the scalar steps, each in a test
// program of its own).
//
// Audio thread; no allocation (the lanes live on the stack, up to about a hundred kB).
class VoiceLanes {
public:
    static constexpr int kMaxVoices = 128;
    static constexpr int kMaxOutputs = 2;

    // One sounding voice: the note's values, then its state, which `render` writes back.
    struct Voice {
        float duration = 0.0f;
        Envelope::Segments amplitude;
        float amplitudeShapes[2] = {};
        Envelope::Segments filterEnvelope;
        float filterEnvelopeShapes[2] = {};
        float driveGain = 1.0f;
        float waveAmount = 0.0f;
        float detunedSawAmount = 0.0f;
        float filterEnvAmount = 0.0f;
        float cutoffBase = 0.0f;
        float cutoffRange = 0.0f;
        float resonance = 0.0f;
        float gain = 0.0f;
        float pan = 0.5f;
        // Which of `outputs` the voice adds into.
        int output = 0;
        // Table offsets from WavetableOscillator::tableBase().
        int sawTable = 0;
        int squareTable = 0;
        float phaseStep = 0.0f;
        float detunedPhaseStep = 0.0f;

        float time = 0.0f;
        float phase = 0.0f;
        float detunedPhase = 0.0f;
        LadderFilter::State<double> filter;
        // Set when the note ended within the frames rendered.
        bool finished = false;
    };

    // The renderer's builds, slowest first.
    enum class Path { Portable, Avx2, Avx512 };

    // Adds `count` voices (at most kMaxVoices) into their outputs (interleaved stereo,
    // `frames` frames each), on the fastest path allowed.
    static void render(Voice* voices, int count, float* const* outputs, int frames);
    static void renderPortable(Voice* voices, int count, float* const* outputs, int frames);
    // Only where fastestPath() is at least Avx2, resp. Avx512.
    static void renderAvx2(Voice* voices, int count, float* const* outputs, int frames);
    static void renderAvx512(Voice* voices, int count, float* const* outputs, int frames);

    // The fastest path this processor and this build have: AVX-512 needs AVX-512 F, VL, DQ and
    // BW; AVX2 needs AVX2 and FMA.
    static Path fastestPath();
    // The path `render` takes: the fastest there is, but no faster than the limit.
    static Path activePath();
    // Tests and benchmarks: render no faster than `limit` (Path::Avx512 lifts the limit). Not
    // while rendering.
    static void limitPath(Path limit);
    static Path getPathLimit();
    static const char* pathName(Path path);

    // Whether a voice's filter may run in single precision: in passes, with more voices than
    // renderFew takes (everywhere else, and for the voices this refuses, it runs in double
    // precision). Up to a resonance of 0.8 the single-precision filter stays within 4e-6 of the
    // double one, the worst at cutoffs held at 50 Hz (the longest time constants): measured on
    // what the oscillators give (up to about 1.83 with the detuned sawtooth) and on steps of DC
    // up to 1.75, over cutoffs from 50 Hz to 11 kHz, still or moving; pinned by
    // LadderFilterLanes' test. At 0.9 it drifts by 1e-5 and more. (Where the clipper runs away,
    // which inputs of about 2 at the highest cutoffs can make it do in either precision, both
    // reset, on different frames.) The drive's tanh has a slope of at most 1, so the voice's
    // output moves by at most driveGain × gain times the filter's deviation; the second bound
    // keeps that factor at most 1 (the game's voices: at most 4 × 0.125).
    static constexpr float kSingleResonanceLimit = 0.8f;
    static constexpr float kSingleOutputGainLimit = 1.0f;
    [[nodiscard]] static bool singlePrecision(const Voice& voice) {
        // A negative resonance feeds back positively, which nothing above measured.
        return voice.resonance >= 0.0f && voice.resonance <= kSingleResonanceLimit &&
               std::fabs(voice.driveGain * voice.gain) <= kSingleOutputGainLimit;
    }

    // The renderer of one lane layout (Lanes.h), built by the files above.
    template <typename L>
    static void renderLanes(Voice* voices, int count, float* const* outputs, int frames);

    // Up to this many voices go through renderFew: a voice's successive frames side by side in
    // the lanes for all but the filter, whose feedback runs frame by frame (the voices' filters
    // interleaved). Three on layouts of four lanes: four voices fill a pass, which then beats
    // four interleaved filters (measured on the portable path: 2.1 → 2.7 times the plain
    // arithmetic).
    static constexpr int kFewVoices = 4;
    template <typename L>
    static constexpr int kFewVoicesOn = L::kCount == 4 ? 3 : kFewVoices;
    template <typename L>
    static void renderFew(Voice* voices, int count, float* const* outputs, int frames);

private:
    static constexpr int kChunkFrames = 64;
    // Voices in lanes, their filters of type `Filter`: double precision by default, single
    // precision for the voices `singlePrecision` allows.
    template <typename L, typename Filter = typename FilterOf<L>::Type>
    struct Pass;
    // One voice's frames of a chunk, for renderFew.
    struct Frames {
        alignas(64) float time[kChunkFrames];
        alignas(64) float phase[kChunkFrames];
        alignas(64) float detunedPhase[kChunkFrames];
        alignas(64) float sound[kChunkFrames];
        alignas(64) float amplitude[kChunkFrames];
        alignas(64) float filtered[kChunkFrames];
        alignas(64) float cutoffHz[kChunkFrames];
        alignas(64) double cutoff[kChunkFrames];
        // Two or more voices: their filter coefficients, frame by frame (a lone voice's are in its plan).
        alignas(64) double p[kChunkFrames];
        alignas(64) double k[kChunkFrames];
        alignas(64) double r[kChunkFrames];
        // A lone voice's filter terms (LadderFilter::Ahead), frame by frame.
        alignas(64) double ahead[LadderFilter::Ahead::kTerms][kChunkFrames];
        // Frames of the chunk the voice sounds in: 0 … sounding − 1.
        int sounding = 0;
    };
    // The filter steps of N voices over `chunk` frames, their states held in registers.
    template <typename L, int N>
    static void filterFrames(Voice* voices, Frames* frameOf, int chunk);
    // The coefficients the lanes' filters hold, frame by frame into `at` from frame i (and a
    // lone voice's terms for LadderFilter::Ahead, from the frames' input `sound`).
    template <typename H>
    static void storeFilterFrames(const LadderFilterLanes<H>& filter, const typename H::Float& sound,
                                  Frames& at, int i, bool lone);
    template <typename W, typename H>
    static void storeFilterFrames(const LadderFilterHalves<W, H>& filter, const typename W::Float& sound,
                                  Frames& at, int i, bool lone);
};

// Up to L::kCount voices in lanes: their note values (the `setup` of voice::frame) and their
// units' twins. Lanes without a voice, and voices whose note ended, are not `live` and add
// nothing.
template <typename L, typename Filter>
struct VoiceLanes::Pass {
    using Float = typename L::Float;
    using Int = typename L::Int;

    Float duration{};
    EnvelopeLanes<L> amplitude;
    EnvelopeLanes<L> filterEnvelope;
    DriveLanes<L> drive;
    Float waveAmount{};
    Float detunedSawAmount{};
    bool anyDetuned = false;
    Float filterEnvAmount{};
    Float cutoffBase{};
    Float cutoffRange{};
    Float resonance{};
    Float gain{};
    Float pan{};

    WavetableOscillatorLanes<L> oscillator;
    WavetableOscillatorLanes<L> detuned;
    Filter filter;
    Float time{};
    Int live{};
    Int output{};
    Voice* voices[L::kCount] = {};
    int used = 0;

    void load(Voice* const* first, int count) {
        used = count;
        for (int v = 0; v < count; ++v) {
            voices[v] = first[v];
            loadLane(v, *first[v]);
        }
    }
    void loadLane(int v, const Voice& one) {
        {
            duration[v] = one.duration;
            amplitude.load(v, one.amplitude, one.amplitudeShapes[0], one.amplitudeShapes[1]);
            filterEnvelope.load(v, one.filterEnvelope, one.filterEnvelopeShapes[0],
                                one.filterEnvelopeShapes[1]);
            drive.load(v, one.driveGain);
            waveAmount[v] = one.waveAmount;
            detunedSawAmount[v] = one.detunedSawAmount;
            anyDetuned = anyDetuned || one.detunedSawAmount > 0.0f;
            filterEnvAmount[v] = one.filterEnvAmount;
            cutoffBase[v] = one.cutoffBase;
            cutoffRange[v] = one.cutoffRange;
            resonance[v] = one.resonance;
            gain[v] = one.gain;
            pan[v] = one.pan;
            oscillator.load(v, one.phase, one.phaseStep, one.sawTable, one.squareTable);
            detuned.load(v, one.detunedPhase, one.detunedPhaseStep, one.sawTable, one.sawTable);
            filter.load(v, one.filter);
            time[v] = one.time;
            live[v] = -1;
            output[v] = one.output;
        }
    }

    // The lane's state into its voice; the whole filter, so the voice is left as the scalar
    // renderer leaves it.
    void store(int v, float laneTime) {
        Voice& one = *voices[v];
        one.time = laneTime;
        one.phase = oscillator.phaseOf(v);
        one.detunedPhase = detuned.phaseOf(v);
        filter.store(v, one.filter);
    }
    void storeLive() {
        for (int v = 0; v < used; ++v) {
            if (live[v] != 0) {
                store(v, time[v]);
            }
        }
    }

    // Renders `frames` frames, adding each lane's left and right into the sums of its output.
    // False once no lane is live.
    [[gnu::always_inline]] bool run(int frames, Float (*sums)[2][kChunkFrames]) {
        constexpr float kSecondsPerFrame = 1.0f / static_cast<float>(kSynthSampleRate);
        Int toFirst = live & (output == 0);
        Int toSecond = live & (output != 0);
        bool anyFirst = L::any(toFirst);
        bool anySecond = L::any(toSecond);
        const Float zero{};
        for (int i = 0; i < frames; ++i) {
            const Float nextTime = time + kSecondsPerFrame;
            const Int finishing = (nextTime > duration) & live;
            if (L::any(finishing)) {
                // This frame and the rest of the buffer get nothing from these voices.
                for (int v = 0; v < used; ++v) {
                    if (finishing[v] != 0) {
                        store(v, nextTime[v]);
                        voices[v]->finished = true;
                    }
                }
                live = live & ~finishing;
                if (!L::any(live)) {
                    return false;
                }
                toFirst = live & (output == 0);
                toSecond = live & (output != 0);
                anyFirst = L::any(toFirst);
                anySecond = L::any(toSecond);
            }
            // Ended notes keep their last time, so their lanes go on with finite values.
            time = live ? nextTime : time;

            Float left;
            Float right;
            voice::frame(*this, oscillator, detuned, filter, time, left, right);
            if (anyFirst) {
                sums[0][0][i] += toFirst ? left : zero;
                sums[0][1][i] += toFirst ? right : zero;
            }
            if (anySecond) {
                sums[1][0][i] += toSecond ? left : zero;
                sums[1][1][i] += toSecond ? right : zero;
            }
        }
        return true;
    }
};

template <typename L>
void VoiceLanes::renderLanes(Voice* voices, int count, float* const* outputs, int frames) {
    using Float = typename L::Float;
    constexpr int kLanes = L::kCount;
    constexpr int kMaxPasses = (kMaxVoices + kLanes - 1) / kLanes;
    count = count < kMaxVoices ? count : kMaxVoices;
    if (count <= kFewVoicesOn<L>) {
        renderFew<L>(voices, count, outputs, frames);
        return;
    }
    // The voices whose filters may run in single precision first; each kind in passes of its
    // own.
    Voice* order[kMaxVoices];
    int singles = 0;
    for (int v = 0; v < count; ++v) {
        if (singlePrecision(voices[v])) {
            order[singles++] = voices + v;
        }
    }
    for (int v = 0, next = singles; v < count; ++v) {
        if (!singlePrecision(voices[v])) {
            order[next++] = voices + v;
        }
    }
    Pass<L, LadderFilterLanes<lanes::SinglePrecision<L>>> singlePasses[kMaxPasses];
    Pass<L> doublePasses[kMaxPasses];
    bool singleRunning[kMaxPasses] = {};
    bool doubleRunning[kMaxPasses] = {};
    // Loads `n` voices from `first` into passes, a register's worth each; returns how many.
    const auto load = [](auto& passes, bool* running, Voice* const* first, int n) {
        const int passCount = (n + kLanes - 1) / kLanes;
        for (int p = 0; p < passCount; ++p) {
            const int done = p * kLanes;
            passes[p].load(first + done, n - done < kLanes ? n - done : kLanes);
            running[p] = true;
        }
        return passCount;
    };
    const int singlePassCount = load(singlePasses, singleRunning, order, singles);
    const int doublePassCount = load(doublePasses, doubleRunning, order + singles, count - singles);
    bool feeds[kMaxOutputs] = {};
    for (int v = 0; v < count; ++v) {
        feeds[voices[v].output != 0 ? 1 : 0] = true;
    }
    // The lanes that carry a voice: the sums are read only there.
    const int widest = singles > count - singles ? singles : count - singles;
    const int lanesUsed = widest < kLanes ? widest : kLanes;

    Float sums[kMaxOutputs][2][kChunkFrames];
    for (int start = 0; start < frames; start += kChunkFrames) {
        const int chunk = frames - start < kChunkFrames ? frames - start : kChunkFrames;
        for (auto& output : sums) {
            for (auto& channel : output) {
                for (int i = 0; i < chunk; ++i) {
                    channel[i] = Float{};
                }
            }
        }
        bool anyRunning = false;
        for (int p = 0; p < singlePassCount; ++p) {
            if (singleRunning[p]) {
                singleRunning[p] = singlePasses[p].run(chunk, sums);
                anyRunning = true;
            }
        }
        for (int p = 0; p < doublePassCount; ++p) {
            if (doubleRunning[p]) {
                doubleRunning[p] = doublePasses[p].run(chunk, sums);
                anyRunning = true;
            }
        }
        if (!anyRunning) {
            break;
        }
        for (int o = 0; o < kMaxOutputs; ++o) {
            if (!feeds[o]) {
                continue;
            }
            float* out = outputs[o] + 2 * start;
            int i = 0;
            if constexpr (kLanes == 4) {
                // Four frames at a time, their lanes summed in registers.
                for (; i + kLanes <= chunk; i += kLanes) {
                    lanes::addInterleaved(out + 2 * i, lanes::sumEach(sums[o][0] + i),
                                          lanes::sumEach(sums[o][1] + i));
                }
            }
            for (; i < chunk; ++i) {
                float left = 0.0f;
                float right = 0.0f;
                for (int v = 0; v < lanesUsed; ++v) {
                    left += sums[o][0][i][v];
                    right += sums[o][1][i][v];
                }
                out[2 * i] += left;
                out[2 * i + 1] += right;
            }
        }
    }
    for (int p = 0; p < singlePassCount; ++p) {
        if (singleRunning[p]) {
            singlePasses[p].storeLive();
        }
    }
    for (int p = 0; p < doublePassCount; ++p) {
        if (doubleRunning[p]) {
            doublePasses[p].storeLive();
        }
    }
}

template <typename L>
void VoiceLanes::renderFew(Voice* voices, int count, float* const* outputs, int frames) {
    using Float = typename L::Float;
    constexpr int kLanes = L::kCount;
    static_assert(kChunkFrames % kLanes == 0);
    constexpr float kSecondsPerFrame = 1.0f / static_cast<float>(kSynthSampleRate);
    constexpr float kLength = WavetableOscillator::kTableLengthF;

    // Each voice's note values in every lane.
    Pass<L> notes[kFewVoices];
    Frames frameOf[kFewVoices];
    for (int v = 0; v < count; ++v) {
        for (int lane = 0; lane < kLanes; ++lane) {
            notes[v].loadLane(lane, voices[v]);
        }
    }

    for (int start = 0; start < frames; start += kChunkFrames) {
        const int chunk = frames - start < kChunkFrames ? frames - start : kChunkFrames;
        bool anySounding = false;
        for (int v = 0; v < count; ++v) {
            Voice& one = voices[v];
            Frames& at = frameOf[v];
            at.sounding = 0;
            if (one.finished) {
                continue;
            }
            // Times and phases, frame by frame, as the scalar voice steps them.
            float time = one.time;
            float phase = one.phase;
            float detunedPhase = one.detunedPhase;
            for (int i = 0; i < chunk; ++i) {
                const float next = time + kSecondsPerFrame;
                if (next > one.duration) {
                    // This frame and the rest of the buffer get nothing from the voice.
                    one.finished = true;
                    time = next;
                    break;
                }
                time = next;
                at.time[i] = time;
                at.phase[i] = phase;
                at.detunedPhase[i] = detunedPhase;
                at.sounding = i + 1;
                phase += one.phaseStep;
                if (phase > kLength) {
                    phase -= kLength;
                    phase = phase > kLength ? __builtin_fmodf(phase, kLength) : phase;
                }
                detunedPhase += one.detunedPhaseStep;
                if (detunedPhase > kLength) {
                    detunedPhase -= kLength;
                    detunedPhase =
                        detunedPhase > kLength ? __builtin_fmodf(detunedPhase, kLength) : detunedPhase;
                }
            }
            one.time = time;
            one.phase = phase;
            one.detunedPhase = detunedPhase;
            if (at.sounding == 0) {
                continue;
            }
            anySounding = true;
            // The lanes past the note's end repeat its last frame, so they compute finite values.
            const int padded = (at.sounding + kLanes - 1) / kLanes * kLanes;
            for (int i = at.sounding; i < padded; ++i) {
                at.time[i] = at.time[at.sounding - 1];
                at.phase[i] = at.phase[at.sounding - 1];
                at.detunedPhase[i] = at.detunedPhase[at.sounding - 1];
            }
            // Everything but the filter, kLanes frames at a time, in two loops: the envelopes
            // to the cutoff, then the cutoff to the filter's coefficients. Each group's chain
            // through both is long (two divisions); cut in two, the processor overlaps more
            // groups. The units work on copies held in registers.
            const Pass<L>& note = notes[v];
            WavetableOscillatorLanes<L> oscillator = note.oscillator;
            WavetableOscillatorLanes<L> detuned = note.detuned;
            typename FilterOf<L>::Type filter;
            for (int i = 0; i < padded; i += kLanes) {
                Float time4;
                Float phase4;
                Float detuned4;
                __builtin_memcpy(&time4, at.time + i, sizeof(Float));
                __builtin_memcpy(&phase4, at.phase + i, sizeof(Float));
                __builtin_memcpy(&detuned4, at.detunedPhase + i, sizeof(Float));
                oscillator.setPhases(phase4);
                detuned.setPhases(detuned4);
                const Float sound = voice::source(note, oscillator, detuned);
                const Float amplitude = note.amplitude.at(time4);
                const Float cutoffHz = voice::cutoff(note, time4);
                __builtin_memcpy(at.sound + i, &sound, sizeof(Float));
                __builtin_memcpy(at.amplitude + i, &amplitude, sizeof(Float));
                __builtin_memcpy(at.cutoffHz + i, &cutoffHz, sizeof(Float));
            }
            for (int i = 0; i < padded; i += kLanes) {
                Float cutoffHz;
                Float sound;
                __builtin_memcpy(&cutoffHz, at.cutoffHz + i, sizeof(Float));
                __builtin_memcpy(&sound, at.sound + i, sizeof(Float));
                filter.setCutoffAndResonance(cutoffHz, note.resonance);
                storeFilterFrames(filter, sound, at, i, count == 1);
            }
        }
        if (!anySounding) {
            break;
        }
        // The filters, frame by frame, the voices' feedback chains side by side.
        switch (count) {
            case 1:
                filterFrames<L, 1>(voices, frameOf, chunk);
                break;
            case 2:
                filterFrames<L, 2>(voices, frameOf, chunk);
                break;
            case 3:
                filterFrames<L, 3>(voices, frameOf, chunk);
                break;
            default:
                filterFrames<L, kFewVoices>(voices, frameOf, chunk);
                break;
        }
        // Drive, envelope and pan, kLanes frames at a time, into the voice's output.
        for (int v = 0; v < count; ++v) {
            const Frames& at = frameOf[v];
            const Pass<L>& note = notes[v];
            float* out = outputs[voices[v].output != 0 ? 1 : 0] + 2 * start;
            for (int i = 0; i < at.sounding; i += kLanes) {
                Float filtered;
                Float amplitude;
                __builtin_memcpy(&filtered, at.filtered + i, sizeof(Float));
                __builtin_memcpy(&amplitude, at.amplitude + i, sizeof(Float));
                Float left;
                Float right;
                voice::output(note, filtered, amplitude, left, right);
                const int lanes = at.sounding - i < kLanes ? at.sounding - i : kLanes;
                if (lanes == kLanes) {
                    lanes::addInterleaved(out + 2 * i, left, right);
                    continue;
                }
                for (int lane = 0; lane < lanes; ++lane) {
                    out[2 * (i + lane)] += left[lane];
                    out[2 * (i + lane) + 1] += right[lane];
                }
            }
        }
    }
}

template <typename H>
void VoiceLanes::storeFilterFrames(const LadderFilterLanes<H>& filter, const typename H::Float& sound,
                                   Frames& at, int i, bool lone) {
    using Double = typename H::Double;
    if (lone) {
        Double terms[LadderFilter::Ahead::kTerms];
        LadderFilter::Ahead::plan(__builtin_convertvector(sound, Double), filter.poles(), filter.dampings(),
                                  filter.feedbacks(), terms);
        for (int t = 0; t < LadderFilter::Ahead::kTerms; ++t) {
            __builtin_memcpy(at.ahead[t] + i, &terms[t], sizeof(Double));
        }
    }
    __builtin_memcpy(at.cutoff + i, &filter.cutoffs(), sizeof(Double));
    if (lone) {
        // The plan holds p, k and r already.
        return;
    }
    __builtin_memcpy(at.p + i, &filter.poles(), sizeof(Double));
    __builtin_memcpy(at.k + i, &filter.dampings(), sizeof(Double));
    __builtin_memcpy(at.r + i, &filter.feedbacks(), sizeof(Double));
}

template <typename W, typename H>
void VoiceLanes::storeFilterFrames(const LadderFilterHalves<W, H>& filter, const typename W::Float& sound,
                                   Frames& at, int i, bool lone) {
    typename H::Float halves[2];
    __builtin_memcpy(halves, &sound, sizeof(halves));
    storeFilterFrames(filter.half(0), halves[0], at, i, lone);
    storeFilterFrames(filter.half(1), halves[1], at, i + H::kCount, lone);
}

template <typename L, int N>
void VoiceLanes::filterFrames(Voice* voices, Frames* frameOf, int chunk) {
    if constexpr (N == 1) {
        Frames& at = frameOf[0];
        if (at.sounding > 0) {
            LadderFilter::State<double>& state = voices[0].filter;
            LadderFilter::Ahead::run<L>(state, &at.ahead[0][0], kChunkFrames, at.filtered, at.sounding);
            const int last = at.sounding - 1;
            state.cutoff = at.cutoff[last];
            state.resonance = static_cast<double>(voices[0].resonance);
            state.p = at.ahead[LadderFilter::Ahead::P][last];
            state.k = at.ahead[LadderFilter::Ahead::K][last];
            state.r = at.ahead[LadderFilter::Ahead::R][last];
        }
        return;
    }
    LadderFilter::State<double> state[N];
    for (int v = 0; v < N; ++v) {
        state[v] = voices[v].filter;
    }
    for (int i = 0; i < chunk; ++i) {
        for (int v = 0; v < N; ++v) {
            Frames& at = frameOf[v];
            if (i < at.sounding) {
                state[v].cutoff = at.cutoff[i];
                state[v].resonance = static_cast<double>(voices[v].resonance);
                state[v].p = at.p[i];
                state[v].k = at.k[i];
                state[v].r = at.r[i];
                at.filtered[i] = LadderFilter::step<L>(state[v], at.sound[i]);
            }
        }
    }
    for (int v = 0; v < N; ++v) {
        voices[v].filter = state[v];
    }
}
