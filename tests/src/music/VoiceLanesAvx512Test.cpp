// The AVX-512 lane layout (eight lanes) of every unit against the scalar steps. Built for
// AVX-512, as the renderer's AVX-512 file is, into a test program of its own
// (lunnet_avx512_tests): its inline library code is then never the copy another test program
// runs on a processor without AVX-512. tests/CMakeLists.txt builds it only where the building
// machine has AVX-512.
#include <gtest/gtest.h>

#include "LaneChecks.h"
#include "src/music/LanesAvx512.h"
#include "src/music/VoiceLanes.h"

namespace {

// Within 1e-6 (relative above 1): the build fuses multiply-adds, so the last bits differ.
TEST(VoiceLanes, Avx512LanesOfEachUnitMatchTheScalarStep) {
    if (VoiceLanes::fastestPath() < VoiceLanes::Path::Avx512) {
        GTEST_SKIP() << "no AVX-512 here";
    }
    constexpr float kTolerance = 1e-6f;
    lanechecks::oscillatorLanes<Avx512>(kTolerance);
    lanechecks::envelopeLanes<Avx512>(kTolerance);
    lanechecks::driveLanes<Avx512>(kTolerance);
    lanechecks::filterLanes<Avx512>(kTolerance);
}

}  // namespace
