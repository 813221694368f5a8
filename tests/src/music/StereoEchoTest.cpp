#include "src/music/StereoEcho.h"

#include <gtest/gtest.h>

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

}  // namespace
