#pragma once

#include <cstdint>

// Four voices in the lanes of one register, for the units' four-lane twins: the GCC/Clang
// vector extension, whose element-wise arithmetic is IEEE arithmetic, so a lane rounds exactly
// as the scalar step does (the build forms no fused multiply-add). Without SIMD hardware the
// compiler splits the lanes into scalar operations. Twins take and return 256-bit values by
// reference only: by value they would change the calling convention outside AVX code.
#if defined(__GNUC__) && defined(__x86_64__)
#define LUNNET_FOUR_LANES 1

namespace lanes {

constexpr int kCount = 4;

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Long4 = int64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline bool any(Int4 mask) {
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

}  // namespace lanes

#endif
