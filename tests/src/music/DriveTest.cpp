#include "src/music/Drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "LaneChecks.h"

namespace {

// The drive's tanh is within 1e-6 of the exact one: at chosen points (zero, the small values
// where tanh x ≈ x, the bend, the clamp and beyond, values that are not finite) and on a dense
// sweep of the range the drive reaches (gain up to 4 into a filter output of a few units).
TEST(Drive, SoftClipIsTanhToWithinAMillionth) {
    constexpr double kBound = 1e-6;
    const float points[] = {0.0f,     1.0e-30f, -1.0e-7f, 3.0e-4f,  0.0054f, 0.25f,   -0.5f, 0.75f,  1.0f,
                            -1.3466f, 2.0f,     -3.0f,    5.77455f, 7.9f,    7.9053f, 8.0f,  -12.0f, 40.0f};
    for (float x : points) {
        EXPECT_NEAR(Drive::softClip(x), std::tanh(static_cast<double>(x)), kBound) << x;
        EXPECT_EQ(Drive::softClip(-x), -Drive::softClip(x)) << x;
    }
    double largest = 0.0;
    for (double x = -16.0; x <= 16.0; x += 0.0000731) {
        const float in = static_cast<float>(x);
        const double error = std::fabs(Drive::softClip(in) - std::tanh(static_cast<double>(in)));
        largest = std::max(largest, error);
        ASSERT_LE(error, kBound) << in;
    }
    RecordProperty("largestError", std::to_string(largest));
    // Tiny values keep their size (relative error), and the clip stays inside −1…1.
    EXPECT_NEAR(Drive::softClip(1.0e-30f), 1.0e-30f, 1.0e-36f);
    EXPECT_NEAR(Drive::softClip(INFINITY), 1.0f, kBound);
    EXPECT_NEAR(Drive::softClip(-INFINITY), -1.0f, kBound);
    EXPECT_LE(Drive::softClip(1.0e30f), 1.0f);
    EXPECT_TRUE(std::isnan(Drive::softClip(NAN)));
}

TEST(Drive, GainGoesIntoTheSoftClip) {
    for (float gain : {1.0f, 1.0445545f, 4.0f}) {
        const Drive drive(gain);
        for (float x : {0.0f, 0.01f, -0.3f, 0.9f, 5.0f}) {
            EXPECT_EQ(drive.process(x), Drive::softClip(gain * x)) << gain << " " << x;
        }
    }
    EXPECT_EQ(Drive().getGain(), 1.0f);
}

// Drives in four lanes give bit for bit what each gives alone (LaneChecks.h).
TEST(Drive, LanesEqualTheScalarStep) {
    lanechecks::driveLanes<lanes::Portable<4>>(0.0f);
}

}  // namespace
