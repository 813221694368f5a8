#pragma once

// The AVX2 lane layouts (see Lanes.h), with AVX2's table gather: `Avx2`, four voices, their
// single-precision values in 128-bit registers and their filters' double-precision state in
// 256-bit ones (the few-voice renderer and the filters' halves); `Avx2Wide`, eight voices in
// 256-bit registers, their filters as two `Avx2` halves (as eight 512-bit doubles, which an AVX2
// build splits into pieces, they were slower). Include only in files built with -mavx2 -mfma;
// the types are private to each such file, so nothing built for AVX2 can stand in for a
// function the rest of the program shares.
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

// Eight lanes on AVX2 for voices in lanes: their single-precision values in 256-bit registers,
// their filters as two halves of the four-lane layout (eight doubles would need 512-bit
// registers, which AVX2 has not).
struct Avx2Wide {
    static constexpr int kCount = 8;
    using Float = lanes::Vectors<8>::Float;
    using Int = lanes::Vectors<8>::Int;
    using FilterHalf = Avx2;

    [[gnu::always_inline]] static bool any(const Int& mask) { return _mm256_movemask_ps((__m256)mask) != 0; }
    [[gnu::always_inline]] static Float gather(const float* base, const Int& index) {
        return (Float)_mm256_i32gather_ps(base, (__m256i)index, 4);
    }
};

}  // namespace
