/*
 * Drives the group synth with fixed notes and checks which voice takes each note, how parameter
 * sets are stored, and what it renders. The render tests play the same notes through separate
 * SimpleSynth objects, sum those one after the other, and compare the result with the group's,
 * first within a tolerance and then by checksum. Both rely on a note landing in the lowest idle
 * voice: that is what lets group voice v be compared with the separate voice v. The path limit is
 * shared state of VoiceLanes, so a RenderPath guard has to stay alive around each render it is
 * meant for.
 */
#include "src/music/PolyphonicSynth.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LaneChecks.h"
#include "RenderChecksum.h"

namespace {

// Returns two floats per frame. The buffer starts at zero, so it holds nothing but this synth's
// output, and each call carries on from where the previous one left the voices.
std::vector<float> render(PolyphonicSynth& synth, int frames) {
    std::vector<float> buffer(2 * static_cast<size_t>(frames), 0.0f);
    synth.process(buffer.data(), frames);
    return buffer;
}

// Each frequency names its voice: 100 + i has to show up in voice i. The voice must already be
// active when noteOn returns, before anything is rendered.
TEST(PolyphonicSynth, NotesTakeTheLowestIdleVoiceAndTheSixtyFifthIsDropped) {
    auto synth = std::make_unique<PolyphonicSynth>();
    for (int i = 0; i < 64; ++i) {
        synth->noteOn(100.0f + static_cast<float>(i), 0, 1.0f, 0.5f);
        ASSERT_TRUE(synth->getVoice(i).active);
        ASSERT_EQ(synth->getVoice(i).getFrequency(), 100.0f + static_cast<float>(i));
    }
    // 999 lies outside the 100 to 163 used above, so finding it in no voice shows that the extra
    // note replaced none of them.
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
    // Voice 5 gets all 44200 frames, the others only 22150 after their delay of 22050. A default
    // note therefore has to last longer than 22150 frames and end within 44200 for the next two
    // checks to hold.
    render(*synth, 44100 + 100);
    EXPECT_FALSE(synth->getVoice(5).active);
    EXPECT_EQ(synth->getActiveVoiceCount(), 63);
    // Voice 5 is the one idle voice now, so the new note can only go there.
    synth->noteOn(321.0f, 0, 1.0f, 0.5f);
    EXPECT_TRUE(synth->getVoice(5).active);
    EXPECT_EQ(synth->getVoice(5).getFrequency(), 321.0f);
}

TEST(PolyphonicSynth, ParameterSetsOfTheWrongSizeChangeNothing) {
    for (int count : {15, 17, 0}) {
        SCOPED_TRACE(count);
        auto synth = std::make_unique<PolyphonicSynth>();
        // Seventeen values, so that even the count of 17 stays inside the array if it is read.
        std::vector<float> values(17, 0.9f);
        testing::internal::CaptureStdout();
        synth->setParameters(count, values.data());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            printed,
            "PolyphonicSynth: Number of parameters in file does not match synth's number of parameters.\n");
        // A fresh voice supplies the expected values, so the test need not repeat the defaults.
        // The inner loop's <= takes in the level too.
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
    // An accepted set prints nothing, unlike one of the wrong size.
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

// The group renders (in lanes, on either path) what its voices give one after the other
// (the scalar renderer), to within 1e-5, whatever the number of sounding voices, their delays,
// their endings and their parameters; with extreme parameters (which drive the filter into its
// resets and the oscillators past their tables) the voices still end on the same frames.
TEST(PolyphonicSynth, RendersAsVoiceAfterVoice) {
    // One parameter set and how its notes are spread. A maxDelay of 0 or 1 gives no delay at all;
    // the extreme case's scale of 400 lifts its lowest note to 44000 Hz.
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
    for (VoiceLanes::Path path : lanechecks::availablePaths()) {
        // Lives for the whole body of the path loop, so the renders below use this limit; its
        // destructor lifts the limit before the next path.
        const lanechecks::RenderPath limit(path);
        for (const Case& c : cases) {
            const bool extreme = std::string(c.name) == "extreme";
            // Counts such as 3, 5, 7 and 9 are multiples of neither four nor eight, so groups of
            // those widths are left partly empty; 64 occupies each voice.
            for (int notes : {1, 2, 3, 4, 5, 7, 9, 64}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(notes) + " " +
                             VoiceLanes::pathName(path));
                // A new group for each count has all its voices idle, so note i goes to voice i.
                auto group = std::make_unique<PolyphonicSynth>();
                group->setParameters(16, c.preset.data());
                std::vector<SimpleSynth> voices(static_cast<size_t>(notes));
                for (int i = 0; i < notes; ++i) {
                    // Note 3 at scale 1 gets 110 * (1 + 3 * 0.37) = 232.1 Hz. The pitches repeat
                    // after 13 notes.
                    const float frequency =
                        c.frequencyScale * 110.0f * (1.0f + static_cast<float>(i % 13) * 0.37f);
                    // The test for zero avoids a remainder by 0. With a maxDelay of 5000, note 6
                    // waits 5862 % 5000 = 862 frames.
                    const int delay = c.maxDelay > 0 ? (i * 977) % c.maxDelay : 0;
                    const float velocity = 0.3f + 0.1f * static_cast<float>(i % 7);
                    const float pan = static_cast<float>(i % 5) / 4.0f;
                    group->noteOn(frequency, delay, velocity, pan);
                    SimpleSynth& voice = voices[static_cast<size_t>(i)];
                    // Passing true stores the values raw, as setParameters does for the group. The
                    // level is left at its default on both sides.
                    for (int p = 0; p < 16; ++p) {
                        voice.setParameter(voice.getParameterName(p), c.preset[static_cast<size_t>(p)], true);
                    }
                    voice.noteOn(frequency, delay, velocity, pan);
                }
                // Voices end in the middle of these buffers (notes last 0.2 s).
                for (int block : {3000, 4096, 1, 2000}) {
                    // The blocks add up to 9097 frames. A note of 0.2 s is 8820 frames, so without
                    // a delay it ends inside the last block, while one delayed by more than 277
                    // frames is still sounding afterwards.
                    const std::vector<float> together = render(*group, block);
                    // Must start at zero, because the voices add their output to it in turn.
                    std::vector<float> oneByOne(together.size(), 0.0f);
                    for (SimpleSynth& voice : voices) {
                        voice.process(oneByOne.data(), block);
                    }
                    // The extreme case skips the sample comparison entirely, since the condition
                    // fails at once; only the checks on the voices below apply to it.
                    for (size_t j = 0; j < together.size() && !extreme; ++j) {
                        ASSERT_NEAR(together[j], oneByOne[j], 1e-5) << block << " sample " << j;
                    }
                    // Compared exactly on each path: a tolerance is allowed for samples, but not
                    // for the frame on which a voice ends.
                    for (int v = 0; v < notes; ++v) {
                        ASSERT_EQ(group->getVoice(v).active, voices[static_cast<size_t>(v)].active);
                        ASSERT_EQ(group->getVoice(v).getTime(), voices[static_cast<size_t>(v)].getTime());
                    }
                }
            }
        }
    }
}

// Fixed renders, pinned bit for bit by checksums: several parameter sets (raw and mapped), one
// to eight notes with and without delays, each set rendered by the group (in lanes, on each
// path) and voice by voice, two notes per voice so phases and filters carry over.
TEST(PolyphonicSynth, RendersTheRecordedSamples) {
    // Decided before rendering, because the recorded sums hold only for samples read from the
    // recorded tables. The skip leaves the test here.
    if (checksum::tablesChecksum() != checksum::kRecordedTables) {
        GTEST_SKIP() << "wave tables " << checksum::hex(checksum::tablesChecksum())
                     << " differ from the recorded ones (another C library's sine)";
    }
    // The 17th value is the level, which goes to the separate voices but not into the group's set
    // of 16. Together with the set being hashed into the group's sum, this means `together` and
    // `oneByOne` are not expected to match each other. The AVX2 and AVX-512 sums are equal in each
    // case, so those two paths must agree bit for bit.
    struct Case {
        const char* name;
        std::array<float, 17> values;
        bool raw;
        int maxDelay;
        uint64_t together;
        uint64_t togetherAvx2;
        uint64_t togetherAvx512;
        uint64_t oneByOne;
    };
    const Case cases[] = {
        {"defaults",
         {0, 0.5f, 0, 0, 0, 0.25f, 0.5f, 0.01f, 0, 0, 0.25f, 0.5f, 0.5f, 1, 1, 0, 1},
         true,
         0,
         0xd8c090cbeb8588aa,
         0x6fb5d9614ea00c1d,
         0x6fb5d9614ea00c1d,
         0xc45b25019462b30b},
        {"direction",
         {0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.03070175f, 0.84210527f, 0.46363637f, 0.0f, 1.0f, 0.0f, 0.7719298f,
          0.16287129f, 1.0445545f, 2.0f, 0.0f, 1.0f},
         true,
         700,
         0xfaf10304ef297f28,
         0x446220f894afe06f,
         0x446220f894afe06f,
         0x15437f6300a54e11},
        {"distance",
         {0.0f, 1.0f, 0.63372093f, 0.0f, 0.0f, 0.25f, 0.5f, 0.01f, 0.0f, 1.0f, 0.0f, 0.82894737f, 0.34628713f,
          1.0f, 1.0f, 1.0f, 1.0f},
         true,
         0,
         0x7318401ec43265d2,
         0xde2cdc192e91ee4b,
         0xde2cdc192e91ee4b,
         0xc5964ab6dc99c3cd},
        {"curvy",
         {0.3f, 0.2f, 0.7f, 1, 1, 0.4f, 0.3f, -0.8f, 1, 1, 0.1f, 0.9f, 0.4f, 3.5f, 2, 0.6f, 0.7f},
         true,
         3000,
         0xeb2f532dea74c2ca,
         0x5d66a51850ce0fbc,
         0x5d66a51850ce0fbc,
         0x4934f8b1cfad4615},
        {"extreme",
         {3.0e37f, 0.5f, 8.0f, 0, 0, 0, 0, 40.0f, 0, 0, 0, 0, 0.1f, 1.0e3f, 1, 1.0e37f, 1},
         true,
         3,
         0xa62c3422b71a2076,
         0xa02219044d667400,
         0xa02219044d667400,
         0xb72a5ab0fc992811},
        {"mapped",
         {0.3f, 0.7f, 0.2f, 1, 0, 0.4f, 0.3f, -0.5f, 1, 0, 0.1f, 0.8f, 0.6f, 0.7f, 1.5f, 0.5f, 0.8f},
         false,
         50,
         0xed4b6897088903b5,
         0x92ff8e4a4de1ae88,
         0x92ff8e4a4de1ae88,
         0xc1e966450cc5d0a0},
        {"mapped octaves",
         {0.8f, 0.1f, 0.9f, 0, 1, 0.0f, 1.0f, 0.9f, 0, 1, 0.0f, 0.0f, 0.0f, 1.0f, 3.95f, 0.0f, 0.5f},
         false,
         0,
         0x015c5382125c5d8d,
         0xc5df5eeaccf1179f,
         0xc5df5eeaccf1179f,
         0x481b713d9d9b4de2},
    };
    const int blocks[] = {4096, 1, 1000, 3000, 17, 44100};
    for (const Case& c : cases) {
        for (VoiceLanes::Path path : lanechecks::recordedPaths()) {
            const lanechecks::RenderPath limit(path);
            // Each sum runs over all eight note counts and both rounds, so a mismatch names the
            // case and path but not the note count.
            checksum::Hash together;
            checksum::Hash oneByOne;
            for (int notes = 1; notes <= 8; ++notes) {
                auto group = std::make_unique<PolyphonicSynth>();
                std::vector<SimpleSynth> voices(static_cast<size_t>(notes));
                for (int p = 0; p < 17; ++p) {
                    const std::string name = voices[0].getParameterName(p);
                    for (SimpleSynth& voice : voices) {
                        voice.setParameter(name, c.values[static_cast<size_t>(p)], c.raw);
                    }
                }
                // The values are read back from a voice because setParameters takes raw ones: for
                // a mapped case the voice has done the mapping by now. Hashing them makes a
                // changed mapping show up in the sum as well.
                std::array<float, 16> set{};
                for (int p = 0; p < 16; ++p) {
                    set[static_cast<size_t>(p)] = voices[0].getParameter(p);
                    together.add(set[static_cast<size_t>(p)]);
                }
                group->setParameters(16, set.data());
                // The second round reuses the same voices without a reset. The first notes must
                // have ended by then, or the group would give note i to another voice than the
                // separate voice i.
                for (int round = 0; round < 2; ++round) {
                    for (int i = 0; i < notes; ++i) {
                        // Note 3 has 15 % 13 = 2, so it plays 110 * 1.74 = 191.4 Hz in the first
                        // round and 287.1 Hz in the second.
                        const float frequency = (round == 0 ? 110.0f : 165.0f) *
                                                (1.0f + static_cast<float>((i * 5) % 13) * 0.37f);
                        // With a maxDelay of 3000, note 4 of the second round waits (3908 + 31) %
                        // 3000 = 939 frames.
                        const int delay = c.maxDelay > 0 ? (i * 977 + round * 31) % c.maxDelay : 0;
                        const float velocity = 0.3f + 0.1f * static_cast<float>(i % 7);
                        const float pan = static_cast<float>(i % 5) / 4.0f;
                        group->noteOn(frequency, delay, velocity, pan);
                        voices[static_cast<size_t>(i)].noteOn(frequency, delay, velocity, pan);
                    }
                    int done = 0;
                    // Each round renders 66150 frames, 1.5 s. One pass over the sizes gives 52214;
                    // the second pass reaches 60328 after its 17-frame block, and the 44100 block
                    // is then cut to the remaining 5822.
                    for (int b = 0; done < 3 * 22050; ++b) {
                        const int frames = std::min(blocks[b % 6], 3 * 22050 - done);
                        const std::vector<float> mixed = render(*group, frames);
                        std::vector<float> sum(mixed.size(), 0.0f);
                        for (SimpleSynth& voice : voices) {
                            voice.process(sum.data(), frames);
                        }
                        // Hashes the bytes of the samples, so a single differing bit, even the
                        // sign of a zero, changes the sum.
                        together.add(mixed.data(), mixed.size() * sizeof(float));
                        oneByOne.add(sum.data(), sum.size() * sizeof(float));
                        done += frames;
                    }
                    // Time and active flag are hashed after each round, which pins the frame on
                    // which each note ended.
                    for (int v = 0; v < notes; ++v) {
                        together.add(group->getVoice(v).getTime());
                        together.add(group->getVoice(v).active);
                        oneByOne.add(voices[static_cast<size_t>(v)].getTime());
                        oneByOne.add(voices[static_cast<size_t>(v)].active);
                    }
                }
            }
            EXPECT_EQ(checksum::hex(together.get()),
                      checksum::hex(lanechecks::forPath(path, c.together, c.togetherAvx2, c.togetherAvx512)))
                << c.name << " together, " << VoiceLanes::pathName(path);
            // The separate voices have one recorded value for all paths, so limiting the lane
            // renderer must not change what they give.
            EXPECT_EQ(checksum::hex(oneByOne.get()), checksum::hex(c.oneByOne)) << c.name << " one by one";
        }
    }
}

}  // namespace
