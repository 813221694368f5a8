#include "src/music/DenormalsFlushed.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Inside the scope a product below the smallest normal number comes out as zero, and a
// denormal input reads as zero; afterwards both behave as IEEE arithmetic again.
TEST(DenormalsFlushed, FlushesInsideItsScopeOnly) {
    volatile float smallest = FLT_MIN;
    volatile float denormal = FLT_MIN / 4.0f;
    ASSERT_GT(denormal, 0.0f);
#if defined(__SSE__)
    {
        const DenormalsFlushed flushed;
        volatile float product = smallest * 0.25f;
        EXPECT_EQ(product, 0.0f);
        volatile float sum = denormal + 0.0f;
        EXPECT_EQ(sum, 0.0f);
        { const DenormalsFlushed nested; }
        volatile float stillFlushed = smallest * 0.25f;
        EXPECT_EQ(stillFlushed, 0.0f);
    }
#endif
    volatile float product = smallest * 0.25f;
    EXPECT_GT(product, 0.0f);
}

}  // namespace
