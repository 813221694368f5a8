#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The band in which a ring's edge crosses a flower's edge: lo < d < hi, where
// lo = flowerRadius + ringRadius − 2.5 (summed in double precision, rounded to single),
// hi = lo + 5 (single precision), and d = sqrt(squared distance) in single precision.
//
// `contains` decides that comparison from the squared distance s and takes the square root
// only when s lies within one float step of the band's edges. The decision is exactly that of
// the square-root comparison, for every float s:
//   sqrtf is correctly rounded, so sqrtf(s) = RN(√s), and rounding to nearest is monotone
//   and leaves a float unchanged. The square of a float has at most 48 significant bits and
//   lies well inside double's exponent range, so lo², hi² and the squares of their
//   neighbours below are exact in double, as is s itself. With lo > 0 (so hi > 0 as well):
//   - s ≤ lo²: √s ≤ lo, so sqrtf(s) ≤ RN(lo) = lo, and lo < d is false.
//   - s ≥ hi²: √s ≥ hi, so sqrtf(s) ≥ hi, and d < hi is false (for any sign of lo).
//   - s > lo⁺² and s < hi⁻², with lo⁺ the next float above lo and hi⁻ the next below hi:
//     √s > lo⁺ gives sqrtf(s) ≥ lo⁺ > lo, and √s < hi⁻ gives sqrtf(s) ≤ hi⁻ < hi: inside.
//   - anything else (s within one float step of an edge, lo ≤ 0, a NaN anywhere, since every
//     comparison with NaN is false) takes the square root and compares as specified.
// Pinned against the plain comparison at and around the edges by RingBandTest.
class RingBand {
public:
    static constexpr float kHalfWidth = 2.5f;

    RingBand(float flowerRadius, float ringRadius)
        : lo(static_cast<float>(static_cast<double>(flowerRadius) + ringRadius - kHalfWidth)),
          hi(lo + 2.0f * kHalfWidth),
          loSquared(lo > 0.0f ? static_cast<double>(lo) * lo : std::numeric_limits<double>::quiet_NaN()),
          hiSquared(static_cast<double>(hi) * hi) {}

    // The band from that of the smallest flower radius to that of the largest: it holds the
    // band of every radius in between (the sum and its rounding only grow with the radius),
    // so what it excludes no flower of those radii can cross.
    static RingBand covering(float minFlowerRadius, float maxFlowerRadius, float ringRadius) {
        RingBand band(minFlowerRadius, ringRadius);
        band.hi = RingBand(maxFlowerRadius, ringRadius).hi;
        band.hiSquared = static_cast<double>(band.hi) * band.hi;
        return band;
    }

    // True when the squared distance alone shows d outside the band (the first two cases
    // above; the second needs no sign: with hi < 0, d < hi is false for every s). Never true
    // for a distance inside it.
    // loSquared is NaN when lo ≤ 0, which no comparison passes.
    [[nodiscard]] bool excludes(float squaredDistance) const {
        const double s = squaredDistance;
        return s <= loSquared || s >= hiSquared;
    }

    // Exactly lo < sqrtf(squaredDistance) && sqrtf(squaredDistance) < hi.
    [[nodiscard]] bool contains(float squaredDistance) const {
        if (excludes(squaredDistance)) {
            return false;
        }
        if (lo > 0.0f) {
            // lo > 0 is finite here (an infinite lo excludes every s), and hi > lo, so
            // stepping the bit patterns gives the neighbouring floats.
            const double s = squaredDistance;
            const double loUp = std::bit_cast<float>(std::bit_cast<std::uint32_t>(lo) + 1u);
            const double hiDown = std::bit_cast<float>(std::bit_cast<std::uint32_t>(hi) - 1u);
            if (s > loUp * loUp && s < hiDown * hiDown) {
                return true;
            }
        }
        return containsDistance(std::sqrt(squaredDistance));
    }
    // The specified comparison on the distance itself.
    [[nodiscard]] bool containsDistance(float distance) const { return lo < distance && distance < hi; }

    [[nodiscard]] float getLo() const { return lo; }
    [[nodiscard]] float getHi() const { return hi; }

private:
    float lo;
    float hi;
    // lo² (NaN unless lo > 0) and hi², exact in double.
    double loSquared;
    double hiSquared;
};
