/*
 * Renders notes of a subtractive synthesizer: a mix of sawtooth and square tables runs through an
 * enveloped filter, a soft clip and an amplitude envelope, and is added to a stereo buffer. noteOn
 * picks the tables for the pitch and restarts the note's clock; each render call then derives a
 * RenderSetup from the parameters and advances the voice frame by frame until its duration has
 * passed, which makes it inactive. Parameters are addressed by name or index, and both follow the
 * order of one name table. The wave tables are shared by all voices.
 */
#include "src/SimpleSynth.h"

#include <cmath>

namespace {

// The position of a name is its parameter index. The cases in setParameter and getParameter use
// the same numbers, so a name can be inserted or moved only together with them.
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

// 2π as the tables have always been built with it.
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

// Powers of two in steps of 1/64, from 1 at j = 0 to about 1.978 at j = 63; entry 32 is the square
// root of 2.
const std::array<double, 64> SimpleSynth::kExp2Sixtyfourths = [] {
    std::array<double, 64> table{};
    for (int j = 0; j < 64; ++j) {
        table[static_cast<size_t>(j)] = std::exp2(static_cast<double>(j) / 64.0);
    }
    return table;
}();

SimpleSynth::WaveTables::WaveTables() {
    for (int k = 0; k < kNumTables; ++k) {
        // Each table halves the limit of the one before, which leaves high notes fewer overtones
        // above half the sample rate. For k = 3 the limit is 16: the sawtooth gets harmonics 1 to
        // 15, the square the odd ones from 1 to 31.
        const int limit = 128 >> k;
        // Sawtooth: every harmonic 1 … limit − 1.
        fillTable(saw[static_cast<size_t>(k)], [limit](auto&& add) {
            for (int h = 1; h <= limit - 1; ++h)
                add(h);
        });
        // Square: odd harmonics 1 … 2 × limit − 1.
        fillTable(square[static_cast<size_t>(k)], [limit](auto&& add) {
            for (int h = 1; h <= 2 * limit - 1; h += 2)
                add(h);
        });
    }
}

const SimpleSynth::WaveTables& SimpleSynth::sharedTables() {
    // Built on the first call and kept for the rest of the program. The constructor makes that
    // call, so a later noteOn finds the tables ready and does not spend time computing them.
    static const WaveTables tables;
    return tables;
}

int SimpleSynth::tableIndexFor(float frequency) {
    int k = 0;
    // A limit belongs to the lower table: 440 Hz gives 0, 441 Hz gives 1 and 700 Hz gives 2. The
    // index stops at the last table however high the frequency is.
    while (k < kNumTables - 1 && !(frequency <= kTableLimits[k])) {
        ++k;
    }
    return k;
}

SimpleSynth::EnvelopeSegments SimpleSynth::makeSegments(float attackFraction, float releaseFraction,
                                                        float duration) {
    EnvelopeSegments segments;
    // The factor 0.999 leaves time for the release even at an attack fraction of 1. With both
    // fractions 0.5 and a duration of 2, the attack takes 0.999, the release half of the remaining
    // 1.001, that is 0.5005, and the release starts at 1.4995.
    segments.attack = attackFraction * 0.999f * duration;
    segments.release = (duration - segments.attack) * releaseFraction;
    segments.releaseStart = segments.attack + (duration - (segments.attack + segments.release));
    segments.inverseAttack = 1.0f / segments.attack;
    segments.inverseRelease = 1.0f / segments.release;
    return segments;
}

SimpleSynth::SimpleSynth() {
    // Gives the table pointers valid targets before the first noteOn.
    const WaveTables& tables = sharedTables();
    sawTable = &tables.saw[0];
    squareTable = &tables.square[0];
}

inline float SimpleSynth::readTable(const std::array<float, kTableLength>& table, float position) {
    // The position must not be negative, as it becomes an index. wrapPhase can return exactly the
    // table length, which is read as entry 0. The last entry blends into the first: 1023.25 gives
    // 0.75 of entry 1023 and 0.25 of entry 0.
    int n = static_cast<int>(position);
    const float t = position - static_cast<float>(n);
    if (n >= kTableLength) {
        n = 0;
    }
    const int next = n >= kTableLength - 1 ? 0 : n + 1;
    return (1.0f - t) * table[static_cast<size_t>(n)] + t * table[static_cast<size_t>(next)];
}

inline float SimpleSynth::wrapPhase(float position) {
    // One subtraction is enough while a step is no longer than the table: 1030 becomes 6. The fmod
    // handles larger steps, which very high frequencies can cause.
    if (position > kTableLengthF) {
        position -= kTableLengthF;
        if (position > kTableLengthF) {
            position = std::fmod(position, kTableLengthF);
        }
    }
    return position;
}

// Gathers what stays fixed during one render call. Changes to the values read here, such as level
// or the envelope times, are heard from the next call on, whereas renderFrame reads waveAmount,
// filterRes, distGain and pan afresh for each frame.
SimpleSynth::RenderSetup SimpleSynth::makeRenderSetup() const {
    RenderSetup setup;
    // Table entries to advance per output frame, equal to tableLength × frequency / kSampleRate.
    setup.phaseStep = static_cast<float>(tableLength) / (kSampleRate / frequency);
    setup.detunedPhaseStep = static_cast<float>(tableLength) / (kSampleRate / detunedFrequency);
    setup.duration = 2.0f * noteLength;
    setup.amplitudeSegments = makeSegments(attackTime, releaseTime, setup.duration);
    setup.filterSegments = makeSegments(filterAttackTime, filterReleaseTime, setup.duration);
    setup.amplitudeAttackShape = attackCurve ? kSlowCurve : kFastCurve;
    // The release flags select the opposite curve from the attack flags: a set flag means
    // kSlowCurve for an attack but kFastCurve for a release.
    setup.amplitudeReleaseShape = releaseCurve ? kFastCurve : kSlowCurve;
    setup.filterAttackShape = filterAttackCurve ? kSlowCurve : kFastCurve;
    setup.filterReleaseShape = filterReleaseCurve ? kFastCurve : kSlowCurve;
    // A filterCutoff of 1 gives 10975, which becomes 11025 with the 50 that renderFrame adds.
    setup.cutoffBase = filterCutoff * 10975.0f;
    setup.outputGain = 0.125f * level * velocity;
    return setup;
}

inline SimpleSynth::FrameResult SimpleSynth::renderFrame(const RenderSetup& setup, float& left,
                                                         float& right) {
    // A delay of n frames keeps the first n − 1 frames silent.
    if (delayPending && delay >= 0) {
        // With a delay of 3, two frames return Waiting and the third sounds. Delays of 0 and 1
        // both sound on the first frame, and a negative delay skips this block.
        --delay;
        if (delay > 0) {
            return FrameResult::Waiting;
        }
        delayPending = false;
    }

    // The clock moves before the envelopes are read, so the first sounding frame is at timeStep,
    // not at 0.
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
    // waveAmount crossfades the two waves: 0 is pure sawtooth, 1 pure square, and 0.25 takes three
    // quarters of the sawtooth. The detuned sawtooth is added on top instead of being part of the
    // crossfade.
    float oscillator =
        (1.0f - waveAmount) * readTable(saw, phase) + waveAmount * readTable(*squareTable, phase);
    if (detunedSawAmount > 0.0f) {
        oscillator += detunedSawAmount * readTable(saw, detunedPhase);
    }
    phase = wrapPhase(phase + setup.phaseStep);
    // Advances even while the detuned sawtooth is off, so its phase keeps running if the amount is
    // raised during a note.
    detunedPhase = wrapPhase(detunedPhase + setup.detunedPhaseStep);

    // The envelope opens the cutoff towards 11025 Hz or closes it towards 0.
    const float cutoff =
        setup.cutoffBase +
        filterEnvelope * (filterEnvelope < 0.0f ? setup.cutoffBase : 11025.0f - setup.cutoffBase);
    // With a base of 5000, an envelope of 0.5 gives 5000 + 0.5 × 6025 = 8012.5 and one of -0.5
    // gives 2500. The added 50 keeps the cutoff above zero when an envelope of -1 closes it
    // completely.
    filter.setCutoffAndResonance(static_cast<double>(cutoff + 50.0f), static_cast<double>(filterRes));
    const float filtered = filter.process(oscillator);

    // The clip comes before the amplitude envelope, so the amount of distortion does not fade
    // along with the note's volume.
    const float driven = softClip(distGain * filtered);
    const float sample = driven * (amplitude * setup.outputGain);
    // Linear panning: 0 is left, 1 is right, and 0.5 sends half of the sample to each side.
    left = (1.0f - pan) * sample;
    right = pan * sample;
    return FrameResult::Sounding;
}

// Renders N voices side by side and adds them to the interleaved stereo output, which must already
// hold valid samples. It does not test whether a voice is active, so callers do that first, as
// process does.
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
        // left and right are filled for a Sounding result alone, and sounding guards them from
        // being read otherwise.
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

// The template's body is in this source file, so other files can link against just these four
// group sizes; a larger group needs its own line here.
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
    // octave is a factor on the frequency and is applied here, so changing it affects the next
    // note, not the one sounding.
    const float playedFrequency = octave * newFrequency;
    // A frequency that is not a positive number would send the oscillators outside their
    // tables; such a note is not played.
    if (!(playedFrequency > 0.0f) || !std::isfinite(playedFrequency)) {
        // Nothing has been changed at this point, so a note that is already sounding goes on.
        return;
    }
    frequency = playedFrequency;
    // Slightly flat, so the two sawtooths drift against each other: 440 Hz is paired with 439.56
    // Hz, a beat of 0.44 Hz.
    detunedFrequency = 0.999f * frequency;
    tableIndex = tableIndexFor(frequency);
    sawTable = &tables.saw[static_cast<size_t>(tableIndex)];
    squareTable = &tables.square[static_cast<size_t>(tableIndex)];
    velocity = newVelocity;
    pan = newPan;
    delayPending = true;
    active = true;
    // Restarts both envelopes, since they share this clock. The oscillator phases are left where
    // they were, so a retriggered voice continues its waveform.
    time = 0.0f;
    delay = newDelay;
}

int SimpleSynth::findParameter(const std::string& name) {
    for (int i = 0; i <= kLevelIndex; ++i) {
        if (name == kParameterNames[i]) {
            return i;
        }
    }
    // No case has this index, so setParameter ignores unknown names.
    return -1;
}

// With raw set, numbers are stored as the synth uses them; otherwise value is a control position
// that some parameters map to their own range. getParameter returns the stored form, so its
// results must be passed back with raw set: a stored distGain of 4 would otherwise become 13.
void SimpleSynth::setParameter(const std::string& name, float value, bool raw) {
    const auto flag = [value] { return value > 0.5f; };
    switch (findParameter(name)) {
        case 0:
            waveAmount = value;
            break;
        case 1:
            // The average of the curved and the straight control position.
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
            // Maps 0 to 1 onto 0.05 to 1, so the lowest position still gives a note some length.
            noteLength = raw ? value : 0.95f * value + 0.05f;
            break;
        case 13:
            distGain = raw ? value : 3.0f * value + 1.0f;
            break;
        case 14:
            // The control counts octaves downwards: 0, 1, 2, 3 and 4 give factors 4, 2, 1, 0.5 and
            // 0.25. The thresholds lie 0.1 below the whole numbers, so a value slightly under one,
            // such as 1.95, still selects it.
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
    // Flags come back as 1 or 0, on either side of the 0.5 threshold in setParameter, so they
    // survive a round trip.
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
    // An index outside the table gives an empty name, matching the 0 that getParameter returns for
    // it.
    if (index < 0 || index > kLevelIndex) {
        return "";
    }
    return kParameterNames[index];
}
