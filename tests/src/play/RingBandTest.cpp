#include "src/play/RingBand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The comparison as the ring–flower pass specifies it, written out plainly.
bool plainContains(float flowerRadius, float ringRadius, float squaredDistance) {
    const auto lo = static_cast<float>(static_cast<double>(flowerRadius) + ringRadius - 2.5);
    const float hi = lo + 5.0f;
    const float d = std::sqrt(squaredDistance);
    return lo < d && d < hi;
}

float stepFloat(float value, int steps) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(steps));
}

struct Band {
    float flowerRadius;
    float ringRadius;
};

// Flower radii of stages 0, 3 and 7 against rings just born, halfway and nearly grown out;
// then radii far beyond the game's, and bands at or below zero.
const Band kBands[] = {
    {12.8f, 0.0f},  {12.8f, 40.0f}, {32.0f, 124.0f}, {57.6f, 248.0f}, {44.8f, 4.0f},   {57.6f, 0.0f},
    {1e6f, 251.0f}, {3e38f, 3e38f}, {2.5f, 0.0f},    {1.0f, 0.0f},    {12.8f, -12.0f}, {0.0f, 0.0f},
};

TEST(RingBand, BoundsAreThoseOfTheSpecifiedComparison) {
    for (const Band& band : kBands) {
        const RingBand ringBand(band.flowerRadius, band.ringRadius);
        const auto lo = static_cast<float>(static_cast<double>(band.flowerRadius) + band.ringRadius - 2.5);
        EXPECT_EQ(ringBand.getLo(), lo);
        EXPECT_EQ(ringBand.getHi(), lo + 5.0f);
    }
}

// Every float within a few hundred steps of each edge's square, the squares of the edges and
// of their neighbours rounded to single precision, and the special values: the pre-test and
// its fallback decide exactly as the square root does.
TEST(RingBand, DecidesExactlyAsTheSquareRootAtTheEdges) {
    int roundingDecides = 0;
    int checked = 0;
    for (const Band& band : kBands) {
        const RingBand ringBand(band.flowerRadius, band.ringRadius);
        std::vector<float> samples = {0.0f,
                                      -0.0f,
                                      -1.0f,
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::max()};
        for (const float edge : {ringBand.getLo(), ringBand.getHi()}) {
            for (int ulps = -2; ulps <= 2; ++ulps) {
                const float neighbour = stepFloat(edge, ulps);
                // The square of a distance one ulp off the edge, and the distance itself.
                samples.push_back(neighbour * neighbour);
                samples.push_back(neighbour);
            }
            const float square = edge * edge;
            for (int steps = -300; steps <= 300; ++steps) {
                samples.push_back(stepFloat(square, steps));
            }
        }
        for (const float s : samples) {
            const bool expected = plainContains(band.flowerRadius, band.ringRadius, s);
            ASSERT_EQ(ringBand.contains(s), expected)
                << "flower radius " << band.flowerRadius << ", ring radius " << band.ringRadius
                << ", squared distance " << s;
            ASSERT_FALSE(ringBand.excludes(s) && expected) << "squared distance " << s;
            ++checked;
            // Cases where the squared distance lies beyond an edge's exact square but the
            // rounded square root still equals the edge: only the fallback gets these right.
            const double lo = ringBand.getLo();
            const double hi = ringBand.getHi();
            const float d = std::sqrt(s);
            if ((s > lo * lo && d == ringBand.getLo()) || (s < hi * hi && d == ringBand.getHi())) {
                ++roundingDecides;
            }
        }
    }
    EXPECT_GT(checked, 10000);
    EXPECT_GT(roundingDecides, 20);
}

// Flowers and rings far from the origin, at distances along a diagonal: the squared distance
// comes from coordinates whose differences round, as in the pass.
TEST(RingBand, DecidesExactlyAsTheSquareRootForLargeCoordinates) {
    const float centres[][2] = {{25600.0f, 25600.0f}, {-26496.0f, 1e5f}, {1e6f, -1e6f}};
    for (const auto& centre : centres) {
        for (const Band& band : kBands) {
            const RingBand ringBand(band.flowerRadius, band.ringRadius);
            for (const float edge : {ringBand.getLo(), ringBand.getHi()}) {
                if (!(std::abs(edge) < 1e5f)) {
                    continue;
                }
                const float along = edge / std::sqrt(2.0f);
                for (int ulps = -64; ulps <= 64; ++ulps) {
                    const float flower[2] = {stepFloat(centre[0] + along, ulps), centre[1] + along};
                    const float dx = flower[0] - centre[0];
                    const float dy = flower[1] - centre[1];
                    const float s = dx * dx + dy * dy;
                    ASSERT_EQ(ringBand.contains(s), plainContains(band.flowerRadius, band.ringRadius, s))
                        << "centre " << centre[0] << ", " << centre[1] << ", squared distance " << s;
                }
            }
        }
    }
}

// The band covering every stage's radius excludes nothing that one of them contains, right at
// each stage's edges.
TEST(RingBand, CoveringBandExcludesNoFlowerOfTheRadiiItCovers) {
    for (const float ringRadius : {0.0f, 4.0f, 124.0f, 248.0f}) {
        const RingBand covering = RingBand::covering(12.8f, 57.6f, ringRadius);
        int inside = 0;
        for (int stage = 0; stage <= 7; ++stage) {
            const auto flowerRadius =
                static_cast<float>(static_cast<double>(stage) * 0.125 * 0.8 + 0.2) * 64.0f;
            const RingBand band(flowerRadius, ringRadius);
            for (const float edge : {band.getLo(), band.getHi()}) {
                for (int steps = -200; steps <= 200; ++steps) {
                    const float s = stepFloat(edge * edge, steps);
                    const bool contained = plainContains(flowerRadius, ringRadius, s);
                    inside += contained ? 1 : 0;
                    ASSERT_FALSE(covering.excludes(s) && contained)
                        << "stage " << stage << ", ring radius " << ringRadius << ", squared distance " << s;
                }
            }
        }
        EXPECT_GT(inside, 1000);
    }
}

}  // namespace
