// The renderer's choice of path. The four portable lanes are checked in each unit's own suite,
// the AVX2 and AVX-512 lanes in VoiceLanesAvx2Test.cpp and VoiceLanesAvx512Test.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "LaneChecks.h"
#include "src/music/VoiceLanes.h"

namespace {

// A limit holds the renderer to a slower path and is lifted again; the active path is never
// faster than the processor's nor than the limit.
TEST(VoiceLanes, PathCanBeLimited) {
    using Path = VoiceLanes::Path;
    EXPECT_EQ(VoiceLanes::getPathLimit(), Path::Avx512);
    EXPECT_EQ(VoiceLanes::activePath(), VoiceLanes::fastestPath());
    for (Path limit : {Path::Portable, Path::Avx2, Path::Avx512}) {
        SCOPED_TRACE(VoiceLanes::pathName(limit));
        const lanechecks::RenderPath path(limit);
        EXPECT_EQ(VoiceLanes::getPathLimit(), limit);
        EXPECT_EQ(VoiceLanes::activePath(), std::min(limit, VoiceLanes::fastestPath()));
    }
    EXPECT_EQ(VoiceLanes::getPathLimit(), Path::Avx512);
}

}  // namespace
