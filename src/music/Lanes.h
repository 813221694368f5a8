#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__AVX__)
#include <immintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

// Several voices in the lanes of one register, for the units' vector twins: the GCC/Clang
// vector extension, whose element-wise arithmetic is IEEE single precision (its shuffles are
// written with __builtin_shufflevector, which both compilers know). A lane layout is a
// small policy type: its lane count, its vector types and how it reads one table entry per
// lane. `Portable<4>` needs nothing beyond the baseline instruction set (SSE2 on x86-64; other
// processors split or map the lanes as their hardware allows); the AVX2 layout (LanesAvx2.h)
// is built only into VoiceLanesAvx2.cpp. Twins take 256-bit values by reference and are always
// inlined, so no vector crosses a call outside AVX code.
namespace lanes {

// True when any lane of a comparison's mask is set: the sign bits in one instruction where
// SSE has it, else lane by lane.
template <typename Int>
[[gnu::always_inline]] inline bool anyOf(const Int& mask) {
    constexpr int kCount = sizeof(Int) / sizeof(int32_t);
#if defined(__SSE__)
    if constexpr (kCount == 4) {
        return _mm_movemask_ps((__m128)mask) != 0;
    }
#endif
    int32_t bits = 0;
    for (int v = 0; v < kCount; ++v) {
        bits |= mask[v];
    }
    return bits != 0;
}

// The type of one lane of a vector type; a plain number is its own.
template <typename V>
struct ScalarOf {
    using Type = V;
};
template <typename V>
requires requires(V v) {
    v[0];
}
struct ScalarOf<V> {
    using Type = std::remove_cvref_t<decltype(V{}[0])>;
};
template <typename V>
using Scalar = typename ScalarOf<V>::Type;

// `low < value ? low : value` and `high > value ? high : value` on floats or lanes of them:
// `value` wherever either is not a number. SSE's and AVX's minimum and maximum have exactly
// these rules (the second operand where either is not a number), so each is one instruction;
// written as a comparison, the compiler selects bit by bit.
template <typename Float>
[[gnu::always_inline]] inline Float lesser(const Float& low, const Float& value) {
    static_assert(std::is_same_v<Scalar<Float>, float>);
    constexpr int kCount = sizeof(Float) / sizeof(float);
#if defined(__AVX__)
    if constexpr (kCount == 8) {
        return (Float)_mm256_min_ps((__m256)low, (__m256)value);
    }
#endif
#if defined(__SSE__)
    if constexpr (kCount == 4) {
        return (Float)_mm_min_ps((__m128)low, (__m128)value);
    }
#endif
    return low < value ? low : value;
}
template <typename Float>
[[gnu::always_inline]] inline Float greater(const Float& high, const Float& value) {
    static_assert(std::is_same_v<Scalar<Float>, float>);
    constexpr int kCount = sizeof(Float) / sizeof(float);
#if defined(__AVX__)
    if constexpr (kCount == 8) {
        return (Float)_mm256_max_ps((__m256)high, (__m256)value);
    }
#endif
#if defined(__SSE__)
    if constexpr (kCount == 4) {
        return (Float)_mm_max_ps((__m128)high, (__m128)value);
    }
#endif
    return high > value ? high : value;
}

// Vector types by lane count (the attribute needs a constant written out).
template <int Lanes>
struct Vectors;
// Double and Long (the filter's precision and its comparisons) are twice as wide; they live in
// memory or registers only inside always-inlined twins, never passed by value.
template <>
struct Vectors<4> {
    using Float = float __attribute__((vector_size(16)));
    using Int = int32_t __attribute__((vector_size(16)));
    using Double = double __attribute__((vector_size(32)));
    using Long = int64_t __attribute__((vector_size(32)));
};
template <>
struct Vectors<8> {
    using Float = float __attribute__((vector_size(32)));
    using Int = int32_t __attribute__((vector_size(32)));
    using Double = double __attribute__((vector_size(64)));
    using Long = int64_t __attribute__((vector_size(64)));
};

template <int Lanes>
struct Portable {
    static constexpr int kCount = Lanes;
    using Float = typename Vectors<Lanes>::Float;
    using Int = typename Vectors<Lanes>::Int;
    using Double = typename Vectors<Lanes>::Double;
    using Long = typename Vectors<Lanes>::Long;

    [[gnu::always_inline]] static bool any(const Int& mask) { return anyOf(mask); }

    // base[index[v]] in lane v.
    [[gnu::always_inline]] static Float gather(const float* base, const Int& index) {
        Float result{};
        for (int v = 0; v < Lanes; ++v) {
            result[v] = base[index[v]];
        }
        return result;
    }
    // base[index[v]] and base[index[v] + 1] in lane v of `first` and `second`: with SSE, each
    // lane's two neighbours in one load and the four pairs sorted by two shuffles.
    [[gnu::always_inline]] static void gatherPairs(const float* base, const Int& index, Float& first,
                                                   Float& second) {
#if defined(__SSE__)
        if constexpr (Lanes == 4) {
            const auto pair = [base](int i) { return reinterpret_cast<const __m64*>(base + i); };
            __m128 low = _mm_loadl_pi(_mm_setzero_ps(), pair(index[0]));
            low = _mm_loadh_pi(low, pair(index[1]));
            __m128 high = _mm_loadl_pi(_mm_setzero_ps(), pair(index[2]));
            high = _mm_loadh_pi(high, pair(index[3]));
            first = (Float)_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            second = (Float)_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
            return;
        }
#endif
        for (int v = 0; v < Lanes; ++v) {
            first[v] = base[index[v]];
            second[v] = base[index[v] + 1];
        }
    }
};

// Layout L with its filters' values in single precision: the filter's double lanes are L's
// float lanes (VoiceLanes::singlePrecision says for which voices).
template <typename L>
struct SinglePrecision : L {
    using Double = typename L::Float;
    using Long = typename L::Int;
};

// Adds the left and right samples of successive frames (lane i: frame i) into interleaved stereo
// from `stereo`: interleaved in registers and added a register at a time (one wider copy of
// both would read them back from the stack across two stores, which stalls).
template <typename Float>
[[gnu::always_inline]] inline void addInterleaved(float* stereo, const Float& left, const Float& right) {
    constexpr int kCount = sizeof(Float) / sizeof(float);
    Float pairs[2];
    if constexpr (kCount == 4) {
        pairs[0] = __builtin_shufflevector(left, right, 0, 4, 1, 5);
        pairs[1] = __builtin_shufflevector(left, right, 2, 6, 3, 7);
    } else {
        static_assert(kCount == 8);
        pairs[0] = __builtin_shufflevector(left, right, 0, 8, 1, 9, 2, 10, 3, 11);
        pairs[1] = __builtin_shufflevector(left, right, 4, 12, 5, 13, 6, 14, 7, 15);
    }
    for (int half = 0; half < 2; ++half) {
        Float sum;
        __builtin_memcpy(&sum, stereo + half * kCount, sizeof(Float));
        sum += pairs[half];
        __builtin_memcpy(stereo + half * kCount, &sum, sizeof(Float));
    }
}

// Lane j: the sum of the four lanes of rows[j] (pairwise: lanes 0 + 2 and 1 + 3, then those).
template <typename Float>
[[gnu::always_inline]] inline Float sumEach(const Float* rows) {
    static_assert(sizeof(Float) == 4 * sizeof(float));
    // Lanes 0 and 2 of rows 0 and 1 beside their lanes 1 and 3, likewise rows 2 and 3.
    const Float low = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5) +
                      __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
    const Float high = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5) +
                       __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
    return __builtin_shufflevector(low, high, 0, 1, 4, 5) + __builtin_shufflevector(low, high, 2, 3, 6, 7);
}

// `value` in every lane (a plain float stays a float), so one template serves a scalar step and
// its twin.
template <typename Float>
[[gnu::always_inline]] inline Float splat(float value) {
    return Float{} + value;
}

}  // namespace lanes
