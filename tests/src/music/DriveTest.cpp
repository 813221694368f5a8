#include "src/music/Drive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Equal to the bit, so that values that are not numbers compare too.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The drive stage's tanh agrees with the library's to within a float's last place (near zero,
// where its 1 − 2 / (e^2x + 1) cancels, to within 1e-12 absolute).
TEST(Drive, SoftClipIsTanhInSinglePrecision) {
    int differing = 0;
    for (double x = -30.0; x <= 30.0; x += 0.000731) {
        const float in = static_cast<float>(x);
        const float expected = static_cast<float>(std::tanh(static_cast<double>(in)));
        const float actual = Drive::softClip(in);
        const float lastPlace = std::nextafter(std::fabs(expected), 2.0f) - std::fabs(expected);
        ASSERT_LE(std::fabs(actual - expected), std::max(lastPlace, 1e-12f)) << in;
        differing += actual != expected ? 1 : 0;
    }
    EXPECT_LT(differing, 20);
    EXPECT_EQ(Drive::softClip(0.0f), 0.0f);
    EXPECT_LT(std::fabs(Drive::softClip(1.0e-30f)), 1e-15f);
    EXPECT_EQ(Drive::softClip(INFINITY), 1.0f);
    EXPECT_EQ(Drive::softClip(-INFINITY), -1.0f);
    EXPECT_EQ(Drive::softClip(-100.0f), -1.0f);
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

#ifdef LUNNET_FOUR_LANES
// Four drives in lanes give bit for bit what each gives alone, across the exponential's table
// steps, its clamp at 2|x| = 40, zeros of both signs, and values that are not finite.
TEST(Drive, LanesEqualTheScalarStep) {
    const float inputs[] = {0.0f,  -0.0f,  1.0e-30f, -1.0e-7f,  0.0054f, 0.25f,   -0.5f,    0.75f,
                            1.0f,  -2.3f,  7.9f,     19.9f,     -20.0f,  20.0f,   20.1f,    -35.0f,
                            1e30f, -1e30f, INFINITY, -INFINITY, NAN,     3.0e38f, -3.0e38f, 0.3466f};
    const float gains[4] = {1.0f, 1.0445545f, 4.0f, 3.0e37f};
    Drive one[4];
    Drive4 four;
    for (int v = 0; v < 4; ++v) {
        one[v] = Drive(gains[v]);
        four.load(v, one[v]);
    }
    constexpr int kCount = sizeof(inputs) / sizeof(inputs[0]);
    for (int i = 0; i < kCount; ++i) {
        lanes::Float4 input{};
        for (int v = 0; v < 4; ++v) {
            input[v] = inputs[(i + 5 * v) % kCount];
        }
        const lanes::Float4 output = four.process(input);
        for (int v = 0; v < 4; ++v) {
            const float expected = one[v].process(input[v]);
            EXPECT_TRUE(sameBits(output[v], expected))
                << input[v] << " gain " << gains[v] << ": " << output[v] << " vs " << expected;
        }
    }
    // A dense sweep over the range where the clip bends.
    for (double x = -25.0; x <= 25.0; x += 0.00317) {
        lanes::Float4 input{};
        for (int v = 0; v < 4; ++v) {
            input[v] = static_cast<float>(x) / gains[v];
        }
        const lanes::Float4 output = four.process(input);
        for (int v = 0; v < 4; ++v) {
            const float expected = one[v].process(input[v]);
            ASSERT_TRUE(sameBits(output[v], expected)) << input[v];
        }
    }
}
#endif

}  // namespace
