#include "engine/sound/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "TestSupport.h"
#include "WavFile.h"

namespace {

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
    testsupport::WavFile wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << "an empty recording is a valid file: " << wav.problem;
    EXPECT_EQ(wav.dataSize, 0u);

    const auto first = ramp(400);
    ASSERT_TRUE(writer.write(first.data(), first.size()));
    ASSERT_TRUE(writer.updateHeader());
    const auto second = ramp(4000, 400);
    ASSERT_TRUE(writer.write(second.data(), second.size()));
    ASSERT_TRUE(writer.updateHeader());
    const auto third = ramp(100, 4400);
    ASSERT_TRUE(writer.write(third.data(), third.size()));

    wav = testsupport::readWav(file);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.samples, ramp(4400));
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
    EXPECT_FALSE(full.open(L"/dev/full", 44100, 2, false));
    EXPECT_TRUE(full.hasFailed());
    EXPECT_NE(full.getError().find(L"No space"), std::wstring::npos) << full.getError();
    const auto samples = ramp(10);
    EXPECT_FALSE(full.write(samples.data(), samples.size()));
    EXPECT_FALSE(full.close());
}
