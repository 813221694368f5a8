// The AVX2 lane layout of every unit against the scalar steps. Built with AVX2 and FMA, as the
// renderer's AVX2 file is, into a test program of its own (lunnet_avx2_tests): its inline
// library code is then never the copy another test program runs on a processor without AVX2.
// tests/CMakeLists.txt builds it only where the building machine has both.
#include <gtest/gtest.h>

#include "LaneChecks.h"
#include "src/music/LanesAvx2.h"
#include "src/music/VoiceLanes.h"

namespace {

// Within 1e-6 (relative above 1): the AVX2 build fuses multiply-adds, so the last bits differ.
TEST(VoiceLanes, AvxLanesOfEachUnitMatchTheScalarStep) {
    if (VoiceLanes::fastestPath() < VoiceLanes::Path::Avx2) {
        GTEST_SKIP() << "no AVX2 and FMA here";
    }
    constexpr float kTolerance = 1e-6f;
    lanechecks::oscillatorLanes<Avx2>(kTolerance);
    lanechecks::envelopeLanes<Avx2>(kTolerance);
    lanechecks::driveLanes<Avx2>(kTolerance);
    lanechecks::filterLanes<Avx2>(kTolerance);
}

// The eight lanes the AVX2 renderer gives voices in lanes: floats in 256-bit registers, filters
// as two halves of four.
TEST(VoiceLanes, WideAvxLanesOfEachUnitMatchTheScalarStep) {
    if (VoiceLanes::fastestPath() < VoiceLanes::Path::Avx2) {
        GTEST_SKIP() << "no AVX2 and FMA here";
    }
    constexpr float kTolerance = 1e-6f;
    lanechecks::oscillatorLanes<Avx2Wide>(kTolerance);
    lanechecks::envelopeLanes<Avx2Wide>(kTolerance);
    lanechecks::driveLanes<Avx2Wide>(kTolerance);
    lanechecks::filterLanes<Avx2Wide, LadderFilterHalves<Avx2Wide, Avx2>>(kTolerance);
}

}  // namespace
