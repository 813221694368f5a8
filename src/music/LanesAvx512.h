#pragma once

// The AVX-512 lane layout (see Lanes.h): eight voices, their single-precision values in 256-bit
// registers and their filters' double-precision state in 512-bit ones, with AVX2's table
// gather and AVX-512's thirty-two vector registers, which hold the eight filters without
// spilling. Include only in files built for AVX-512 (F, VL, DQ, BW) and FMA; the type is private
// to each such file, so nothing built for AVX-512 can stand in for a function the rest of the
// program shares.
#include <immintrin.h>

#include "src/music/Lanes.h"

namespace {

struct Avx512 {
    static constexpr int kCount = 8;
    using Float = lanes::Vectors<8>::Float;
    using Int = lanes::Vectors<8>::Int;
    using Double = lanes::Vectors<8>::Double;
    using Long = lanes::Vectors<8>::Long;

    [[gnu::always_inline]] static bool any(const Int& mask) { return _mm256_movemask_ps((__m256)mask) != 0; }
    [[gnu::always_inline]] static Float gather(const float* base, const Int& index) {
        return (Float)_mm256_i32gather_ps(base, (__m256i)index, 4);
    }
};

}  // namespace
