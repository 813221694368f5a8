/*
 * Plays notes on SimpleSynth voices and checks them in two ways: by asking the voice for its
 * state, and by comparing rendered stereo samples with another rendering, with a prefilled value
 * or with synthref::Voice. Parameters are set before noteOn, because the octave takes part in the
 * played frequency. From then on process moves the note's clock along, so the frames rendered so
 * far decide which part of the note a buffer holds.
 */
#include "src/music/SimpleSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "SynthReference.h"

namespace {

constexpr int kOneSecond = 44100;

// The voice adds to what the buffer holds, so `initial` shows through wherever it stays silent. A
// second call goes on with the note where the first one stopped.
std::vector<float> render(SimpleSynth& voice, int frames, float initial = 0.0f) {
    std::vector<float> buffer(2 * static_cast<size_t>(frames), initial);
    voice.process(buffer.data(), frames);
    return buffer;
}

TEST(SimpleSynth, NoteOnChoosesTheTableByTheFrequencyAfterTheOctave) {
    struct Case {
        float octave;
        float given;
        float played;
        int table;
    };
    // The upper limit of a table belongs to it: 440 Hz still reads table 0, 440.01 Hz table 1. The
    // octave multiplies first, so 300 Hz at octave 2 plays as 600 Hz from table 1.
    const Case cases[] = {
        {1.0f, 440.0f, 440.0f, 0},   {1.0f, 440.01f, 440.01f, 1}, {2.0f, 300.0f, 600.0f, 1},
        {1.0f, 660.0f, 660.0f, 1},   {1.0f, 880.0f, 880.0f, 2},   {1.0f, 1100.0f, 1100.0f, 3},
        {1.0f, 1320.0f, 1320.0f, 4}, {1.0f, 1540.0f, 1540.0f, 5}, {1.0f, 1540.5f, 1540.5f, 6},
        {0.5f, 1000.0f, 500.0f, 1},  {4.0f, 55.0f, 220.0f, 0},    {1.0f, 20.0f, 20.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        SimpleSynth voice;
        voice.setParameter("octave", c.octave, true);
        voice.noteOn(c.given, 0, 1.0f, 0.5f);
        EXPECT_TRUE(voice.active);
        EXPECT_EQ(voice.getFrequency(), c.played);
        EXPECT_EQ(voice.getDetunedFrequency(), 0.999f * c.played);
        EXPECT_EQ(voice.getTableIndex(), c.table);
    }
}

TEST(SimpleSynth, FrequenciesThatAreNotPositiveNumbersPlayNothing) {
    // NAN fails every comparison and INFINITY is above zero, so a guard written as `frequency <=
    // 0` would let both through; each must leave the voice inactive.
    for (float frequency : {0.0f, -440.0f, NAN, INFINITY}) {
        SimpleSynth voice;
        voice.noteOn(frequency, 0, 1.0f, 0.5f);
        EXPECT_FALSE(voice.active) << frequency;
    }
    // Absurdly high but positive: plays, and reads inside its tables.
    SimpleSynth voice;
    // The phase moves 1024 · 10000000 / 44100, about 232200 table entries, per frame, so taking
    // one table length off once would not bring it back into range.
    voice.noteOn(1.0e7f, 0, 1.0f, 0.5f);
    for (float sample : render(voice, 1000)) {
        ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST(SimpleSynth, ParametersByIndexAndName) {
    SimpleSynth voice;
    // The count is 16 although 17 slots can be read: level, at index 16, is not counted, so the
    // loops here run to 16 inclusive.
    EXPECT_EQ(voice.getNumParameters(), 16);
    const char* names[] = {"waveAmount",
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
    const float defaults[] = {0, 0.5f, 0, 0, 0, 0.25f, 0.5f, 0.01f, 0, 0, 0.25f, 0.5f, 0.5f, 1, 1, 0, 1};
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(voice.getParameterName(i), names[i]);
        EXPECT_EQ(voice.getParameter(i), defaults[i]) << names[i];
    }
    EXPECT_EQ(voice.getParameterName(17), "");
    EXPECT_EQ(voice.getParameterName(-1), "");
    EXPECT_EQ(voice.getParameter(17), 0.0f);
    EXPECT_EQ(voice.getParameter(-1), 0.0f);
}

TEST(SimpleSynth, SetParameterMapsNormalisedValuesAndStoresRawOnes) {
    struct Case {
        const char* name;
        float value;
        bool raw;
        float stored;
    };
    // The octave falls by halves along the control: 0.89 still gives 4, 0.9 gives 2, 2 gives 1 and
    // 3.9 gives 0.25. The cutoff averages the position and its slow curve: (0.5 + 0.1) / 2 = 0.3.
    // Curve flags become 0 or 1 even when raw, so 0.51 stores 1.
    const Case cases[] = {
        {"octave", 2.0f, false, 1.0f},
        {"octave", 2.0f, true, 2.0f},
        {"octave", 0.0f, false, 4.0f},
        {"octave", 0.89f, false, 4.0f},
        {"octave", 0.9f, false, 2.0f},
        {"octave", 3.0f, false, 0.5f},
        {"octave", 3.9f, false, 0.25f},
        {"filterCutoff", 0.5f, false, 0.5f * 0.1f + 0.25f},  // g(0.5, −9) = 0.1
        {"filterCutoff", 1.0f, false, 1.0f},
        {"filterCutoff", 0.5f, true, 0.5f},
        {"noteLength", 1.0f, false, 1.0f},
        {"noteLength", 0.0f, false, 0.05f},
        {"noteLength", 0.3f, true, 0.3f},
        {"distGain", 0.5f, false, 2.5f},
        {"distGain", 0.5f, true, 0.5f},
        {"attackCurve", 0.5f, false, 0.0f},
        {"attackCurve", 0.51f, false, 1.0f},
        {"releaseCurve", 0.51f, true, 1.0f},
        {"filterAttackCurve", 1.0f, false, 1.0f},
        {"filterReleaseCurve", 0.2f, true, 0.0f},
        {"waveAmount", 0.7f, false, 0.7f},
        {"level", 0.3f, false, 0.3f},
    };
    for (const Case& c : cases) {
        SimpleSynth voice;
        voice.setParameter(c.name, c.value, c.raw);
        const int index = SimpleSynth::findParameter(c.name);
        // An unknown name yields −1, for which getParameter returns 0; without this stop, a case
        // that expects 0 would pass on a misspelt name.
        ASSERT_GE(index, 0);
        EXPECT_NEAR(voice.getParameter(index), c.stored, 1e-7)
            << c.name << " " << c.value << " raw " << c.raw;
    }
    // Unknown and wrongly cased names change nothing.
    SimpleSynth voice;
    voice.setParameter("OCTAVE", 2.0f, true);
    voice.setParameter("octave ", 2.0f, true);
    voice.setParameter("", 2.0f, true);
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(voice.getParameter(i), SimpleSynth().getParameter(i));
    }
}

TEST(SimpleSynth, EnvelopeSegmentsOfTheDefaultNote) {
    SimpleSynth voice;
    EXPECT_EQ(voice.getDuration(), 1.0f);
    // With a duration of 1 s the attack is 0.25 · 0.999 = 0.24975 s. The release is half of the
    // remaining 0.75025 s, so 0.375125 s, and starts at 1 − 0.375125 = 0.624875 s.
    const Envelope::Segments segments = Envelope::makeSegments(0.25f, 0.5f, 1.0f);
    EXPECT_NEAR(segments.attack, 0.24975f, 1e-7);
    EXPECT_NEAR(segments.release, 0.375125f, 1e-7);
    EXPECT_NEAR(segments.releaseStart, 0.624875f, 1e-7);
    // Curves: slow start (−9) and fast start (−1/3).
    EXPECT_NEAR(Envelope::curve(0.5f, Envelope::kSlowCurve), 0.1f, 1e-7);
    EXPECT_NEAR(Envelope::curve(0.5f, Envelope::kFastCurve), 0.75f, 1e-6);
    const float slow = Envelope::kSlowCurve;
    const float fast = Envelope::kFastCurve;
    // The third argument shapes the attack, the fourth the release. Halfway through the release
    // the value is 1 minus the curve at 0.5: 0.9 with the slow curve, 0.25 with the fast one.
    EXPECT_NEAR(Envelope::at(segments, 0.24975f / 2.0f, fast, slow), 0.75f, 1e-5);
    EXPECT_EQ(Envelope::at(segments, 0.5f, fast, slow), 1.0f);
    EXPECT_NEAR(Envelope::at(segments, 0.624875f + 0.375125f / 2.0f, fast, slow), 0.9f, 1e-5);
    EXPECT_NEAR(Envelope::at(segments, 0.624875f + 0.375125f / 2.0f, fast, fast), 0.25f, 1e-5);
}

TEST(SimpleSynth, NoteEndsAfterItsDurationAndAddsNothingAfterwards) {
    // The voice's clock is a single-precision sum of 1/44100 s steps; the note sounds while
    // it has not passed the duration (1 s by default, a little over 44100 frames).
    int soundingFrames = 0;
    // Summed in float, step by step, because a plain count of 44100 would miss the rounding that
    // builds up. It starts one step in, since the clock moves before the first sample, and a clock
    // of exactly 1 still sounds.
    for (float clock = 1.0f / 44100.0f; clock <= 1.0f; clock += 1.0f / 44100.0f) {
        ++soundingFrames;
    }
    SimpleSynth voice;
    voice.noteOn(440.0f, 0, 1.0f, 0.5f);
    // Prefilled with a tiny value: the voice adds, so untouched samples keep it exactly.
    const float untouched = 1e-30f;
    const std::vector<float> buffer = render(voice, kOneSecond + 200, untouched);
    EXPECT_FALSE(voice.active);
    int lastTouched = -1;
    for (int i = 0; i < kOneSecond + 200; ++i) {
        if (buffer[2 * static_cast<size_t>(i)] != untouched) {
            lastTouched = i;
        }
    }
    EXPECT_LT(lastTouched, soundingFrames);
    EXPECT_GT(lastTouched, soundingFrames - 10);
    // The next buffer gets nothing.
    EXPECT_EQ(render(voice, 64, untouched), std::vector<float>(128, untouched));
}

TEST(SimpleSynth, DelayOfNFramesSilencesTheFirstNMinusOne) {
    SimpleSynth reference;
    reference.noteOn(330.0f, 0, 1.0f, 0.5f);
    const std::vector<float> undelayed = render(reference, 3000);
    for (int delay : {0, 1, 2, 5, 100, 2500}) {
        SCOPED_TRACE(delay);
        SimpleSynth voice;
        voice.noteOn(330.0f, delay, 1.0f, 0.5f);
        const std::vector<float> delayed = render(voice, 3000);
        // The count goes down before it is tested, so delays 0 and 1 both sound from the first
        // frame, and a delay of 100 leaves 99 silent frames.
        const int silent = delay >= 1 ? delay - 1 : 0;
        for (int i = 0; i < 3000; ++i) {
            const size_t j = 2 * static_cast<size_t>(i);
            if (i < silent) {
                ASSERT_EQ(delayed[j], 0.0f) << i;
            } else {
                // Exact equality with the shifted note shows that clock and phase stand still
                // during the wait; if either ran on, the delayed note would start further along.
                ASSERT_EQ(delayed[j], undelayed[j - 2 * static_cast<size_t>(silent)]) << i;
            }
        }
    }
}

TEST(SimpleSynth, DelayCarriesOverBufferBoundaries) {
    SimpleSynth whole;
    whole.noteOn(500.0f, 300, 1.0f, 0.5f);
    const std::vector<float> expected = render(whole, 1000);
    SimpleSynth pieces;
    pieces.noteOn(500.0f, 300, 1.0f, 0.5f);
    std::vector<float> actual(2000, 0.0f);
    // The note starts at index 299, so the first two blocks (256 frames) are silent and it begins
    // at index 43 of the third. The last block has only 104 frames.
    for (int start = 0; start < 1000; start += 128) {
        pieces.process(actual.data() + 2 * start, std::min(128, 1000 - start));
    }
    EXPECT_EQ(actual, expected);
}

TEST(SimpleSynth, LinearPanAndVelocityScaleTheSample) {
    SimpleSynth centre;
    centre.noteOn(440.0f, 0, 1.0f, 0.5f);
    const std::vector<float> c = render(centre, 2000);
    SimpleSynth left;
    left.noteOn(440.0f, 0, 1.0f, 0.0f);
    const std::vector<float> l = render(left, 2000);
    SimpleSynth quiet;
    quiet.noteOn(440.0f, 0, 0.5f, 1.0f);
    const std::vector<float> q = render(quiet, 2000);
    float loudest = 0.0f;
    // Exact comparison works because the pan and velocity factors are 1, 0.5 and 0, and scaling by
    // a power of two keeps a float's digits.
    for (size_t i = 0; i < 2000; ++i) {
        // Centre: half of s on each side; hard left: all of s on the left, none on the right.
        ASSERT_EQ(c[2 * i], c[2 * i + 1]);
        ASSERT_EQ(l[2 * i + 1], 0.0f);
        ASSERT_EQ(l[2 * i], 2.0f * c[2 * i]);
        // Half the velocity at hard right: exactly half of s, on the right only.
        ASSERT_EQ(q[2 * i], 0.0f);
        ASSERT_EQ(q[2 * i + 1], c[2 * i]);
        loudest = std::max(loudest, std::fabs(l[2 * i]));
    }
    // Silent buffers would satisfy the comparisons above, so the peak has to prove that something
    // sounded.
    EXPECT_GT(loudest, 0.01f);
    EXPECT_LE(loudest, 0.125f);  // tanh ≤ 1, times 0.125
}

TEST(SimpleSynth, NoteOnWhileSoundingRestartsTheNote) {
    SimpleSynth voice;
    voice.noteOn(440.0f, 0, 1.0f, 0.5f);
    render(voice, 30000);
    // 30000 frames are about 0.68 s, so the first note still sounds. With the old clock running
    // on, the next 30000 would reach 1.36 s and end the note.
    EXPECT_GT(voice.getTime(), 0.6f);
    voice.noteOn(550.0f, 0, 0.8f, 0.25f);
    EXPECT_EQ(voice.getTime(), 0.0f);
    EXPECT_EQ(voice.getFrequency(), 550.0f);
    EXPECT_EQ(voice.getVelocity(), 0.8f);
    EXPECT_EQ(voice.getPan(), 0.25f);
    render(voice, 30000);
    EXPECT_TRUE(voice.active);  // restarted: 30000 frames are not yet a second
}

// The voice against the plain oracle over whole notes, with parameter sets that reach every
// branch: curves both ways, negative filter envelope, detuned saw, octaves, high pitches.
TEST(SimpleSynth, MatchesThePlainArithmetic) {
    struct Case {
        synthref::Preset preset;
        float frequency;
        int delay;
        float velocity;
        float pan;
    };
    const synthref::Preset defaults = {0, 0.5f, 0,     0,    0,    0.25f, 0.5f, 0.01f,
                                       0, 0,    0.25f, 0.5f, 0.5f, 1,     1,    0};
    synthref::Preset curvy = {0.3f, 0.2f, 0.7f, 1,    1,    0.4f, 0.3f, -0.8f,
                              1,    1,    0.1f, 0.9f, 0.4f, 3.5f, 2,    0.6f};
    synthref::Preset open = {1, 1, 0.95f, 0, 1, 0.05f, 0.9f, 0.9f, 0, 1, 0.6f, 0.2f, 0.2f, 1.2f, 0.5f, 1};
    const Case cases[] = {
        {defaults, 440.0f, 0, 1.0f, 0.5f},
        {curvy, 300.0f, 17, 0.7f, 0.2f},
        {open, 2900.0f, 1, 1.0f, 1.0f},
        {synthref::kDirectionPreset, 392.0f, 0, 1.0f, 0.5f},
        {synthref::kDistancePreset, 110.0f, 0, 0.75f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        SimpleSynth voice;
        synthref::Voice oracle;
        oracle.v = c.preset;
        for (int i = 0; i < 16; ++i) {
            voice.setParameter(voice.getParameterName(i), c.preset[static_cast<size_t>(i)], true);
        }
        voice.noteOn(c.frequency, c.delay, c.velocity, c.pan);
        oracle.noteOn(c.frequency, c.delay, c.velocity, c.pan);
        // Two notes back to back (the phases and the filter carry over), in uneven buffers.
        std::vector<float> actual(2 * 3 * kOneSecond, 0.0f);
        std::vector<float> expected(actual.size(), 0.0f);
        int done = 0;
        int block = 1;
        while (done < 3 * kOneSecond) {
            const int frames = std::min(block, 3 * kOneSecond - done);
            // The voice's state decides when both sides get their next note. Short notes meet this
            // condition more than once and so repeat until the three seconds are full.
            if (done >= kOneSecond && !voice.active) {
                voice.noteOn(c.frequency * 1.5f, 3, c.velocity, c.pan);
                oracle.noteOn(c.frequency * 1.5f, 3, c.velocity, c.pan);
            }
            voice.process(actual.data() + 2 * done, frames);
            oracle.process(expected.data() + 2 * done, frames);
            done += frames;
            // Gives blocks of 1, 4, 13, 40, 121 frames and so on, never above 5000, so their edges
            // fall at varied places in the notes.
            block = block * 3 % 5000 + 1;
        }
        double worst = 0.0;
        for (size_t j = 0; j < actual.size(); ++j) {
            worst = std::max(worst, static_cast<double>(std::fabs(actual[j] - expected[j])));
        }
        EXPECT_LT(worst, 1e-6) << c.frequency;
    }
}

}  // namespace
