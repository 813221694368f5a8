// The renderer's choice of path. The four portable lanes are checked in each unit's own suite,
// the AVX2 lanes in VoiceLanesAvx2Test.cpp.
#include <gtest/gtest.h>

#include "LaneChecks.h"
#include "src/music/VoiceLanes.h"

namespace {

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
