#include "src/music/WavetableOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "LaneChecks.h"
#include "SynthReference.h"

namespace {

// Amplitude of harmonic h in one period of a table (a discrete Fourier coefficient).
double harmonicAmplitude(const WavetableOscillator::Table& table, int h) {
    std::complex<double> sum = 0.0;
    for (int j = 0; j < WavetableOscillator::kTableLength; ++j) {
        const double angle = -2.0 * std::numbers::pi * h * j / WavetableOscillator::kTableLength;
        sum += static_cast<double>(table[static_cast<size_t>(j)]) * std::polar(1.0, angle);
    }
    return 2.0 * std::abs(sum) / WavetableOscillator::kTableLength;
}

TEST(WavetableOscillator, TablesAreBandLimitedSeriesOfTheirWaveforms) {
    const WavetableOscillator::Tables& tables = WavetableOscillator::sharedTables();
    for (int k = 0; k < WavetableOscillator::kNumTables; ++k) {
        SCOPED_TRACE(k);
        const auto& saw = tables.saw[static_cast<size_t>(k)];
        const auto& square = tables.square[static_cast<size_t>(k)];
        const int sawTop = (128 >> k) - 1;
        const int squareTop = 2 * (128 >> k) - 1;
        // Harmonic h has amplitude 0.5 / h up to the table's limit and nothing above it.
        EXPECT_NEAR(harmonicAmplitude(saw, 1), 0.5, 1e-5);
        EXPECT_NEAR(harmonicAmplitude(saw, sawTop), 0.5 / sawTop, 1e-5);
        EXPECT_NEAR(harmonicAmplitude(saw, sawTop + 1), 0.0, 1e-5);
        EXPECT_NEAR(harmonicAmplitude(square, squareTop), 0.5 / squareTop, 1e-5);
        EXPECT_NEAR(harmonicAmplitude(square, squareTop + 2), 0.0, 1e-5);
        if (squareTop > 1) {
            EXPECT_NEAR(harmonicAmplitude(square, 2), 0.0, 1e-5);  // odd harmonics only
        }
    }
    // The tables are summed in single precision exactly as the oracle sums them.
    const synthref::Tables& reference = synthref::Tables::get();
    for (int k = 0; k < WavetableOscillator::kNumTables; ++k) {
        for (int j = 0; j < WavetableOscillator::kTableLength; ++j) {
            ASSERT_EQ(tables.saw[static_cast<size_t>(k)][static_cast<size_t>(j)], reference.saw[k][j]);
            ASSERT_EQ(tables.square[static_cast<size_t>(k)][static_cast<size_t>(j)], reference.square[k][j]);
        }
    }
}

TEST(WavetableOscillator, ReadsBetweenEntriesAndWrapsAtTheTableEnd) {
    WavetableOscillator::Table table{};
    for (int j = 0; j < WavetableOscillator::kTableLength; ++j) {
        table[static_cast<size_t>(j)] = static_cast<float>(j);
    }
    struct Case {
        float position;
        float value;
    };
    const Case cases[] = {
        {0.0f, 0.0f},       {10.25f, 10.25f},
        {1022.5f, 1022.5f}, {1023.5f, 511.5f},  // halfway from the last entry back to the first
        {1024.0f, 0.0f},                        // exactly 1024 reads entry 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WavetableOscillator::readTable(table, c.position), c.value) << c.position;
    }
    // A phase past the end comes back inside; absurd steps fall back to the remainder.
    EXPECT_EQ(WavetableOscillator::wrapPhase(1024.0f), 1024.0f);
    EXPECT_EQ(WavetableOscillator::wrapPhase(1030.5f), 6.5f);
    EXPECT_EQ(WavetableOscillator::wrapPhase(5000.0f), std::fmod(5000.0f - 1024.0f, 1024.0f));
}

TEST(WavetableOscillator, StepsThroughTheTableAtItsFrequency) {
    WavetableOscillator oscillator;
    oscillator.setFrequency(441.0f, 1);
    EXPECT_FLOAT_EQ(oscillator.getPhaseStep(), 1024.0f * 441.0f / 44100.0f);
    EXPECT_EQ(&oscillator.getSawTable(), &WavetableOscillator::sharedTables().saw[1]);
    EXPECT_EQ(&oscillator.getSquareTable(), &WavetableOscillator::sharedTables().square[1]);
    // One period is 100 frames: the phase comes round to where it started.
    oscillator.setPhase(3.0f);
    const float first = oscillator.saw();
    for (int i = 0; i < 100; ++i) {
        oscillator.advance();
    }
    EXPECT_NEAR(oscillator.getPhase(), 3.0f, 1e-3);
    EXPECT_NEAR(oscillator.saw(), first, 1e-4);
    // The blend's ends are the two waveforms.
    EXPECT_EQ(oscillator.blend(0.0f), oscillator.saw());
    EXPECT_EQ(oscillator.blend(1.0f),
              WavetableOscillator::readTable(oscillator.getSquareTable(), oscillator.getPhase()));
}

// Oscillators in four lanes read and step bit for bit as each does alone (LaneChecks.h; the
// eight AVX2 lanes are checked in VoiceLanesAvx2Test).
TEST(WavetableOscillator, LanesEqualTheScalarStep) {
    lanechecks::oscillatorLanes<lanes::Portable<4>>(0.0f);
}

}  // namespace
