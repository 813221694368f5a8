#include "src/music/SimpleSynth.h"

#include <cmath>

namespace {

// The cutoff runs from 50 Hz (filterCutoff 0) to 11025 Hz (filterCutoff 1 with the envelope
// fully open).
constexpr float kCutoffOffsetHz = 50.0f;
constexpr float kCutoffTopHz = 11025.0f;
constexpr float kCutoffSpanHz = kCutoffTopHz - kCutoffOffsetHz;
// Output gain at level 1.
constexpr float kLevelScale = 0.125f;
// The second sawtooth's frequency as a share of the note's.
constexpr float kDetuneFactor = 0.999f;

// One frame of the voice's signal path, on one voice (scalar units, `Float` = float) or on four
// (the units' four-lane twins, `Float` = lanes::Float4): the same units in the same order, so
// each lane's result is bit for bit the scalar one. Conditions on Float select lane by lane.
template <typename Setup, typename Oscillator, typename Filter, typename Float>
[[gnu::always_inline]] inline void voiceFrame(const Setup& setup, Oscillator& oscillator, Oscillator& detuned,
                                              Filter& filter, Float time, Float& left, Float& right) {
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

    const Float sample = driven * (amplitude * setup.levelGain * setup.velocity);
    left = (1.0f - setup.pan) * sample;
    right = setup.pan * sample;
}

}  // namespace

// Everything one voice needs per call, computed before its frame loop.
struct SimpleSynth::RenderSetup {
    float duration = 0.0f;
    Envelope amplitude;
    Envelope filterEnvelope;
    Drive drive;
    float waveAmount = 0.0f;
    float detunedSawAmount = 0.0f;
    bool anyDetuned = false;
    float filterEnvAmount = 0.0f;
    float cutoffBase = 0.0f;
    float cutoffRange = 0.0f;
    float resonance = 0.0f;
    // The output is envelope × levelGain × velocity, multiplied in that order;
    // levelGain = 0.125 × level is exact.
    float levelGain = 0.0f;
    float velocity = 0.0f;
    float pan = 0.5f;
};

SimpleSynth::SimpleSynth() {
    for (const SynthParameterInfo& info : kSynthParameters) {
        values[static_cast<size_t>(info.slot)] = info.defaultValue;
    }
    oscillator.setFrequency(frequency, tableIndex);
    detunedOscillator.setFrequency(detunedFrequency, tableIndex);
}

SimpleSynth::RenderSetup SimpleSynth::makeRenderSetup() const {
    const auto envelope = [this](Parameter attack, Parameter release, Parameter slowAttack,
                                 Parameter fastRelease, float duration) {
        return Envelope(Envelope::makeSegments(value(attack), value(release), duration),
                        flag(slowAttack) ? Envelope::kSlowCurve : Envelope::kFastCurve,
                        flag(fastRelease) ? Envelope::kFastCurve : Envelope::kSlowCurve);
    };
    RenderSetup setup;
    setup.duration = getDuration();
    setup.amplitude = envelope(Parameter::AttackTime, Parameter::ReleaseTime, Parameter::AttackCurve,
                               Parameter::ReleaseCurve, setup.duration);
    setup.filterEnvelope =
        envelope(Parameter::FilterAttackTime, Parameter::FilterReleaseTime, Parameter::FilterAttackCurve,
                 Parameter::FilterReleaseCurve, setup.duration);
    setup.drive = Drive(value(Parameter::DistGain));
    setup.waveAmount = value(Parameter::WaveAmount);
    setup.detunedSawAmount = value(Parameter::DetunedSawAmount);
    setup.anyDetuned = setup.detunedSawAmount > 0.0f;
    setup.filterEnvAmount = value(Parameter::FilterEnvAmount);
    setup.cutoffBase = value(Parameter::FilterCutoff) * kCutoffSpanHz;
    setup.cutoffRange = kCutoffTopHz - setup.cutoffBase;
    setup.resonance = value(Parameter::FilterRes);
    setup.levelGain = kLevelScale * value(Parameter::Level);
    setup.velocity = velocity;
    setup.pan = pan;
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

    time += kSecondsPerFrame;
    if (time > setup.duration) {
        return FrameResult::Finished;
    }
    voiceFrame(setup, oscillator, detunedOscillator, filter, time, left, right);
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
        if constexpr (N == kMaxVoicesTogether) {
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

#ifdef LUNNET_FOUR_LANES

namespace {

// Asked once at start-up, so the audio thread never initialises anything.
const bool kProcessorHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace

// RenderSetup for four voices, lane by lane.
struct SimpleSynth::LaneSetup {
    using Float4 = lanes::Float4;

    Float4 duration{};
    Envelope4 amplitude;
    Envelope4 filterEnvelope;
    Drive4 drive;
    Float4 waveAmount{};
    Float4 detunedSawAmount{};
    bool anyDetuned = false;
    Float4 filterEnvAmount{};
    Float4 cutoffBase{};
    Float4 cutoffRange{};
    lanes::Double4 resonance{};
    Float4 levelGain{};
    Float4 velocity{};
    Float4 pan{};

    void load(int lane, const RenderSetup& one, bool running) {
        duration[lane] = one.duration;
        amplitude.load(lane, one.amplitude);
        filterEnvelope.load(lane, one.filterEnvelope);
        drive.load(lane, one.drive);
        waveAmount[lane] = one.waveAmount;
        detunedSawAmount[lane] = one.detunedSawAmount;
        anyDetuned = anyDetuned || (running && one.anyDetuned);
        filterEnvAmount[lane] = one.filterEnvAmount;
        cutoffBase[lane] = one.cutoffBase;
        cutoffRange[lane] = one.cutoffRange;
        resonance[lane] = static_cast<double>(one.resonance);
        levelGain[lane] = one.levelGain;
        velocity[lane] = one.velocity;
        pan[lane] = one.pan;
    }
};

bool SimpleSynth::renderLanes(SimpleSynth* const* voices, const RenderSetup* setups, bool* running,
                              float* output, int first, int frames) {
    // The lanes pay off with AVX2's four-wide double arithmetic for the filters; without it
    // the scalar renderer is faster than lanes that the compiler has to split.
    return kProcessorHasAvx2 && renderLanesAvx2(voices, setups, running, output, first, frames);
}

// AVX2 without fused multiply-add: every operation is rounded as in the scalar code.
[[gnu::target("avx2"), gnu::noinline]] bool SimpleSynth::renderLanesAvx2(SimpleSynth* const* voices,
                                                                         const RenderSetup* setups,
                                                                         bool* running, float* output,
                                                                         int first, int frames) {
    using lanes::Float4;
    using lanes::Int4;
    LaneSetup setup;
    WavetableOscillator4 oscillator;
    WavetableOscillator4 detunedOscillator;
    LadderFilter4 filter;
    Float4 time{};
    Int4 live{};
    for (int v = 0; v < lanes::kCount; ++v) {
        const SimpleSynth& voice = *voices[v];
        setup.load(v, setups[v], running[v]);
        oscillator.load(v, voice.oscillator);
        detunedOscillator.load(v, voice.detunedOscillator);
        filter.load(v, voice.filter);
        time[v] = voice.time;
        live[v] = running[v] ? -1 : 0;
    }
    // The filter is written back whole, so the voice is left exactly as the scalar renderer
    // leaves it.
    const auto storeLane = [&](int v, float laneTime) {
        SimpleSynth& voice = *voices[v];
        voice.time = laneTime;
        oscillator.store(v, voice.oscillator);
        detunedOscillator.store(v, voice.detunedOscillator);
        filter.store(v, voice.filter);
    };

    for (int i = first; i < frames; ++i) {
        const Float4 nextTime = time + kSecondsPerFrame;
        const Int4 finishing = (nextTime > setup.duration) & live;
        if (lanes::any(finishing)) {
            // This frame and the rest of the buffer get nothing from these voices.
            for (int v = 0; v < lanes::kCount; ++v) {
                if (finishing[v] != 0) {
                    storeLane(v, nextTime[v]);
                    voices[v]->active = false;
                    running[v] = false;
                    live[v] = 0;
                }
            }
            if (!lanes::any(live)) {
                return true;
            }
        }
        time = nextTime;

        Float4 left;
        Float4 right;
        voiceFrame(setup, oscillator, detunedOscillator, filter, time, left, right);
        for (int v = 0; v < lanes::kCount; ++v) {
            if (live[v] != 0) {
                output[2 * i] += left[v];
                output[2 * i + 1] += right[v];
            }
        }
    }
    for (int v = 0; v < lanes::kCount; ++v) {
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
    const float playedFrequency = value(Parameter::Octave) * newFrequency;
    // A frequency that is not a positive number would send the oscillators outside their
    // tables; such a note is not played.
    if (!(playedFrequency > 0.0f) || !std::isfinite(playedFrequency)) {
        return;
    }
    frequency = playedFrequency;
    detunedFrequency = kDetuneFactor * frequency;
    tableIndex = WavetableOscillator::tableIndexFor(frequency);
    oscillator.setFrequency(frequency, tableIndex);
    detunedOscillator.setFrequency(detunedFrequency, tableIndex);
    velocity = newVelocity;
    pan = newPan;
    delayPending = true;
    active = true;
    time = 0.0f;
    delay = newDelay;
}

int SimpleSynth::findParameter(const std::string& name) {
    for (const SynthParameterInfo& info : kSynthParameters) {
        if (name == info.name) {
            return static_cast<int>(info.slot);
        }
    }
    return -1;
}

void SimpleSynth::setParameter(const std::string& name, float value, bool raw) {
    const int index = findParameter(name);
    if (index < 0) {
        return;
    }
    const auto slot = static_cast<Parameter>(index);
    values[static_cast<size_t>(index)] = storedParameterValue(slot, value, raw);
}

float SimpleSynth::getParameter(int index) const {
    if (index < 0 || index >= kNumSynthParameterSlots) {
        return 0.0f;
    }
    return values[static_cast<size_t>(index)];
}

std::string SimpleSynth::getParameterName(int index) const {
    if (index < 0 || index >= kNumSynthParameterSlots) {
        return "";
    }
    return std::string(kSynthParameters[static_cast<size_t>(index)].name);
}
