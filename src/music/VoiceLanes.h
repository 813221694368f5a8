#pragma once

#include "src/music/Drive.h"
#include "src/music/Envelope.h"
#include "src/music/LadderFilter.h"
#include "src/music/Lanes.h"
#include "src/music/VoiceFrame.h"
#include "src/music/WavetableOscillator.h"

// The lane renderer: up to 128 sounding voices (both of the game's groups together) rendered
// side by side, a voice in each lane of a vector, so that one voice costs one vector pass and
// eight cost the same. Voices are copied out into plain `Voice` records and back, so the
// vector code touches no SimpleSynth and no inline function of another file.
//
// Two builds of one template: `renderAvx2` (eight lanes, AVX2 with fused multiply-add,
// VoiceLanesAvx2.cpp, the one file built for AVX2) and `renderPortable` (four lanes, the
// baseline instruction set). `render` takes AVX2 where the processor has it, asked once at
// start-up, unless the portable path is forced (setPortableForced, or LUNNET_SYNTH_PORTABLE=1
// in the environment at start-up). The paths agree within 1e-6 per sample; the portable path
// gives exactly what SimpleSynth's scalar renderer gives. Tests: SimpleSynth and
// ThrumvaleSounder (both paths against the plain arithmetic), VoiceLanes (paths side by side).
//
// Audio thread; no allocation (the lanes live on the stack, about 40 kB).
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

    // Adds `count` voices (at most kMaxVoices) into their outputs (interleaved stereo,
    // `frames` frames each), on the fastest path allowed.
    static void render(Voice* voices, int count, float* const* outputs, int frames);
    static void renderPortable(Voice* voices, int count, float* const* outputs, int frames);
    // Only where hasAvx2().
    static void renderAvx2(Voice* voices, int count, float* const* outputs, int frames);

    // The processor has AVX2 and FMA (and the build has the AVX2 file).
    static bool hasAvx2();
    // Tests and benchmarks: force the portable path, or allow AVX2 again. Not while rendering.
    static void setPortableForced(bool forced);
    static bool isPortableForced();

    // The renderer of one lane layout (Lanes.h), built by the two files above.
    template <typename L>
    static void renderLanes(Voice* voices, int count, float* const* outputs, int frames);

private:
    static constexpr int kChunkFrames = 64;
    template <typename L>
    struct Pass;
};

// Up to L::kCount voices in lanes: their note values (the `setup` of voice::frame) and their
// units' twins. Lanes without a voice, and voices whose note ended, are not `live` and add
// nothing.
template <typename L>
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
    LadderFilterLanes<L> filter;
    Float time{};
    Int live{};
    Int output{};
    Voice* voices = nullptr;
    int used = 0;

    void load(Voice* first, int count) {
        voices = first;
        used = count;
        for (int v = 0; v < count; ++v) {
            const Voice& one = first[v];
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
        Voice& one = voices[v];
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
                        voices[v].finished = true;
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
    Pass<L> passes[kMaxPasses];
    bool running[kMaxPasses] = {};
    const int passCount = (count + kLanes - 1) / kLanes;
    bool feeds[kMaxOutputs] = {};
    for (int p = 0; p < passCount; ++p) {
        const int first = p * kLanes;
        passes[p].load(voices + first, count - first < kLanes ? count - first : kLanes);
        running[p] = true;
    }
    for (int v = 0; v < count; ++v) {
        feeds[voices[v].output != 0 ? 1 : 0] = true;
    }
    // The lanes that carry a voice: the sums are read only there.
    const int lanesUsed = count < kLanes ? count : kLanes;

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
        for (int p = 0; p < passCount; ++p) {
            if (running[p]) {
                running[p] = passes[p].run(chunk, sums);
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
            for (int i = 0; i < chunk; ++i) {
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
    for (int p = 0; p < passCount; ++p) {
        if (running[p]) {
            passes[p].storeLive();
        }
    }
}
