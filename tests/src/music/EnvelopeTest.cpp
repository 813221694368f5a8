#include "src/music/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "LaneChecks.h"

namespace {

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

// Envelopes in four lanes equal each alone, bit for bit, over whole notes (LaneChecks.h).
TEST(Envelope, LanesEqualTheScalarStep) {
    lanechecks::envelopeLanes<lanes::Portable<4>>(0.0f);
}

}  // namespace
