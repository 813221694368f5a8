#include "src/music/PolyphonicSynth.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<float> render(PolyphonicSynth& synth, int frames) {
    std::vector<float> buffer(2 * static_cast<size_t>(frames), 0.0f);
    synth.process(buffer.data(), frames);
    return buffer;
}

TEST(PolyphonicSynth, NotesTakeTheLowestIdleVoiceAndTheSixtyFifthIsDropped) {
    auto synth = std::make_unique<PolyphonicSynth>();
    for (int i = 0; i < 64; ++i) {
        synth->noteOn(100.0f + static_cast<float>(i), 0, 1.0f, 0.5f);
        ASSERT_TRUE(synth->getVoice(i).active);
        ASSERT_EQ(synth->getVoice(i).getFrequency(), 100.0f + static_cast<float>(i));
    }
    synth->noteOn(999.0f, 0, 1.0f, 0.5f);
    EXPECT_EQ(synth->getActiveVoiceCount(), 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_NE(synth->getVoice(i).getFrequency(), 999.0f) << i;
    }
}

TEST(PolyphonicSynth, AFinishedVoiceIsReused) {
    auto synth = std::make_unique<PolyphonicSynth>();
    // Voice 5 starts at once; the others wait half a second, so voice 5 ends first.
    for (int i = 0; i < 64; ++i) {
        synth->noteOn(200.0f, i == 5 ? 0 : 22050, 1.0f, 0.5f);
    }
    render(*synth, 44100 + 100);
    EXPECT_FALSE(synth->getVoice(5).active);
    EXPECT_EQ(synth->getActiveVoiceCount(), 63);
    synth->noteOn(321.0f, 0, 1.0f, 0.5f);
    EXPECT_TRUE(synth->getVoice(5).active);
    EXPECT_EQ(synth->getVoice(5).getFrequency(), 321.0f);
}

TEST(PolyphonicSynth, ParameterSetsOfTheWrongSizeChangeNothing) {
    for (int count : {15, 17, 0}) {
        SCOPED_TRACE(count);
        auto synth = std::make_unique<PolyphonicSynth>();
        std::vector<float> values(17, 0.9f);
        testing::internal::CaptureStdout();
        synth->setParameters(count, values.data());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            printed,
            "PolyphonicSynth: Number of parameters in file does not match synth's number of parameters.\n");
        const SimpleSynth defaults;
        for (int v = 0; v < PolyphonicSynth::kNumVoices; ++v) {
            for (int p = 0; p <= SimpleSynth::kLevelIndex; ++p) {
                ASSERT_EQ(synth->getVoice(v).getParameter(p), defaults.getParameter(p));
            }
        }
    }
}

TEST(PolyphonicSynth, ParameterSetsAreStoredRawOnEveryVoice) {
    auto synth = std::make_unique<PolyphonicSynth>();
    const float values[16] = {0.25f, 0.3f, 0.4f,  1,    0,    0.1f, 0.2f, -0.5f,
                              1,     1,    0.05f, 0.6f, 0.7f, 0.2f, 2.0f, 0.9f};
    testing::internal::CaptureStdout();
    synth->setParameters(16, values);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int v = 0; v < PolyphonicSynth::kNumVoices; ++v) {
        for (int p = 0; p < 16; ++p) {
            ASSERT_EQ(synth->getVoice(v).getParameter(p), values[p]) << v << " " << p;
        }
        // Raw: 2.0 stays 2.0 (a normalised 2.0 would have meant octave 1), and the level
        // is not part of a set.
        ASSERT_EQ(synth->getVoice(v).getParameter(14), 2.0f);
        ASSERT_EQ(synth->getVoice(v).getParameter(SimpleSynth::kLevelIndex), 1.0f);
    }
}

// Rendering the voices side by side gives exactly what rendering them one after the other
// gives, bit for bit, whatever the number of sounding voices, their delays, their endings and
// their parameters (extreme ones included, which drive the filter into its resets and the
// oscillators past their tables).
TEST(PolyphonicSynth, RendersExactlyAsVoiceAfterVoice) {
    struct Case {
        const char* name;
        std::array<float, 16> preset;
        int maxDelay;
        float frequencyScale;
    };
    const Case cases[] = {
        {"delays",
         {0.5f, 0.2f, 0.6f, 0, 1, 0.03f, 0.8f, 0.5f, 0, 1, 0, 0.77f, 0.1f, 1.5f, 2, 0.4f},
         5000,
         1.0f},
        {"no delays",
         {0.2f, 0.9f, 0.9f, 1, 0, 0.4f, 0.2f, -0.7f, 1, 0, 0.3f, 0.5f, 0.08f, 4.0f, 1, 0},
         1,
         1.0f},
        {"game group 1",
         {0, 1, 0.63372093f, 0, 0, 0.25f, 0.5f, 0.01f, 0, 1, 0, 0.82894737f, 0.1f, 1, 1, 1},
         0,
         1.0f},
        {"extreme",
         {3.0e37f, 0.5f, 8.0f, 0, 0, 0, 0, 40.0f, 0, 0, 0, 0, 0.1f, 1.0e3f, 1, 1.0e37f},
         3,
         400.0f},
    };
    for (const Case& c : cases) {
        for (int notes : {1, 2, 3, 4, 5, 7, 9, 64}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(notes));
            auto group = std::make_unique<PolyphonicSynth>();
            group->setParameters(16, c.preset.data());
            std::vector<SimpleSynth> voices(static_cast<size_t>(notes));
            for (int i = 0; i < notes; ++i) {
                const float frequency =
                    c.frequencyScale * 110.0f * (1.0f + static_cast<float>(i % 13) * 0.37f);
                const int delay = c.maxDelay > 0 ? (i * 977) % c.maxDelay : 0;
                const float velocity = 0.3f + 0.1f * static_cast<float>(i % 7);
                const float pan = static_cast<float>(i % 5) / 4.0f;
                group->noteOn(frequency, delay, velocity, pan);
                SimpleSynth& voice = voices[static_cast<size_t>(i)];
                for (int p = 0; p < 16; ++p) {
                    voice.setParameter(voice.getParameterName(p), c.preset[static_cast<size_t>(p)], true);
                }
                voice.noteOn(frequency, delay, velocity, pan);
            }
            // Voices end in the middle of these buffers (notes last 0.2 s).
            for (int block : {3000, 4096, 1, 2000}) {
                const std::vector<float> together = render(*group, block);
                std::vector<float> oneByOne(together.size(), 0.0f);
                for (SimpleSynth& voice : voices) {
                    voice.process(oneByOne.data(), block);
                }
                // Bitwise, so that non-finite samples compare too.
                ASSERT_EQ(std::memcmp(together.data(), oneByOne.data(), together.size() * sizeof(float)), 0)
                    << block;
                for (int v = 0; v < notes; ++v) {
                    ASSERT_EQ(group->getVoice(v).active, voices[static_cast<size_t>(v)].active);
                    ASSERT_EQ(group->getVoice(v).getTime(), voices[static_cast<size_t>(v)].getTime());
                }
            }
        }
    }
}

}  // namespace
