#include "src/music/StereoEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<StereoEcho> gameEcho() {
    auto echo = std::make_unique<StereoEcho>();
    echo->setDelayTime(0.125f);
    echo->setFeedback(0.75f);
    echo->setMix(0.5f);
    return echo;
}

TEST(StereoEcho, AnImpulseRepeatsEveryEighthOfASecondAtThreeQuartersTheLevel) {
    for (int impulseFrame : {100, 3000, 5511}) {
        SCOPED_TRACE(impulseFrame);
        auto echo = gameEcho();
        const int frames = 44100;
        std::vector<float> buffer(2 * frames, 0.0f);
        buffer[2 * static_cast<size_t>(impulseFrame)] = 1.0f;       // left
        buffer[2 * static_cast<size_t>(impulseFrame) + 1] = -0.5f;  // right
        // In uneven pieces: the ring position carries over between calls.
        for (int start = 0; start < frames; start += 1000) {
            echo->process(buffer.data() + 2 * start, std::min(1000, frames - start));
        }
        std::vector<int> heard;
        for (int i = 0; i < frames; ++i) {
            const float left = buffer[2 * static_cast<size_t>(i)];
            const float right = buffer[2 * static_cast<size_t>(i) + 1];
            if (left != 0.0f || right != 0.0f) {
                heard.push_back(i);
                ASSERT_EQ(right, -0.5f * left) << i;  // the channels echo independently
            }
        }
        // The dry half, then a repeat about every 5512.5 frames.
        ASSERT_GE(heard.size(), 7u);
        EXPECT_EQ(heard[0], impulseFrame);
        EXPECT_EQ(buffer[2 * static_cast<size_t>(impulseFrame)], 0.5f);
        float expected = 0.5f;  // the first repeat has the level of the dry part
        for (size_t k = 1; k < heard.size(); ++k) {
            const int gap = heard[k] - heard[k - 1];
            EXPECT_TRUE(gap == 5512 || gap == 5513) << "repeat " << k << " after " << gap << " frames";
            EXPECT_NEAR(buffer[2 * static_cast<size_t>(heard[k])], expected, 1e-6) << k;
            expected *= 0.75f;
        }
    }
}

TEST(StereoEcho, SilenceStaysSilent) {
    auto echo = gameEcho();
    std::vector<float> buffer(2 * 20000, 0.0f);
    echo->process(buffer.data(), 20000);
    EXPECT_EQ(buffer, std::vector<float>(2 * 20000, 0.0f));
}

// Delay times outside what the 2-second lines hold are kept inside them, so the ring never
// reads or writes past its lines (the address sanitizer build would catch it).
TEST(StereoEcho, DelayTimesAreKeptWithinTheLines) {
    struct Case {
        float asked;
        float kept;
    };
    const Case cases[] = {{0.125f, 0.125f},        {5.0f, 88197.0f / 44100.0f}, {2.0f, 88197.0f / 44100.0f},
                          {0.0f, 1.0f / 44100.0f}, {-1.0f, 1.0f / 44100.0f},    {NAN, 1.0f / 44100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto echo = std::make_unique<StereoEcho>();
        echo->setDelayTime(c.asked);
        EXPECT_FLOAT_EQ(echo->getDelayTime(), c.kept);
        echo->setFeedback(0.5f);
        std::vector<float> buffer(2 * 200000, 0.25f);
        echo->process(buffer.data(), 200000);
        for (float sample : buffer) {
            ASSERT_TRUE(std::isfinite(sample));
        }
    }
    // Never set: the delay time is 0, which renders as the shortest ring.
    auto unset = std::make_unique<StereoEcho>();
    std::vector<float> buffer(2 * 1000, 0.25f);
    unset->process(buffer.data(), 1000);
    EXPECT_EQ(buffer[0], 0.125f);
}

// The ring step by step as first written: write slot int(position), step the position, read the
// slot after. The echo's runs must give the same samples bit for bit.
struct PlainRing {
    std::vector<float> left = std::vector<float>(StereoEcho::kLineLength);
    std::vector<float> right = std::vector<float>(StereoEcho::kLineLength);
    float position = 0.0f;

    void process(float* buffer, int frames, float ringLength, float feedback, float mix) {
        for (int i = 0; i < frames; ++i) {
            const auto n = static_cast<size_t>(position);
            left[n] = left[n] * feedback + buffer[2 * i];
            right[n] = right[n] * feedback + buffer[2 * i + 1];
            position += 1.0f;
            if (position > ringLength) {
                position -= ringLength;
            }
            buffer[2 * i] = (1.0f - mix) * buffer[2 * i] + mix * left[n + 1];
            buffer[2 * i + 1] = (1.0f - mix) * buffer[2 * i + 1] + mix * right[n + 1];
        }
    }
};

// Ring lengths whole and fractional, the shortest, one past a power of two and the longest;
// blocks from one frame up, and the delay shortened and lengthened between blocks (the position
// may then lie past the ring's end for a while).
TEST(StereoEcho, RunsMatchTheFrameByFrameRing) {
    struct Case {
        const char* name;
        std::vector<float> delays;
    };
    const Case cases[] = {
        {"game", {0.125f}},   {"fractional", {0.0123457f}},
        {"shortest", {0.0f}}, {"past a power of two", {4097.5f / 44100.0f}},
        {"longest", {2.0f}},  {"changing", {0.3f, 0.01f, 0.25f, 1.0f / 44100.0f, 0.07f}},
    };
    const int blocks[] = {1, 17, 735, 4096, 2, 1000, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto echo = std::make_unique<StereoEcho>();
        auto plain = std::make_unique<PlainRing>();
        echo->setFeedback(0.75f);
        echo->setMix(0.4f);
        int frame = 0;
        for (int b = 0; b < 60; ++b) {
            echo->setDelayTime(c.delays[static_cast<size_t>(b / 12) % c.delays.size()]);
            const float ringLength = std::max(44100.0f * echo->getDelayTime(), 1.0f);
            const int frames = blocks[b % 7];
            std::vector<float> actual(2 * static_cast<size_t>(frames));
            for (int i = 0; i < frames; ++i, ++frame) {
                actual[2 * static_cast<size_t>(i)] = std::sin(static_cast<float>(frame) * 0.01f);
                actual[2 * static_cast<size_t>(i) + 1] = (frame % 97) == 0 ? 1.0f : -0.25f;
            }
            std::vector<float> expected = actual;
            echo->process(actual.data(), frames);
            plain->process(expected.data(), frames, ringLength, 0.75f, 0.4f);
            ASSERT_EQ(actual, expected) << "block " << b;
        }
    }
}

}  // namespace
