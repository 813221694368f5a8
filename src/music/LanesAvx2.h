#pragma once

// The AVX2 lane layouts (see Lanes.h), with AVX2's table gather: `Avx2Wide`, eight lanes in
// 256-bit registers, whose filters run as two halves of `Avx2`, four lanes whose doubles fill a
// 256-bit register (eight doubles would need 512-bit vectors, which an AVX2 build splits into
// pieces, slowly). Include only in files built with -mavx2 -mfma; the types are private to each
// such file, so nothing built for AVX2 can stand in for a function the rest of the program
// shares.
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
    [[gnu::always_inline]] static void gatherPairs(const float* base, const Int& index, Float& first,
                                                   Float& second) {
        first = gather(base, index);
        second = gather(base + 1, index);
    }
};

// Eight lanes of single-precision values in 256-bit registers with AVX2's gather; the layouts
// below say where their doubles go.
struct Avx2Floats8 {
    static constexpr int kCount = 8;
    using Float = lanes::Vectors<8>::Float;
    using Int = lanes::Vectors<8>::Int;

    [[gnu::always_inline]] static bool any(const Int& mask) { return _mm256_movemask_ps((__m256)mask) != 0; }
    [[gnu::always_inline]] static Float gather(const float* base, const Int& index) {
        return (Float)_mm256_i32gather_ps(base, (__m256i)index, 4);
    }
    [[gnu::always_inline]] static void gatherPairs(const float* base, const Int& index, Float& first,
                                                   Float& second) {
        first = gather(base, index);
        second = gather(base + 1, index);
    }
};

// Eight lanes whose filters run as two `Avx2` halves.
struct Avx2Wide : Avx2Floats8 {
    using FilterHalf = Avx2;
};

}  // namespace
