#include "src/music/LadderFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// Filters in four lanes equal each alone, bit for bit, in output and in the state they leave
// (LaneChecks.h).
TEST(LadderFilter, LanesEqualTheScalarStep) {
    lanechecks::filterLanes<lanes::Portable<4>>(0.0f);
}

}  // namespace
