// The renderer's choice of path. The four portable lanes are checked in each unit's own suite,
// the AVX2 and AVX-512 lanes in VoiceLanesAvx2Test.cpp and VoiceLanesAvx512Test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LaneChecks.h"
#include "ProcessRunner.h"
#include "TestPlatform.h"
#include "src/music/SimpleSynth.h"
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
    const testsupport::ProcessResult result =
        testsupport::runProcess({testsupport::utf8(testsupport::thisProgram()),
                                 "--gtest_filter=VoiceLanes.EnvironmentHoldsThePortablePath"},
                                {{"LUNNET_SYNTH_PORTABLE", "1"}});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

// Voices whose filters run in single precision (resonance up to 0.8) and voices whose filters
// need double precision go through passes of their own, so each group sounds in the company of
// the other exactly as alone: six resonant voices into one output, seven gentle ones into the
// other, some ending within the block.
TEST(VoiceLanes, EachVoiceKeepsItsFiltersPrecisionInMixedCompany) {
    const auto voicesWith = [](float resonance, int count, float noteLength) {
        std::vector<SimpleSynth> voices(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            SimpleSynth& voice = voices[static_cast<size_t>(i)];
            voice.setParameter("filterRes", resonance, true);
            voice.setParameter("filterEnvAmount", 0.8f, true);
            voice.setParameter("noteLength", noteLength + 0.01f * static_cast<float>(i), true);
            voice.setParameter("detunedSawAmount", 0.5f, true);
            voice.noteOn(110.0f * (1.0f + 0.37f * static_cast<float>(i)), 0, 0.9f,
                         static_cast<float>(i % 5) / 4.0f);
        }
        return voices;
    };
    const auto render = [](std::vector<SimpleSynth>* first, std::vector<SimpleSynth>* second, int frames) {
        std::vector<float> outputs[2] = {std::vector<float>(2 * static_cast<size_t>(frames), 0.0f),
                                         std::vector<float>(2 * static_cast<size_t>(frames), 0.0f)};
        std::vector<SimpleSynth*> pointers[2];
        SimpleSynth::VoiceGroup groups[2];
        std::vector<SimpleSynth>* const voices[2] = {first, second};
        for (int g = 0; g < 2; ++g) {
            if (voices[g] != nullptr) {
                for (SimpleSynth& voice : *voices[g]) {
                    pointers[g].push_back(&voice);
                }
            }
            groups[g] = {pointers[g].data(), static_cast<int>(pointers[g].size()), outputs[g].data()};
        }
        SimpleSynth::renderGroups(groups, 2, frames);
        return std::array<std::vector<float>, 2>{outputs[0], outputs[1]};
    };
    for (VoiceLanes::Path path : lanechecks::availablePaths()) {
        SCOPED_TRACE(VoiceLanes::pathName(path));
        const lanechecks::RenderPath limit(path);
        const std::vector<SimpleSynth> resonant = voicesWith(0.9f, 6, 0.02f);
        const std::vector<SimpleSynth> gentle = voicesWith(0.3f, 7, 0.015f);
        std::vector<SimpleSynth> resonantTogether = resonant;
        std::vector<SimpleSynth> gentleTogether = gentle;
        std::vector<SimpleSynth> resonantAlone = resonant;
        std::vector<SimpleSynth> gentleAlone = gentle;
        for (int frames : {1500, 700}) {
            const auto together = render(&resonantTogether, &gentleTogether, frames);
            const auto alone = render(&resonantAlone, nullptr, frames);
            const auto otherAlone = render(nullptr, &gentleAlone, frames);
            EXPECT_EQ(together[0], alone[0]);
            EXPECT_EQ(together[1], otherAlone[1]);
            EXPECT_NE(together[0], std::vector<float>(together[0].size(), 0.0f));
            EXPECT_NE(together[1], std::vector<float>(together[1].size(), 0.0f));
        }
    }
}

}  // namespace
