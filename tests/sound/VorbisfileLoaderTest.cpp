/*
 * Checks an Ogg Vorbis loader against small files on disk: what it reports about them, the samples
 * it decodes and the lines it logs. The contract under test is that of read(): it fills
 * interleaved two-slot frames from a given first frame up to count divided by the file's channels,
 * moves the caller's position along and returns the frame index it reached. A full decode by
 * decodeAll() is the reference for partial reads, and buffers prefilled with kUntouched reveal
 * stray writes. A file that cannot be used still gives a loader object, with length 0.
 */
#include "engine/sound/VorbisfileLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"

namespace {

// Made by tests/data/make_ogg_fixtures.c:
//   sine-stereo.ogg  44100 Hz, 4410 frames, left 440 Hz at 0.5, right 660 Hz at 0.25
//   sine-mono.ogg    22050 Hz, 2205 frames, 330 Hz at 0.5
//   chained.ogg      1000 stereo frames, then a second logical stream of 2000 mono frames
std::wstring fixture(const std::string& name) {
    // Built from the source directory, so the tests find their data whatever directory they are
    // run from.
    return (std::filesystem::path(LUNNET_SOURCE_DIR) / "tests" / "data" / name).wstring();
}

// Marks output slots the loader must not write.
constexpr float kUntouched = 99.0f;

// Largest magnitude among every step-th sample. With step 2 in an interleaved buffer, first 0
// picks the left channel and first 1 the right.
float peak(const std::vector<float>& samples, size_t first, size_t step) {
    float largest = 0.0f;
    for (size_t i = first; i < samples.size(); i += step) {
        largest = std::max(largest, std::fabs(samples[i]));
    }
    return largest;
}

// Holds no state: each test makes its own loader and position, and the helpers are static.
class VorbisfileLoaderTest : public testing::Test {
protected:
    // The whole stereo file decoded in one read, interleaved.
    static std::vector<float> decodeAll(VorbisfileLoader& loader) {
        // Two slots per frame, so 4410 frames need 8820 floats. The same number is passed as the
        // count, which for a stereo file asks for exactly the whole length.
        std::vector<float> samples(static_cast<size_t>(loader.getLength()) * 2, kUntouched);
        int64_t position = 0;
        const int reached = loader.read(samples.data(), position, static_cast<int>(samples.size()), 0);
        EXPECT_EQ(reached, loader.getLength());
        return samples;
    }

    // Compares stereo frames that lie at different offsets in the two buffers. Frame f, channel c
    // is at index 2 * f + c, so output frame 5 starts at slot 10. The tolerance is tiny because
    // both sides come from the same decoder.
    static void expectFrames(const std::vector<float>& output, int firstFrame,
                             const std::vector<float>& reference, int referenceFrame, int frames) {
        for (int f = 0; f < frames; ++f) {
            for (int c = 0; c < 2; ++c) {
                EXPECT_NEAR(output[static_cast<size_t>(2 * (firstFrame + f) + c)],
                            reference[static_cast<size_t>(2 * (referenceFrame + f) + c)], 1e-5f)
                    << "frame " << firstFrame + f << " channel " << c;
            }
        }
    }
};

TEST_F(VorbisfileLoaderTest, OpensAStereoFile) {
    // The capture has to exist before the loader, as the constructor does the logging.
    testsupport::LogCapture log;
    VorbisfileLoader loader(fixture("sine-stereo.ogg"));
    EXPECT_EQ(loader.getLength(), 4410);
    EXPECT_EQ(loader.getSampleRate(), 44100.0);
    EXPECT_EQ(loader.getChannels(), 2);
    EXPECT_EQ(loader.getFilePath(), fixture("sine-stereo.ogg"));
    EXPECT_TRUE(log.messages.empty());

    // Left and right keep their own signals: a 0.5 sine on the left, 0.25 on the right.
    const std::vector<float> samples = decodeAll(loader);
    // The wide tolerance is for the lossy coding. At 440 Hz and 44100 Hz there are about 100
    // samples per cycle, so some sample lies close to the crest.
    EXPECT_NEAR(peak(samples, 0, 2), 0.5f, 0.05f);
    EXPECT_NEAR(peak(samples, 1, 2), 0.25f, 0.05f);
}

// Opened by its wide name: a player's music folder may be named in any script.
TEST_F(VorbisfileLoaderTest, OpensAFileNamedOutsideAscii) {
    testsupport::TempDir dir;
    // The name mixes accented Latin, Chinese characters and an emoji. The emoji lies beyond 16
    // bits, so it takes two units where wchar_t is 16 bits wide.
    const std::wstring name = FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530 \U0001F600.ogg");
    ASSERT_TRUE(std::filesystem::copy_file(
        std::filesystem::path(LUNNET_SOURCE_DIR) / "tests" / "data" / "sine-stereo.ogg",
        dir.get() / std::filesystem::path(u8"Zo\u00EB \u5C71\u7530 \U0001F600.ogg")));
    testsupport::LogCapture log;
    VorbisfileLoader loader(name);
    EXPECT_EQ(loader.getLength(), 4410);
    EXPECT_EQ(loader.getChannels(), 2);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(decodeAll(loader).size(), 2u * 4410u);
}

TEST_F(VorbisfileLoaderTest, AFileThatIsNoOggVorbisIsRefusedAndClosed) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "noise.ogg", std::string(5000, 'x'));
    testsupport::LogCapture log;
    {
        // The inner block destroys the loader before the file is removed below.
        VorbisfileLoader loader(FilePath::join(dir.wide(), L"noise.ogg"));
        EXPECT_EQ(loader.getLength(), 0);
        float out[8] = {};
        int64_t position = 0;
        // Room for 4 frames was offered, yet the return value stays at the first frame, 0, because
        // there is nothing to decode.
        EXPECT_EQ(loader.read(out, position, 8, 0), 0);
    }
    EXPECT_TRUE(log.containsPrefix(L"VorbisfileLoader: Could not open file: "));
    // Nothing holds the file any more: it can be removed (Windows refuses while it is open).
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(dir / "noise.ogg", error)) << error.message();
}

TEST_F(VorbisfileLoaderTest, ReadFillsCountDividedByChannelsFramesAndAdvancesThePosition) {
    VorbisfileLoader loader(fixture("sine-stereo.ogg"));
    const std::vector<float> reference = decodeAll(loader);

    std::vector<float> output(16, kUntouched);
    int64_t position = 0;
    // The count is in samples, not frames: 8 divided by 2 channels gives 4 frames, which fill
    // slots 0 to 7.
    EXPECT_EQ(loader.read(output.data(), position, 8, 0), 4);
    EXPECT_EQ(position, 4);
    expectFrames(output, 0, reference, 0, 4);
    for (size_t i = 8; i < output.size(); ++i) {
        EXPECT_EQ(output[i], kUntouched) << "slot " << i;
    }

    // The next call goes on at the position, into the frames from `firstFrame` on.
    std::fill(output.begin(), output.end(), kUntouched);
    // The count sets the end of the buffer, not the amount to add: 16 / 2 = 8 is the end frame, so
    // starting at frame 5 leaves room for 3. The position goes from 4 to 7, and slots 0 to 9 stay
    // as they were.
    EXPECT_EQ(loader.read(output.data(), position, 16, 5), 8);
    EXPECT_EQ(position, 7);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(output[i], kUntouched) << "slot " << i;
    }
    expectFrames(output, 5, reference, 4, 3);

    // Reading from an arbitrary position gives the same samples as the linear decode.
    position = 2000;
    EXPECT_EQ(loader.read(output.data(), position, 16, 0), 8);
    EXPECT_EQ(position, 2008);
    expectFrames(output, 0, reference, 2000, 8);
}

TEST_F(VorbisfileLoaderTest, EndOfDataResetsThePositionSoTheNextReadLoops) {
    VorbisfileLoader loader(fixture("sine-stereo.ogg"));
    const std::vector<float> reference = decodeAll(loader);
    const int length = static_cast<int>(loader.getLength());

    std::vector<float> output(16, kUntouched);
    // Three frames remain while the buffer has room for 8, so the read stops early at frame 3 and
    // leaves slots 6 to 15 alone. A caller sees the end of the file by the position being 0 again.
    int64_t position = length - 3;
    const int reached = loader.read(output.data(), position, 16, 0);
    EXPECT_EQ(reached, 3);
    EXPECT_EQ(position, 0);
    expectFrames(output, 0, reference, length - 3, 3);
    for (size_t i = 6; i < output.size(); ++i) {
        EXPECT_EQ(output[i], kUntouched) << "slot " << i;
    }

    // Called again with the returned frame index, the file continues from its beginning.
    EXPECT_EQ(loader.read(output.data(), position, 16, reached), 8);
    EXPECT_EQ(position, 5);
    expectFrames(output, 3, reference, 0, 5);

    // Exactly at the end: nothing to read, straight back to the start.
    position = length;
    // Returning the first frame it was given, 2, means that no frame was written.
    EXPECT_EQ(loader.read(output.data(), position, 16, 2), 2);
    EXPECT_EQ(position, 0);
}

TEST_F(VorbisfileLoaderTest, MonoFileFillsOnlyTheLeftSlots) {
    VorbisfileLoader loader(fixture("sine-mono.ogg"));
    EXPECT_EQ(loader.getLength(), 2205);
    EXPECT_EQ(loader.getSampleRate(), 22050.0);
    EXPECT_EQ(loader.getChannels(), 1);

    std::vector<float> output(8, kUntouched);
    int64_t position = 100;
    // With one channel a count of 4 means 4 frames, but each still spans two slots. The buffer
    // therefore needs 8 floats, twice the count.
    EXPECT_EQ(loader.read(output.data(), position, 4, 0), 4);
    EXPECT_EQ(position, 104);
    for (size_t i = 0; i < output.size(); i += 2) {
        EXPECT_NE(output[i], kUntouched) << "left slot " << i;
        EXPECT_LE(std::fabs(output[i]), 1.0f);
        EXPECT_EQ(output[i + 1], kUntouched) << "right slot " << i + 1;
    }
    // 330 Hz at 22050 Hz: the samples at frames 100..103 lie on a 0.5 sine.
    EXPECT_NEAR(output[0], 0.5f * std::sin(2.0f * 3.14159265f * 330.0f * 100.0f / 22050.0f), 0.05f);
}

TEST_F(VorbisfileLoaderTest, ChainedFilePlaysOnlyItsFirstStream) {
    VorbisfileLoader loader(fixture("chained.ogg"));
    EXPECT_EQ(loader.getLength(), 1000);
    EXPECT_EQ(loader.getChannels(), 2);

    std::vector<float> output(32, kUntouched);
    // Four frames before the end of the first stream, with room for 16. The read must stop at 1000
    // and not run on into the mono stream, so slots 8 and up stay untouched.
    int64_t position = 996;
    EXPECT_EQ(loader.read(output.data(), position, 32, 0), 4);
    EXPECT_EQ(position, 0);
    for (size_t i = 8; i < output.size(); ++i) {
        EXPECT_EQ(output[i], kUntouched) << "slot " << i;
    }
}

TEST_F(VorbisfileLoaderTest, NeverReadsMoreFramesThanItsLength) {
    // Found by fuzzing: a damaged file whose length is 0 decoded 1024 frames.
    VorbisfileLoader loader(fixture("regressions/ogg-more-data-than-length.ogg"));
    const int count = 1024 * loader.getChannels();
    // Each read asks for 1024 frames, and a frame takes two slots even in a mono file, hence twice
    // the count.
    std::vector<float> output(2 * static_cast<size_t>(count), kUntouched);
    int64_t position = 0;
    int64_t frames = 0;
    // The position returning to 0 marks the end of the data. The limit of 100 reads turns a loader
    // that never gets there into a failed check instead of an endless loop.
    for (int reads = 0; reads < 100; ++reads) {
        frames += loader.read(output.data(), position, count, 0);
        if (position == 0) {
            break;
        }
    }
    EXPECT_EQ(position, 0);
    EXPECT_LE(frames, loader.getLength());
}

TEST_F(VorbisfileLoaderTest, PositionOutsideTheDataStartsOver) {
    VorbisfileLoader loader(fixture("sine-stereo.ogg"));
    // One start lies before the data and one far behind it. The low 32 bits of 2^40 are all zero,
    // so a position narrowed to 32 bits would pass for a valid 0.
    for (const int64_t start : {int64_t{-5}, int64_t{1} << 40}) {
        std::vector<float> output(8, kUntouched);
        int64_t position = start;
        EXPECT_EQ(loader.read(output.data(), position, 8, 1), 1) << start;
        EXPECT_EQ(position, 0) << start;
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float s) { return s == kUntouched; }))
            << start;
    }
}

TEST_F(VorbisfileLoaderTest, MissingFileLeavesTheDefaults) {
    testsupport::TempDir dir;
    const std::wstring path = (dir / "missing.ogg").wstring();
    testsupport::LogCapture log;
    VorbisfileLoader loader(path);
    EXPECT_EQ(loader.getLength(), 0);
    EXPECT_EQ(loader.getSampleRate(), 44100.0);
    EXPECT_EQ(loader.getChannels(), 2);
    EXPECT_EQ(loader.getFilePath(), path);
    EXPECT_EQ(log.messages, std::vector<std::wstring>{L"VorbisfileLoader: There was no file at: " + path});

    std::vector<float> output(8, kUntouched);
    int64_t position = 3;
    EXPECT_EQ(loader.read(output.data(), position, 8, 2), 2);
    // Without an open file the position is left alone, unlike at the end of data, where it goes
    // back to 0.
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float s) { return s == kUntouched; }));
}

TEST_F(VorbisfileLoaderTest, FileThatIsNotOggVorbisCannotBeOpened) {
    testsupport::TempDir dir;
    const std::string ogg = testsupport::readBytes(std::filesystem::path(fixture("sine-stereo.ogg")));
    // Makes sure that the first 100 bytes used below are really a cut-off file.
    ASSERT_GT(ogg.size(), 200u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text.ogg", "this is plain text, not an Ogg Vorbis file\n"},
        {"empty.ogg", ""},
        {"truncated.ogg", ogg.substr(0, 100)},
    };
    // The capture is made anew for each case, so the comparison covers that loader's line alone.
    // The empty file exists, so it is reported as one that could not be opened, not as missing.
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / c.name;
        testsupport::writeBytes(path, c.bytes);
        testsupport::LogCapture log;
        VorbisfileLoader loader(path.wstring());
        EXPECT_EQ(log.messages,
                  std::vector<std::wstring>{L"VorbisfileLoader: Could not open file: " + path.wstring()})
            << c.name;
        EXPECT_EQ(loader.getLength(), 0) << c.name;
        EXPECT_EQ(loader.getSampleRate(), 44100.0) << c.name;
        EXPECT_EQ(loader.getChannels(), 2) << c.name;

        std::vector<float> output(8, kUntouched);
        int64_t position = 0;
        EXPECT_EQ(loader.read(output.data(), position, 8, 0), 0) << c.name;
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float s) { return s == kUntouched; }))
            << c.name;
    }
}

TEST_F(VorbisfileLoaderTest, TheOneCreatorMakesLoaders) {
    VorbisfileLoader::Creator& creator = VorbisfileLoader::creator();
    // Comparing addresses shows that both calls hand out the same creator object.
    EXPECT_EQ(&creator, &VorbisfileLoader::creator());

    const std::shared_ptr<SoundFileLoader> loader = creator.create(fixture("sine-mono.ogg"));
    ASSERT_NE(loader, nullptr);
    // The creator returns the base type, so the cast checks which class was really made.
    EXPECT_NE(dynamic_cast<VorbisfileLoader*>(loader.get()), nullptr);
    EXPECT_EQ(loader->getFilePath(), fixture("sine-mono.ogg"));
    EXPECT_EQ(loader->getChannels(), 1);
}

}  // namespace
