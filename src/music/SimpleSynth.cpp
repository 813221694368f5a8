/*
 * Plays one note per voice by two routes: process steps the voice frame by frame, while
 * renderGroups copies voices into lanes, renders them together and copies the advanced state back.
 * Both start from makeRenderSetup, which turns the stored parameters into constants for the call,
 * so a parameter changed between calls alters a note already sounding. noteOn only records the
 * note and marks the voice active; rendering clears that mark once time passes the note's
 * duration.
 */
#include "src/music/SimpleSynth.h"

#include <algorithm>
#include <cmath>

#include "src/music/DenormalsFlushed.h"
#include "src/music/VoiceFrame.h"

namespace {

using voice::kCutoffSpanHz;
using voice::kCutoffTopHz;
using voice::kDetuneFactor;
using voice::kLevelScale;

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
    // 0.125 × level × velocity.
    float gain = 0.0f;
    float pan = 0.5f;
};

SimpleSynth::SimpleSynth() {
    // The defaults are already stored values, so they skip storedParameterValue: the octave
    // default 1 is a factor, and mapped as a position it would become 2.
    for (const SynthParameterInfo& info : kSynthParameters) {
        values[static_cast<size_t>(info.slot)] = info.defaultValue;
    }
    oscillator.setFrequency(frequency, tableIndex);
    detunedOscillator.setFrequency(detunedFrequency, tableIndex);
}

SimpleSynth::RenderSetup SimpleSynth::makeRenderSetup() const {
    // A flag of 0 picks the fast curve for an attack but the slow one for a release, and 1 the
    // reverse, so the two flag arguments are not interchangeable.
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
    // What is left above the base, so base plus the whole range lands on kCutoffTopHz whatever
    // filterCutoff is.
    setup.cutoffRange = kCutoffTopHz - setup.cutoffBase;
    setup.resonance = value(Parameter::FilterRes);
    setup.gain = kLevelScale * value(Parameter::Level) * velocity;
    setup.pan = pan;
    return setup;
}

inline SimpleSynth::FrameResult SimpleSynth::renderFrame(const RenderSetup& setup, float& left,
                                                         float& right) {
    // A delay of n frames keeps the first n − 1 frames silent.
    if (delayPending && delay >= 0) {
        // A delay of 3 counts 2, 1, 0 and sounds on the third frame; a delay of 0 drops to −1 and
        // sounds at once, as does a negative one, which skips this block.
        --delay;
        if (delay > 0) {
            return FrameResult::Waiting;
        }
        delayPending = false;
    }

    // Time moves before the frame is made, so a note's first sounding frame lies at 1/44100 s, not
    // 0. Waiting frames have returned above and use up none of the duration.
    time += kSecondsPerFrame;
    if (time > setup.duration) {
        return FrameResult::Finished;
    }
    voice::frame(setup, oscillator, detunedOscillator, filter, time, left, right);
    return FrameResult::Sounding;
}

void SimpleSynth::process(float* output, int frames) {
    if (!active) {
        return;
    }
    // Shortening noteLength below the time already played ends the note at its next frame.
    const RenderSetup setup = makeRenderSetup();
    for (int i = 0; i < frames; ++i) {
        float left = 0.0f;
        float right = 0.0f;
        const FrameResult result = renderFrame(setup, left, right);
        if (result == FrameResult::Finished) {
            // This frame and the rest of the buffer get nothing from the voice.
            active = false;
            return;
        }
        if (result == FrameResult::Sounding) {
            output[2 * i] += left;
            output[2 * i + 1] += right;
        }
    }
}

// Callers must first rule out waitsBeyondNextFrame: the pending delay is cleared here whatever is
// left of it, so a delay of 5 would start four frames early.
VoiceLanes::Voice SimpleSynth::startLane(int output) {
    // The first frame's delay step: a delay of 0 or 1 starts the note at once.
    if (delayPending && delay >= 0) {
        --delay;
        delayPending = false;
    }
    const RenderSetup setup = makeRenderSetup();
    VoiceLanes::Voice lane;
    lane.duration = setup.duration;
    lane.amplitude = setup.amplitude.getSegments();
    lane.amplitudeShapes[0] = setup.amplitude.getAttackShape();
    lane.amplitudeShapes[1] = setup.amplitude.getReleaseShape();
    lane.filterEnvelope = setup.filterEnvelope.getSegments();
    lane.filterEnvelopeShapes[0] = setup.filterEnvelope.getAttackShape();
    lane.filterEnvelopeShapes[1] = setup.filterEnvelope.getReleaseShape();
    lane.driveGain = setup.drive.getGain();
    lane.waveAmount = setup.waveAmount;
    lane.detunedSawAmount = setup.detunedSawAmount;
    lane.filterEnvAmount = setup.filterEnvAmount;
    lane.cutoffBase = setup.cutoffBase;
    lane.cutoffRange = setup.cutoffRange;
    lane.resonance = setup.resonance;
    lane.gain = setup.gain;
    lane.pan = setup.pan;
    lane.output = output;
    lane.sawTable = WavetableOscillator::offsetOf(oscillator.getSawTable());
    lane.squareTable = WavetableOscillator::offsetOf(oscillator.getSquareTable());
    lane.phaseStep = oscillator.getPhaseStep();
    lane.detunedPhaseStep = detunedOscillator.getPhaseStep();
    // From here on the fields are running state, which finishLane reads back after the render;
    // those above are not read back.
    lane.time = time;
    lane.phase = oscillator.getPhase();
    lane.detunedPhase = detunedOscillator.getPhase();
    lane.filter = filter.getState();
    return lane;
}

// Takes back what rendering advances. Without it the next call would render the same stretch of
// the note again, and the voice would not go idle on this route.
void SimpleSynth::finishLane(const VoiceLanes::Voice& lane) {
    time = lane.time;
    oscillator.setPhase(lane.phase);
    detunedOscillator.setPhase(lane.detunedPhase);
    filter.setState(lane.filter);
    active = !lane.finished;
}

void SimpleSynth::renderGroups(const VoiceGroup* groups, int groupCount, int frames) {
    if (frames <= 0) {
        return;
    }
    const DenormalsFlushed flushed;
    VoiceLanes::Voice lanes[VoiceLanes::kMaxVoices];
    SimpleSynth* owners[VoiceLanes::kMaxVoices];
    float* outputs[VoiceLanes::kMaxOutputs] = {};
    int count = 0;
    groupCount = std::min(groupCount, kMaxGroups);
    for (int g = 0; g < groupCount; ++g) {
        const VoiceGroup& group = groups[g];
        outputs[g] = group.output;
        for (int v = 0; v < group.count; ++v) {
            SimpleSynth* voice = group.voices[v];
            if (!voice->active) {
                continue;
            }
            // A note still waiting for its delay (never one of the game's) renders alone, as
            // does a voice beyond what the lanes take.
            if (voice->waitsBeyondNextFrame() || count == VoiceLanes::kMaxVoices) {
                voice->process(group.output, frames);
                continue;
            }
            lanes[count] = voice->startLane(g);
            // owners and lanes share one index, which parts from v once a voice is skipped or a
            // second group begins; the loop after the render relies on it.
            owners[count] = voice;
            ++count;
        }
    }
    if (count == 0) {
        return;
    }
    VoiceLanes::render(lanes, count, outputs, frames);
    for (int v = 0; v < count; ++v) {
        owners[v]->finishLane(lanes[v]);
    }
}

// Starts a note over whatever the voice is playing. The filter is not reset here, so its state
// carries over from the previous note.
void SimpleSynth::noteOn(float newFrequency, int newDelay, float newVelocity, float newPan) {
    // The octave factor is applied here, so changing it later affects only later notes, unlike the
    // parameters makeRenderSetup reads. With 2, 440 Hz plays at 880 Hz and the detuned sawtooth at
    // 879.12 Hz.
    const float playedFrequency = value(Parameter::Octave) * newFrequency;
    // A frequency that is not a positive number would send the oscillators outside their
    // tables; such a note is not played.
    if (!(playedFrequency > 0.0f) || !std::isfinite(playedFrequency)) {
        return;
    }
    frequency = playedFrequency;
    detunedFrequency = kDetuneFactor * frequency;
    // Chosen from the main frequency and used for both oscillators, so the detuned one cannot land
    // on a different table.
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

// Index 16, the level, can be read here, but a loop up to getNumParameters stops at 15. Out of
// range gives 0, which a slot may also hold.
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
