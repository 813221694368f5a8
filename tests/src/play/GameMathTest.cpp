#include "src/play/GameMath.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(fadeCurve, ExactValues) {
    struct Case {
        float t;
        float expected;
    };
    // Worked out in double precision from c = −0.33333337 and rounded to single.
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.1f, 0.2499999850988388f},
        {0.25f, 0.4999999701976776f},
        {0.5f, 0.75f},
        {0.75f, 0.8999999761581421f},
        {1.0f, 1.0f},
        {1.0f / 23.0f, 0.11999998986721039f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fadeCurve(c.t), c.expected) << "t " << c.t;
    }
}

TEST(fadeCurve, RisesOverTheUnitInterval) {
    float previous = fadeCurve(0.0f);
    for (int i = 1; i <= 1000; ++i) {
        const float value = fadeCurve(static_cast<float>(i) / 1000.0f);
        ASSERT_GT(value, previous) << i;
        previous = value;
    }
}

TEST(hslToRgb, ExactValues) {
    struct Case {
        float h, s, l;
        std::array<float, 3> expected;
    };
    // Worked out step by step in single precision.
    const Case cases[] = {
        // No saturation: grey at the lightness.
        {0.0f, 0.0f, 0.3f, {0.3f, 0.3f, 0.3f}},
        // The flowers' colours (lightness 0.85): channels between 0.775 and 0.925.
        {0.0f, 0.5f, 0.85f, {0.925000011920929f, 0.7750000357627869f, 0.7750000953674316f}},
        {0.1f, 0.5f, 0.85f, {0.925000011920929f, 0.8650000095367432f, 0.7750000357627869f}},
        {0.75f, 0.5f, 0.85f, {0.8500000834465027f, 0.7750000357627869f, 0.925000011920929f}},
        // A hue of 1 is the hue of 0 once wrapped.
        {1.0f, 0.5f, 0.85f, {0.925000011920929f, 0.7750000357627869f, 0.7750000953674316f}},
        // The cells' colours (saturation 0.25, lightness 0.66): between 0.575 and 0.745.
        {0.5f, 0.25f, 0.66f, {0.5750000476837158f, 0.7450000047683716f, 0.7450000047683716f}},
        {0.9f, 0.25f, 0.66f, {0.7450000047683716f, 0.5750000476837158f, 0.677000105381012f}},
        // Full saturation at lightness 0.5, and a dark colour (lightness below 0.5).
        {0.6f, 1.0f, 0.5f, {0.0f, 0.3999999761581421f, 1.0f}},
        {0.3f, 0.5f, 0.25f, {0.17500004172325134f, 0.375f, 0.125f}},
    };
    for (const Case& c : cases) {
        const std::array<float, 3> rgb = hslToRgb(c.h, c.s, c.l);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rgb[static_cast<size_t>(k)], c.expected[static_cast<size_t>(k)])
                << "h " << c.h << " s " << c.s << " l " << c.l << " channel " << k;
        }
    }
}

TEST(hslToRgb, ChannelsStayWithinTheGamesRanges) {
    for (int i = 0; i <= 1000; ++i) {
        const float hue = static_cast<float>(i) / 1000.0f;
        for (const float channel : hslToRgb(hue, 0.5f, 0.85f)) {
            ASSERT_GE(channel, 0.775f - 1e-6f);
            ASSERT_LE(channel, 0.925f + 1e-6f);
        }
        for (const float channel : hslToRgb(hue, 0.25f, 0.66f)) {
            ASSERT_GE(channel, 0.575f - 1e-6f);
            ASSERT_LE(channel, 0.745f + 1e-6f);
        }
    }
}

TEST(directionFraction, ShotDirections) {
    struct Case {
        float x, y;
        float expected;
    };
    const Case cases[] = {
        // Up: atan2 gives π, plus π is exactly 2π, which the wrap test leaves alone.
        {0.0f, -1.0f, 1.0f},
        {0.0f, 1.0f, 0.5f},
        {1.0f, 0.0f, 0.75f},
        {-1.0f, 0.0f, 0.25f},
        // A negative zero x turns atan2's π into −π.
        {-0.0f, -1.0f, 0.0f},
        // No direction at all counts as down.
        {0.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directionFraction(c.x, c.y), c.expected) << "(" << c.x << ", " << c.y << ")";
    }
}

}  // namespace
