#include "src/music/LadderFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LaneChecks.h"

namespace {

// Root mean square of the filter's steady response to a sine (after a settling second).
double sineResponse(LadderFilter& filter, double frequency, double amplitude = 0.1) {
    double sum = 0.0;
    int counted = 0;
    for (int i = 0; i < 88200; ++i) {
        const float in = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / 44100.0));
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

}  // namespace
