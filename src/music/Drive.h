#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "src/music/FourLanes.h"

// Drive stage: a gain (1…4 in the game's presets) into a tanh soft clip, so the output stays
// inside −1…1.
//
// tanh is rounded to single precision but computed in double precision from an inline
// exponential (the library's float tanh goes through a slow expm1 and a call that spills every
// register; it dominated the voice's cost). It agrees with the library's tanh to a float's last
// place (near zero, where 1 − 2 / (e^2x + 1) cancels, to 1e-12 absolute).
class Drive {
public:
    Drive() = default;
    explicit Drive(float gain) : gain(gain) {}

    [[nodiscard]] inline float process(float input) const { return softClip(gain * input); }
    [[nodiscard]] float getGain() const { return gain; }

    static inline float softClip(float x);

    // The pieces of e^y for 0 ≤ y ≤ 40 that both steps use: e^y = 2^(m/64) × e^f with
    // m = round(y × 64 / ln 2) and |f| ≤ ln 2 / 128; 2^(m/64) from a 64-entry table and the
    // exponent bits, e^f from its Taylor series to f^5/120 (relative error below 1e-15 there).
    static constexpr double kLargest = 40.0;  // tanh is 1 in double precision from 2|x| = 40 on
    static constexpr double kSixtyFourOverLn2 = 92.33248261689366;
    static constexpr double kLn2OverSixtyFour = 0.010830424696249145;
    // e^f into `result` (an out-parameter: a 256-bit value returned outside AVX code would
    // change the calling convention).
    template <typename Double>
    [[gnu::always_inline]] static void series(const Double& f, Double& result) {
        result = 1.0 + f * (1.0 + f * (0.5 + f * (1.0 / 6.0 + f * (1.0 / 24.0 + f * (1.0 / 120.0)))));
    }
    // 2^(j/64) for j = 0 … 63.
    static const std::array<double, 64> kExp2Sixtyfourths;

private:
    float gain = 1.0f;
};

inline float Drive::softClip(float x) {
    if (std::isnan(x)) {
        return x;
    }
    // tanh|x| = 1 − 2 / (e^y + 1) with y = 2|x|.
    const double y = std::min(2.0 * std::fabs(static_cast<double>(x)), kLargest);
    const int m = static_cast<int>(y * kSixtyFourOverLn2 + 0.5);
    const double f = y - static_cast<double>(m) * kLn2OverSixtyFour;
    const auto scaleBits = static_cast<uint64_t>((m >> 6) + 1023) << 52;
    double exponential;
    series(f, exponential);
    exponential = exponential * kExp2Sixtyfourths[m & 63] * std::bit_cast<double>(scaleBits);
    const double magnitude = 1.0 - 2.0 / (exponential + 1.0);
    return static_cast<float>(x < 0.0f ? -magnitude : magnitude);
}

#ifdef LUNNET_FOUR_LANES

// Four Drives in lanes, the same operations in the same order; lanes that are not a number
// pass through as the scalar step passes them.
class Drive4 {
public:
    using Float4 = lanes::Float4;
    using Int4 = lanes::Int4;
    using Double4 = lanes::Double4;
    using Long4 = lanes::Long4;

    void load(int lane, const Drive& one) { gain[lane] = one.getGain(); }

    [[gnu::always_inline]] Float4 process(Float4 input) const {
        const Float4 x = gain * input;
        const Double4 wide = __builtin_convertvector(x, Double4);
        const Double4 magnitudeIn = (Double4)((Long4)wide & INT64_MAX);
        const Double4 zero = {};
        Double4 y = 2.0 * magnitudeIn;
        y = Drive::kLargest < y ? zero + Drive::kLargest : y;
        y = y == y ? y : zero;
        const Int4 m = __builtin_convertvector(y * Drive::kSixtyFourOverLn2 + 0.5, Int4);
        const Double4 f = y - __builtin_convertvector(m, Double4) * Drive::kLn2OverSixtyFour;
        const Int4 j = m & 63;
        const Double4 power = {Drive::kExp2Sixtyfourths[static_cast<size_t>(j[0])],
                               Drive::kExp2Sixtyfourths[static_cast<size_t>(j[1])],
                               Drive::kExp2Sixtyfourths[static_cast<size_t>(j[2])],
                               Drive::kExp2Sixtyfourths[static_cast<size_t>(j[3])]};
        const Long4 scaleBits = (__builtin_convertvector((m >> 6) + 1023, Long4)) << 52;
        Double4 exponential;
        Drive::series(f, exponential);
        exponential = exponential * power * (Double4)scaleBits;
        const Double4 magnitude = 1.0 - 2.0 / (exponential + 1.0);
        const Float4 narrow = __builtin_convertvector(magnitude, Float4);
        const Float4 driven = x < 0.0f ? -narrow : narrow;
        return x == x ? driven : x;
    }

private:
    Float4 gain{};
};

#endif
