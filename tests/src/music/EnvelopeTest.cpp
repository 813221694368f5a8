#include "src/music/Envelope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Equal to the bit, so that values that are not numbers compare too.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST(Envelope, AttackTimeZeroStartsAtFullLevel) {
    const Envelope::Segments segments = Envelope::makeSegments(0.0f, 0.5f, 1.0f);
    EXPECT_EQ(Envelope::at(segments, 1.0f / 44100.0f, Envelope::kFastCurve, Envelope::kSlowCurve), 1.0f);
    // All release: the first frame already has the release value, just below 1.
    const Envelope::Segments allRelease = Envelope::makeSegments(0.0f, 1.0f, 1.0f);
    const float first = Envelope::at(allRelease, 1.0f / 44100.0f, Envelope::kFastCurve, Envelope::kSlowCurve);
    EXPECT_LT(first, 1.0f);
    EXPECT_GT(first, 0.999f);
    // A release of zero length ends silent rather than dividing by it.
    const Envelope::Segments noRelease = Envelope::makeSegments(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Envelope::at(noRelease, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve), 0.0f);
}

TEST(Envelope, RisesHoldsAndFallsToSilenceAtTheNoteEnd) {
    const Envelope envelope(Envelope::makeSegments(0.2f, 0.5f, 1.0f), Envelope::kSlowCurve,
                            Envelope::kFastCurve);
    EXPECT_EQ(envelope.at(0.0f), 0.0f);
    float previous = 0.0f;
    for (float t = 0.0f; t < 0.1998f; t += 0.001f) {
        const float value = envelope.at(t);
        ASSERT_GE(value, previous) << t;  // rising
        previous = value;
    }
    EXPECT_EQ(envelope.at(0.3f), 1.0f);
    EXPECT_EQ(envelope.at(0.5f), 1.0f);
    EXPECT_LT(envelope.at(0.7f), 1.0f);
    EXPECT_NEAR(envelope.at(1.0f), 0.0f, 1e-6);
    // A slow attack is lower than a fast one halfway up; a fast release lower than a slow one.
    const Envelope::Segments segments = envelope.getSegments();
    EXPECT_LT(Envelope::at(segments, 0.1f, Envelope::kSlowCurve, Envelope::kSlowCurve),
              Envelope::at(segments, 0.1f, Envelope::kFastCurve, Envelope::kSlowCurve));
    EXPECT_LT(Envelope::at(segments, 0.8f, Envelope::kSlowCurve, Envelope::kFastCurve),
              Envelope::at(segments, 0.8f, Envelope::kSlowCurve, Envelope::kSlowCurve));
}

#ifdef LUNNET_FOUR_LANES
// Four envelopes in lanes equal each alone, bit for bit, over whole notes: both curves each
// way, no attack, no release, all release, and a note of zero length.
TEST(Envelope, LanesEqualTheScalarStep) {
    struct Case {
        float attack;
        float release;
        float duration;
        float attackShape;
        float releaseShape;
    };
    const Case cases[][4] = {
        {{0.25f, 0.5f, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve},
         {0.0f, 0.5f, 0.4f, Envelope::kSlowCurve, Envelope::kFastCurve},
         {0.03070175f, 0.84210527f, 0.32574258f, Envelope::kFastCurve, Envelope::kFastCurve},
         {1.0f, 1.0f, 2.0f, Envelope::kSlowCurve, Envelope::kSlowCurve}},
        {{0.0f, 0.0f, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve},
         {0.0f, 1.0f, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve},
         {0.5f, 0.0f, 0.0f, Envelope::kSlowCurve, Envelope::kFastCurve},
         {0.9f, 0.3f, 0.1f, Envelope::kFastCurve, Envelope::kFastCurve}},
    };
    for (const auto& group : cases) {
        Envelope one[4];
        Envelope4 four;
        for (int v = 0; v < 4; ++v) {
            const Case& c = group[v];
            one[v] = Envelope(Envelope::makeSegments(c.attack, c.release, c.duration), c.attackShape,
                              c.releaseShape);
            four.load(v, one[v]);
        }
        lanes::Float4 time{};
        for (int i = 0; i < 90000; ++i) {
            time += 1.0f / 44100.0f;
            const lanes::Float4 value = four.at(time);
            for (int v = 0; v < 4; ++v) {
                const float expected = one[v].at(time[v]);
                ASSERT_TRUE(sameBits(value[v], expected)) << v << " at " << time[v];
            }
        }
    }
}
#endif

}  // namespace
