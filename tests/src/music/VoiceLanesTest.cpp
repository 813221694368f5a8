// The AVX2 lane layout of every unit against the scalar steps. This file is built with AVX2 and
// FMA (tests/CMakeLists.txt), as the renderer's AVX2 file is, and runs its checks only where the
// processor has both; the four portable lanes are checked in each unit's own suite.
#include <gtest/gtest.h>

#include "LaneChecks.h"
#include "src/music/VoiceLanes.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "src/music/LanesAvx2.h"
#endif

namespace {

#if defined(__AVX2__) && defined(__FMA__)
// Within 1e-6 (relative above 1): the AVX2 build fuses multiply-adds, so the last bits differ.
TEST(VoiceLanes, AvxLanesOfEachUnitMatchTheScalarStep) {
    if (!VoiceLanes::hasAvx2()) {
        GTEST_SKIP() << "no AVX2 and FMA here";
    }
    constexpr float kTolerance = 1e-6f;
    lanechecks::oscillatorLanes<Avx2>(kTolerance);
    lanechecks::envelopeLanes<Avx2>(kTolerance);
    lanechecks::driveLanes<Avx2>(kTolerance);
    lanechecks::filterLanes<Avx2>(kTolerance);
}
#endif

// Forcing the portable path switches the renderer and switches back.
TEST(VoiceLanes, PortablePathCanBeForced) {
    EXPECT_FALSE(VoiceLanes::isPortableForced());
    {
        const lanechecks::RenderPath path(true);
        EXPECT_TRUE(VoiceLanes::isPortableForced());
    }
    EXPECT_FALSE(VoiceLanes::isPortableForced());
}

}  // namespace
