#pragma once

// The AVX2 lane layout (see Lanes.h): four voices, their single-precision values in 128-bit
// registers and their filters' double-precision state in 256-bit ones, with AVX2's table gather.
// (Eight lanes would put the filters in 512-bit vectors, which an AVX2 build splits into
// pieces; measured slower.) Include only in files built with -mavx2 -mfma; the type is private
// to each such file, so nothing built for AVX2 can stand in for a function the rest of the
// program shares.
#include <immintrin.h>

#include "src/music/Lanes.h"

namespace {

struct Avx2 {
    static constexpr int kCount = 4;
    using Float = lanes::Vectors<4>::Float;
    using Int = lanes::Vectors<4>::Int;
    using Double = lanes::Vectors<4>::Double;
    using Long = lanes::Vectors<4>::Long;

    [[gnu::always_inline]] static bool any(const Int& mask) { return _mm_movemask_ps((__m128)mask) != 0; }
    [[gnu::always_inline]] static Float gather(const float* base, const Int& index) {
        return (Float)_mm_i32gather_ps(base, (__m128i)index, 4);
    }
};

}  // namespace
