// The renderer's choice of path. The four portable lanes are checked in each unit's own suite,
// the AVX2 and AVX-512 lanes in VoiceLanesAvx2Test.cpp and VoiceLanesAvx512Test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// LUNNET_SYNTH_PORTABLE=1 in the environment at start-up holds the renderer to the portable
// path: this program runs this test again in a process of its own with it set.
TEST(VoiceLanes, EnvironmentHoldsThePortablePath) {
    const char* asked = std::getenv("LUNNET_SYNTH_PORTABLE");
    if (asked != nullptr && std::string(asked) == "1") {
        EXPECT_EQ(VoiceLanes::getPathLimit(), VoiceLanes::Path::Portable);
        EXPECT_EQ(VoiceLanes::activePath(), VoiceLanes::Path::Portable);
        return;
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command =
        "LUNNET_SYNTH_PORTABLE=1 '" + self.string() +
        "' --gtest_filter=VoiceLanes.EnvironmentHoldsThePortablePath > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
