#include "engine/sound/OutputLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kRampFrames = 441;  // 10 ms at 44100 Hz

double decibels(float gain) {
    return 20.0 * std::log10(static_cast<double>(gain));
}

// Plays a first buffer at `gain` (which a level takes at once).
void start(OutputLevel& level, float gain) {
    level.setTarget(gain);
    float frame[2] = {0.0f, 0.0f};
    level.apply(frame, 1, 2, kRate);
}

// `frames` stereo frames of 1.0 scaled by `level` in buffers of `chunk` frames: the gain each
// frame was given, read from the left channel (the right must agree).
std::vector<float> gainsOver(OutputLevel& level, int frames, int chunk) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2, 1.0f);
    for (int start = 0; start < frames; start += chunk) {
        level.apply(samples.data() + static_cast<size_t>(start) * 2, std::min(chunk, frames - start), 2,
                    kRate);
    }
    std::vector<float> gains(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        EXPECT_EQ(samples[2 * static_cast<size_t>(f)], samples[2 * static_cast<size_t>(f) + 1]) << f;
        gains[static_cast<size_t>(f)] = samples[2 * static_cast<size_t>(f)];
    }
    return gains;
}

float largestStep(const std::vector<float>& gains, float before) {
    float largest = 0.0f;
    for (const float gain : gains) {
        largest = std::max(largest, std::abs(gain - before));
        before = gain;
    }
    return largest;
}

}  // namespace

// Every step of 10 % is 4 dB; 100 % is unity, 0 % silence, and values between the steps lie on
// the same scale. Values outside the range are clamped.
TEST(OutputLevel, GainForPercentIsFourDecibelsPerStep) {
    EXPECT_EQ(OutputLevel::gainForPercent(100), 1.0f);
    EXPECT_EQ(OutputLevel::gainForPercent(0), 0.0f);
    for (int percent = 10; percent < 100; percent += 10) {
        EXPECT_NEAR(decibels(OutputLevel::gainForPercent(percent)), -0.4 * (100 - percent), 1e-4) << percent;
        EXPECT_NEAR(decibels(OutputLevel::gainForPercent(percent)) -
                        decibels(OutputLevel::gainForPercent(percent + 10)),
                    -4.0, 1e-4)
            << percent;
    }
    EXPECT_NEAR(decibels(OutputLevel::gainForPercent(45)), -22.0, 1e-4);
    EXPECT_NEAR(decibels(OutputLevel::gainForPercent(1)), -39.6, 1e-4);
    EXPECT_EQ(OutputLevel::gainForPercent(-5), 0.0f);
    EXPECT_EQ(OutputLevel::gainForPercent(250), 1.0f);
}

TEST(OutputLevel, StepsGoToTheNextMultipleOfTenWithinTheRange) {
    const struct {
        int percent, up, down;
    } cases[] = {{0, 10, 0},    {1, 10, 0},    {10, 20, 0},    {45, 50, 40}, {50, 60, 40},
                 {91, 100, 90}, {99, 100, 90}, {100, 100, 90}, {-20, 10, 0}, {300, 100, 90}};
    for (const auto& c : cases) {
        EXPECT_EQ(OutputLevel::stepUp(c.percent), c.up) << c.percent;
        EXPECT_EQ(OutputLevel::stepDown(c.percent), c.down) << c.percent;
    }
}

TEST(OutputLevel, ParsePercentTakesWholeNumbersFromZeroToHundred) {
    const struct {
        const wchar_t* text;
        bool valid;
        int percent;
    } cases[] = {{L"0", true, 0},    {L"100", true, 100}, {L"55", true, 55},   {L" 7\t", true, 7},
                 {L"007", true, 7},  {L"101", false, 0},  {L"1000", false, 0}, {L"-1", false, 0},
                 {L"+5", false, 0},  {L"50x", false, 0},  {L"5 0", false, 0},  {L"", false, 0},
                 {L"   ", false, 0}, {L"abc", false, 0},  {L"4.5", false, 0},  {L"99999999999", false, 0}};
    for (const auto& c : cases) {
        int percent = -1;
        EXPECT_EQ(OutputLevel::parsePercent(c.text, percent), c.valid) << c.text;
        EXPECT_EQ(percent, c.valid ? c.percent : -1) << c.text << ": untouched when refused";
    }
}

// The first buffer plays at the gain wanted, with no ramp from unity: a muted start is silent
// from its first sample, a quiet one quiet.
TEST(OutputLevel, FirstBufferTakesTheTargetAtOnce) {
    for (const float gain : {0.0f, OutputLevel::gainForPercent(50), 1.0f}) {
        OutputLevel level;
        level.setTarget(gain);
        const std::vector<float> gains = gainsOver(level, 64, 64);
        for (const float applied : gains) {
            ASSERT_EQ(applied, gain);
        }
    }
}

// A change moves the gain along a straight line of 10 ms, the same whatever the buffers' size,
// ending exactly on the target; the largest change between two frames is the ramp's slope.
TEST(OutputLevel, ChangeRampsInTenMillisecondsWhateverTheBufferSize) {
    const float to = OutputLevel::gainForPercent(60);
    std::vector<float> reference;
    for (const int chunk : {1000, 1, 64, 441, 500}) {
        OutputLevel level;
        start(level, 1.0f);
        level.setTarget(to);
        const std::vector<float> gains = gainsOver(level, 1000, chunk);
        for (int f = 0; f < kRampFrames - 1; ++f) {
            ASSERT_NEAR(gains[static_cast<size_t>(f)],
                        1.0f + (to - 1.0f) * static_cast<float>(f + 1) / kRampFrames, 1e-5f)
                << "chunk " << chunk << ", frame " << f;
            ASSERT_GT(gains[static_cast<size_t>(f)], to) << "chunk " << chunk << ", frame " << f;
        }
        for (size_t f = kRampFrames - 1; f < gains.size(); ++f) {
            ASSERT_EQ(gains[f], to) << "chunk " << chunk << ", frame " << f;
        }
        EXPECT_LE(largestStep(gains, 1.0f), (1.0f - to) / kRampFrames * 1.001f) << chunk;
        if (reference.empty()) {
            reference = gains;
        } else {
            EXPECT_EQ(gains, reference) << "chunk " << chunk;
        }
    }
}

// The ramp's length follows the device's rate.
TEST(OutputLevel, RampLengthFollowsTheSampleRate) {
    OutputLevel level;
    start(level, 1.0f);
    level.setTarget(0.0f);
    std::vector<float> samples(2000, 1.0f);
    level.apply(samples.data(), 2000, 1, 96000.0);
    EXPECT_GT(samples[958], 0.0f);
    EXPECT_EQ(samples[959], 0.0f) << "960 frames at 96 kHz";
}

// A new target during a ramp turns the gain from where it is, without a jump: going down to
// silence and back up halfway moves no more than a full swing's slope per frame.
TEST(OutputLevel, ChangeDuringARampTurnsWithoutAJump) {
    OutputLevel level;
    start(level, 1.0f);
    level.setTarget(0.0f);
    const std::vector<float> down = gainsOver(level, 200, 50);
    level.setTarget(1.0f);
    const std::vector<float> up = gainsOver(level, 1000, 50);
    const float slope = 1.0f / kRampFrames * 1.001f;
    EXPECT_LE(largestStep(down, 1.0f), slope);
    EXPECT_LE(largestStep(up, down.back()), slope);
    EXPECT_LT(up.front(), 1.0f);
    EXPECT_EQ(up.back(), 1.0f);
    EXPECT_EQ(level.getCurrent(), 1.0f);
}

// Once at zero the output is exact silence, whatever came in (even a NaN); at unity the buffer
// is left exactly as the sounder wrote it (values beyond full scale included); every channel
// of a frame gets the same gain.
TEST(OutputLevel, SilenceIsExactAndUnityLeavesTheBufferAlone) {
    OutputLevel silent;
    start(silent, 1.0f);
    silent.setTarget(0.0f);
    std::vector<float> warmUp(2 * kRampFrames, 0.5f);
    silent.apply(warmUp.data(), kRampFrames, 2, kRate);
    float odd[6] = {0.9f, -1.5f, std::numeric_limits<float>::quiet_NaN(), 1e-30f, -0.25f, 3.0f};
    silent.apply(odd, 3, 2, kRate);
    for (const float sample : odd) {
        EXPECT_EQ(sample, 0.0f);
        EXPECT_FALSE(std::signbit(sample));
    }

    OutputLevel unity;
    start(unity, 1.0f);
    float kept[6] = {0.9f, -1.5f, 2.0f, 1e-30f, -0.25f, 3.0f};
    unity.apply(kept, 3, 2, kRate);
    EXPECT_EQ(std::vector<float>(kept, kept + 6),
              (std::vector<float>{0.9f, -1.5f, 2.0f, 1e-30f, -0.25f, 3.0f}));

    OutputLevel quiet;
    start(quiet, 0.5f);
    float channels[8] = {1.0f, -1.0f, 0.5f, 0.25f, 1.0f, -1.0f, 0.5f, 0.25f};
    quiet.apply(channels, 2, 4, kRate);
    EXPECT_EQ(std::vector<float>(channels, channels + 8),
              (std::vector<float>{0.5f, -0.5f, 0.25f, 0.125f, 0.5f, -0.5f, 0.25f, 0.125f}));
}

// Nothing to scale: no frames, no channels, a negative gain (taken as silence).
TEST(OutputLevel, DegenerateCallsAreHarmless) {
    OutputLevel level;
    level.setTarget(-3.0f);
    EXPECT_EQ(level.getTarget(), 0.0f);
    level.apply(nullptr, 0, 2, kRate);
    level.apply(nullptr, 16, 0, kRate);
    float frame[2] = {1.0f, 1.0f};
    level.apply(frame, 1, 2, 0.0);
    EXPECT_EQ(frame[0], 0.0f);
}
