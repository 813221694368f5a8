#include "src/music/LadderFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <limits>
#include <string>
#include <vector>

#include "LaneChecks.h"
#include "src/music/VoiceLanes.h"
#include "src/music/WavetableOscillator.h"

namespace {

// Root mean square of the filter's steady response to a sine (after a settling second).
double sineResponse(LadderFilter& filter, double frequency, double amplitude = 0.1) {
    double sum = 0.0;
    int counted = 0;
    for (int i = 0; i < 88200; ++i) {
        const float in =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0));
        const float out = filter.process(in);
        if (i >= 44100) {
            sum += static_cast<double>(out) * out;
            ++counted;
        }
    }
    return std::sqrt(sum / counted) / (amplitude / std::sqrt(2.0));
}

TEST(LadderFilter, CutoffIsAtLeastFiftyHertz) {
    LadderFilter filter;
    EXPECT_EQ(filter.getCutoff(), 440.0);
    EXPECT_EQ(filter.getResonance(), 0.9);
    filter.setCutoffAndResonance(10.0, 0.3);
    EXPECT_EQ(filter.getCutoff(), 50.0);
    EXPECT_EQ(filter.getResonance(), 0.3);
    filter.setCutoffAndResonance(5000.0, 0.0);
    EXPECT_EQ(filter.getCutoff(), 5000.0);
}

TEST(LadderFilter, PassesLowAndStopsHighFrequencies) {
    LadderFilter low;
    low.setCutoffAndResonance(1000.0, 0.0);
    EXPECT_NEAR(sineResponse(low, 100.0), 1.0, 0.05);
    LadderFilter high;
    high.setCutoffAndResonance(1000.0, 0.0);
    // Four poles: about 24 dB per octave, so two octaves and more above the cutoff is quiet.
    EXPECT_LT(sineResponse(high, 8000.0), 0.01);
}

TEST(LadderFilter, ResonanceRaisesTheResponseNearTheCutoff) {
    LadderFilter flat;
    flat.setCutoffAndResonance(1000.0, 0.0);
    LadderFilter resonant;
    resonant.setCutoffAndResonance(1000.0, 0.9);
    const double flatGain = sineResponse(flat, 1000.0);
    const double resonantGain = sineResponse(resonant, 1000.0);
    EXPECT_GT(resonantGain, 2.0 * flatGain);
}

// A value that is not a number zeroes the state: the output is silent while it passes
// through (two frames) and the filter goes on filtering.
TEST(LadderFilter, NotANumberResetsTheStateAndFilteringGoesOn) {
    LadderFilter filter;
    filter.setCutoffAndResonance(2000.0, 0.5);
    for (int i = 0; i < 500; ++i) {
        filter.process(0.3f * static_cast<float>(std::sin(i * 0.1)));
    }
    EXPECT_EQ(filter.process(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(filter.process(0.3f), 0.0f);
    for (int i = 0; i < 4410; ++i) {
        ASSERT_TRUE(std::isfinite(filter.process(0.3f * static_cast<float>(std::sin(i * 0.1))))) << i;
    }
    LadderFilter fresh;
    fresh.setCutoffAndResonance(2000.0, 0.5);
    EXPECT_NEAR(sineResponse(filter, 200.0), sineResponse(fresh, 200.0), 1e-6);
}

// Infinite and overflowing inputs trip the resets within a few frames; after them the filter
// is back to normal. (An infinite input itself comes out as one non-finite sample: the
// clipper turns ±∞ into ∞ − ∞ before the last check. The voice never feeds the filter
// anything but its bounded oscillators.)
TEST(LadderFilter, OverflowsAreClearedWithinAFewFrames) {
    const float poison[] = {INFINITY, -INFINITY, 3.0e38f};
    for (float bad : poison) {
        SCOPED_TRACE(bad);
        LadderFilter filter;
        filter.setCutoffAndResonance(2000.0, 0.5);
        filter.process(bad);
        for (int frame = 0; frame < 4; ++frame) {
            filter.process(0.0f);
        }
        // Cleared: silence in, silence out.
        EXPECT_EQ(filter.process(0.0f), 0.0f);
        for (int i = 0; i < 4410; ++i) {
            ASSERT_TRUE(std::isfinite(filter.process(0.3f * static_cast<float>(std::sin(i * 0.1))))) << i;
        }
        LadderFilter fresh;
        fresh.setCutoffAndResonance(2000.0, 0.5);
        EXPECT_NEAR(sineResponse(filter, 200.0), sineResponse(fresh, 200.0), 1e-6);
    }
}

// A lone voice's run over planned frames follows the frame-by-frame step: on gentle and on
// resonant, hard-driven filters whose cutoff sweeps every frame, at the lowest cutoff (where a
// pole keeps an error longest), and through inputs that are not finite or overflow, which must
// reset the state on the very frames where the step resets it. Runs are cut into chunks of 64
// frames and a short tail, as the renderer cuts them.
TEST(LadderFilter, AheadRunsAsTheStepDoes) {
    struct Case {
        const char* name;
        double lowCutoff;
        double highCutoff;
        double resonance;
        std::function<float(int)> input;
    };
    const auto poisoned = [](int i) {
        switch (i) {
            case 70:
                return std::numeric_limits<float>::quiet_NaN();
            case 140:
                return INFINITY;
            case 210:
                return -INFINITY;
            case 280:
                return 3.0e38f;
            default:
                return 0.5f * static_cast<float>(std::sin(i * 0.05));
        }
    };
    const Case cases[] = {
        {"gentle", 800.0, 800.0, 0.3, [](int i) { return 0.3f * static_cast<float>(std::sin(i * 0.07)); }},
        {"resonant and driven", 50.0, 11025.0, 1.0, [](int i) { return (i / 37) % 2 == 0 ? 1.5f : -1.5f; }},
        {"lowest cutoff", 50.0, 50.0, 0.9,
         [](int i) { return 0.8f * static_cast<float>(std::sin(i * 0.002)); }},
        {"poisoned", 300.0, 5000.0, 0.7, poisoned},
    };
    constexpr int kFrames = 2000;
    constexpr int kChunk = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LadderFilter stepped;
        LadderFilter::State<double> ahead = stepped.getState();
        std::vector<float> expected(kFrames);
        std::vector<float> actual(kFrames);
        std::vector<double> terms(LadderFilter::Ahead::kTerms * kChunk);
        for (int start = 0; start < kFrames; start += kChunk) {
            const int frames = std::min(kChunk, kFrames - start);
            for (int i = 0; i < frames; ++i) {
                const int frame = start + i;
                const double sweep = 0.5 + 0.5 * std::sin(frame * 0.01);
                stepped.setCutoffAndResonance(c.lowCutoff + (c.highCutoff - c.lowCutoff) * sweep,
                                              c.resonance);
                const float in = c.input(frame);
                expected[static_cast<size_t>(frame)] = stepped.process(in);
                const LadderFilter::State<double>& now = stepped.getState();
                double planned[LadderFilter::Ahead::kTerms];
                LadderFilter::Ahead::plan(static_cast<double>(in), now.p, now.k, now.r, planned);
                for (int t = 0; t < LadderFilter::Ahead::kTerms; ++t) {
                    terms[static_cast<size_t>(t * kChunk + i)] = planned[t];
                }
            }
            LadderFilter::Ahead::run(ahead, terms.data(), kChunk, actual.data() + start, frames);
        }
        for (int i = 0; i < kFrames; ++i) {
            const float e = expected[static_cast<size_t>(i)];
            const float a = actual[static_cast<size_t>(i)];
            if (std::isfinite(e)) {
                ASSERT_NEAR(a, e, 1e-6 * std::fmax(1.0, std::fabs(e))) << "frame " << i;
            } else {
                ASSERT_EQ(std::isnan(a), std::isnan(e)) << "frame " << i;
                ASSERT_EQ(std::isinf(a), std::isinf(e)) << "frame " << i;
            }
        }
        const LadderFilter::State<double>& last = stepped.getState();
        EXPECT_NEAR(ahead.y4, last.y4, 1e-9);
        EXPECT_NEAR(ahead.oldx, last.oldx, 1e-9);
        EXPECT_NEAR(ahead.oldy3, last.oldy3, 1e-9);
    }
}

// Filters in four lanes equal each alone, bit for bit, in output and in the state they leave
// (LaneChecks.h).
TEST(LadderFilter, LanesEqualTheScalarStep) {
    lanechecks::filterLanes<lanes::Portable<4>>(0.0f);
}

// Lanes in single precision (for voices of resonance up to 0.8) stay within 4e-6 of the double
// step at resonances 0, 0.3, 0.63 and 0.8 (one in each lane), on what the oscillators give (the
// square; the sawtooth with the detuned one at 0.75 and at 1, as the game's distance voices
// have it) at pitches from 27.5 Hz to 3.5 kHz, with cutoffs still at 50 Hz (the longest time
// constants, the worst case), at 300 Hz and at the top, falling, rising and wobbling.
TEST(LadderFilterLanes, SinglePrecisionStaysWithinFourMillionthsOfTheDoubleStep) {
    using Lanes = lanes::Portable<4>;
    using Single = LadderFilterLanes<lanes::SinglePrecision<Lanes>>;
    constexpr float kResonances[4] = {0.0f, 0.3f, 0.63372093f, VoiceLanes::kSingleResonanceLimit};
    constexpr int kFrames = 44100;
    struct Cutoff {
        const char* name;
        std::function<float(float)> at;
    };
    const Cutoff cutoffs[] = {
        {"still at 50 Hz", [](float) { return 50.0f; }},
        {"still at 300 Hz", [](float) { return 300.0f; }},
        {"still at the top", [](float) { return 10975.0f; }},
        {"falling", [](float t) { return 50.0f + 10925.0f * std::exp(-3.0f * t); }},
        {"rising", [](float t) { return 50.0f + 10925.0f * std::min(1.0f, 2.0f * t); }},
        {"wobbling", [](float t) { return 1050.0f + 1000.0f * std::sin(20.0f * t); }},
    };
    for (const float frequency : {27.5f, 110.0f, 880.0f, 3520.0f}) {
        const int table = WavetableOscillator::tableIndexFor(frequency);
        for (const float detunedAmount : {-1.0f, 0.75f, 1.0f}) {
            for (const Cutoff& cutoff : cutoffs) {
                SCOPED_TRACE(std::string(cutoff.name) + ", detuned sawtooth " +
                             std::to_string(detunedAmount) + " (-1: the square alone), " +
                             std::to_string(frequency) + " Hz");
                WavetableOscillator oscillator;
                WavetableOscillator detuned;
                oscillator.setFrequency(frequency, table);
                detuned.setFrequency(0.999f * frequency, table);
                Single single;
                LadderFilter doubles[4];
                double worst[4] = {};
                for (int i = 0; i < kFrames; ++i) {
                    const float in = detunedAmount < 0.0f
                                         ? oscillator.blend(1.0f)
                                         : oscillator.blend(0.0f) + detunedAmount * detuned.saw();
                    oscillator.advance();
                    detuned.advance();
                    const float hz = cutoff.at(static_cast<float>(i) / 44100.0f);
                    single.setCutoffAndResonance(
                        Lanes::Float{} + hz,
                        Lanes::Float{kResonances[0], kResonances[1], kResonances[2], kResonances[3]});
                    const Lanes::Float out = single.process(Lanes::Float{} + in);
                    for (int lane = 0; lane < 4; ++lane) {
                        doubles[lane].setCutoffAndResonance(hz, kResonances[lane]);
                        const float expected = doubles[lane].process(in);
                        worst[lane] =
                            std::max(worst[lane], std::fabs(static_cast<double>(out[lane]) - expected));
                    }
                }
                for (int lane = 0; lane < 4; ++lane) {
                    EXPECT_LE(worst[lane], 4e-6) << "resonance " << kResonances[lane];
                }
            }
        }
    }
}

}  // namespace
