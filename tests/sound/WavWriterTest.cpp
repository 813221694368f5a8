/*
 * Writes WAV files through the writer and reads them back with a separate reader, so header and
 * samples are judged by what is on disk. A writer is opened, given interleaved 16-bit samples, has
 * its header brought up to date along the way if wanted, and is closed, which completes the
 * header. Other tests cover existing files, failing disks and the limits of the size fields.
 */
#include "engine/sound/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "TestSupport.h"
#include "WavFile.h"
#include "engine/helper/FilePath.h"

namespace {

// Values depend on the index alone, so ramp(400) followed by ramp(4000, 400) equals ramp(4400),
// and a lost or repeated block shows up as a mismatch. Indexes up to 5109 fit in 16 bits; the
// highest used here, 4499, gives 28493.
std::vector<std::int16_t> ramp(int count, int from = 0) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back(static_cast<std::int16_t>((from + i) * 7 - 3000));
    }
    return samples;
}

}  // namespace

TEST(WavWriter, WritesAHeaderAndTheSamples) {
    testsupport::TempDir dir;
    const auto file = dir / "a.wav";
    WavWriter writer;
    ASSERT_TRUE(writer.open(file.wstring(), 48000, 2, true));
    const auto samples = ramp(1000);
    ASSERT_TRUE(writer.write(samples.data(), samples.size()));
    // A frame is one sample per channel: 1000 samples make 500 frames, and at 2 bytes each they
    // take the 2000 bytes checked below.
    EXPECT_EQ(writer.getFramesWritten(), 500u);
    ASSERT_TRUE(writer.close());

    const testsupport::WavFile wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 48000);
    EXPECT_EQ(wav.samples, samples);
    EXPECT_EQ(wav.bytesAfterHeader, 2000u);
}

// Between updates the file reads as the samples up to the last update; what came after is
// in the file but not claimed by the header.
TEST(WavWriter, TheHeaderClaimsWhatTheLastUpdateHadWritten) {
    testsupport::TempDir dir;
    const auto file = dir / "b.wav";
    WavWriter writer;
    ASSERT_TRUE(writer.open(file.wstring(), 44100, 2, true));
    // The writer still has the file open, so open() itself must have put a complete header on
    // disk.
    testsupport::WavFile wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << "an empty recording is a valid file: " << wav.problem;
    EXPECT_EQ(wav.dataSize, 0u);

    const auto first = ramp(400);
    ASSERT_TRUE(writer.write(first.data(), first.size()));
    // The header lies at the start of the file, so after each update writing has to go on at the
    // end. If it did not, the next block would overwrite earlier samples.
    ASSERT_TRUE(writer.updateHeader());
    const auto second = ramp(4000, 400);
    ASSERT_TRUE(writer.write(second.data(), second.size()));
    ASSERT_TRUE(writer.updateHeader());
    const auto third = ramp(100, 4400);
    ASSERT_TRUE(writer.write(third.data(), third.size()));

    wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.samples, ramp(4400));
    // Closing brings the header up to date once more, which adds the last 100 samples: 4400 + 100
    // = 4500.
    writer.close();
    EXPECT_EQ(testsupport::readWav(file).samples, ramp(4500));
}

TEST(WavWriter, ANewFileNeverReplacesOneThatIsThere) {
    testsupport::TempDir dir;
    const auto file = dir / "mine.wav";
    testsupport::writeBytes(file, "the player's own file");
    WavWriter writer;
    EXPECT_FALSE(writer.open(file.wstring(), 44100, 2, true));
    EXPECT_FALSE(writer.getError().empty());
    EXPECT_EQ(testsupport::readBytes(file), "the player's own file");

    // The last argument decides: true refuses an existing file, false replaces it. The same writer
    // can be opened again after the refusal.
    EXPECT_TRUE(writer.open(file.wstring(), 44100, 2, false)) << "unless asked to";
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(testsupport::readWav(file).valid);
}

TEST(WavWriter, FailuresAreReportedAndStopTheWriter) {
    testsupport::TempDir dir;
    WavWriter missingFolder;
    EXPECT_FALSE(missingFolder.open((dir / "no" / "c.wav").wstring(), 44100, 2, true));
    EXPECT_NE(missingFolder.getError().find(L"No such file"), std::wstring::npos) << missingFolder.getError();

    // A disk that is full from the start: the header cannot be written.
    WavWriter full;
    // On Linux this device can be opened, but each write to it fails for lack of space. It already
    // exists, so the last argument has to be false.
    EXPECT_FALSE(full.open(L"/dev/full", 44100, 2, false));
    EXPECT_TRUE(full.hasFailed());
    EXPECT_NE(full.getError().find(L"No space"), std::wstring::npos) << full.getError();
    const auto samples = ramp(10);
    EXPECT_FALSE(full.write(samples.data(), samples.size()));
    // The failure sticks: later writes are refused, and close() reports it too.
    EXPECT_FALSE(full.close());
}

TEST(WavWriter, HeaderSizesHoldDataBeyondTwoGibibytes) {
    // A recording of more than three hours: the sizes are unsigned 32-bit fields, far from
    // their end at 3 GiB, and anything past the largest data chunk is claimed as that.
    const struct {
        std::uint64_t dataBytes;
        std::uint32_t riffSize;
        std::uint32_t dataSize;
    } cases[] = {
        {0, 36, 0},
        {3ull << 30, (3u << 30) + 36u, 3u << 30},
        {0x80000000ull, 0x80000024u, 0x80000000u},
        {WavWriter::kMaxDataBytes, 0xFFFFFFFFu, 0xFFFFFFDBu},
        {WavWriter::kMaxDataBytes + 100, 0xFFFFFFFFu, 0xFFFFFFDBu},
    };
    // Puts the number together byte by byte, so the result doesn't depend on the machine's byte
    // order. The casts come before the shifts because a plain byte would be promoted to a signed
    // int.
    const auto le32 = [](const unsigned char* bytes) {
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    };
    for (const auto& c : cases) {
        unsigned char header[WavWriter::kHeaderBytes] = {};
        WavWriter::writeSizes(header, c.dataBytes);
        // The RIFF size is at byte 4 of the header and the data size at byte 40.
        EXPECT_EQ(le32(header + 4), c.riffSize) << c.dataBytes;
        EXPECT_EQ(le32(header + 40), c.dataSize) << c.dataBytes;
    }
}

TEST(WavWriter, WritesAFileWhoseNameIsOutsideAscii) {
    testsupport::TempDir dir;
    WavWriter writer;
    ASSERT_TRUE(
        writer.open(FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530 \U0001F600.wav"), 44100, 2, true));
    const auto samples = ramp(100);
    ASSERT_TRUE(writer.write(samples.data(), samples.size()));
    ASSERT_TRUE(writer.close());
    // The path for reading back is built separately from the one given to the writer, so a name
    // mangled on the way to disk would not be found.
    const auto onDisk = dir.get() / std::filesystem::path(u8"Zo\u00EB \u5C71\u7530 \U0001F600.wav");
    const testsupport::WavFile wav = testsupport::readWav(onDisk);
    EXPECT_TRUE(wav.valid);
    EXPECT_EQ(wav.samples, samples);
}
