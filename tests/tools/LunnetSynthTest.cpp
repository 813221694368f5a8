// The offline renderer, run as its users run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "ProcessRunner.h"
#include "TestSupport.h"
#include "src/music/ThrumvaleSounder.h"

namespace {

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

// The program under test is a real executable, whose path the build passes in as a macro.
const char* const kTool = LUNNET_SYNTH_PATH;

// runTool fills this by position, so the order of the fields matters.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads from the highest byte down, so the byte at `at` ends up lowest: 44 AC 00 00 gives 0xAC44 =
// 44100. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the bits
// above.
std::uint32_t le32(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

std::uint16_t le16(const std::string& bytes, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A field keeps its zero or empty value when its chunk is absent, so a test's expectation fails on
// it instead of reading garbage.
struct Wav {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::string data;
};

// Walks the RIFF chunks; an empty result when the file is no WAVE file.
std::optional<Wav> readWav(const std::filesystem::path& file) {
    const std::string bytes = readBytes(file);
    // The size field at offset 4 counts what follows it, hence the file size less 8. Checking it
    // also catches a header whose length disagrees with the samples written. The length test comes
    // first, so that le32 stays inside the string.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
        le32(bytes, 4) != bytes.size() - 8) {
        return std::nullopt;
    }
    Wav wav;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = le32(bytes, at + 4);
        if (id == "fmt ") {
            // The chunk's body starts 8 bytes in, after id and size. The byte rate at 16 and the
            // block alignment at 20 are passed over to reach the bit depth at 22.
            wav.format = le16(bytes, at + 8);
            wav.channels = le16(bytes, at + 10);
            wav.rate = static_cast<int>(le32(bytes, at + 12));
            wav.bits = le16(bytes, at + 22);
        } else if (id == "data") {
            wav.data = bytes.substr(at + 8, size);
        }
        // RIFF chunks start at even offsets: a chunk of odd size has a padding byte that its size
        // leaves out, so 5 bytes of body move on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return wav;
}

// Copies the raw bytes, as a string's data need not be aligned for float. The result is
// interleaved, left then right, so frame i starts at index 2 * i. This suits a --float file alone;
// 16-bit data would be misread.
std::vector<float> floatSamples(const Wav& wav) {
    std::vector<float> samples(wav.data.size() / 4);
    std::memcpy(samples.data(), wav.data.data(), samples.size() * 4);
    return samples;
}

// GoogleTest builds a new fixture for each test, so output files never carry over from one test to
// another. Two pitch folders are prepared: one of two columns whose second is short, and one with
// a single complete column. The differing column counts let a test tell which folder was loaded.
class LunnetSynthTest : public testing::Test {
protected:
    LunnetSynthTest() {
        std::filesystem::create_directory(dir / "pitches");
        writeBytes(dir / "pitches" / "a.txt", "440\n550\n660\n770\n880\n990\n1100\n1210\n");
        writeBytes(dir / "pitches" / "b.txt", "300\n400\n");  // short: rows 2 … 7 play 400
        std::filesystem::create_directory(dir / "full");
        writeBytes(dir / "full" / "a.txt", "440\n550\n660\n770\n880\n990\n1100\n1210\n");
    }

    // Runs the program to its end and returns its exit status and both output streams. A test may
    // pass another program path, as the default folder test does with its copies.
    ToolRun runTool(const std::vector<std::string>& args, const std::string& program = kTool) {
        std::vector<std::string> command = {program};
        command.insert(command.end(), args.begin(), args.end());
        const testsupport::ProcessResult run = testsupport::runProcess(command, {});
        // Text output ends its lines with CR LF on Windows.
        const auto lines = [](std::string text) {
            std::erase(text, '\r');
            return text;
        };
        return {run.exitCode, lines(run.out), lines(run.err)};
    }
    std::string pitches() const { return (dir / "pitches").string(); }
    std::string fullPitches() const { return (dir / "full").string(); }
    std::string wav(const char* name) const { return (dir / name).string(); }

    TempDir dir;
};

TEST_F(LunnetSynthTest, ScaleWritesSixteenBitStereoWav) {
    const ToolRun result = runTool({"--pitches", fullPitches(), "--out", wav("scale.wav"), "scale@0:0"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::optional<Wav> file = readWav(wav("scale.wav"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->format, 1);
    EXPECT_EQ(file->channels, 2);
    EXPECT_EQ(file->rate, 44100);
    EXPECT_EQ(file->bits, 16);
    // The last note at 1.75 s, then 2 s more.
    EXPECT_EQ(file->data.size(), 165375u * 4);
    int loud = 0;
    // Steps through the samples of both channels, two bytes each. Of the 330750 samples more than
    // 10000 must exceed 100 out of 32767, which a silent or nearly silent file cannot reach.
    for (size_t at = 0; at + 1 < file->data.size(); at += 2) {
        if (std::abs(static_cast<std::int16_t>(le16(file->data, at))) > 100) {
            ++loud;
        }
    }
    EXPECT_GT(loud, 10000);
}

// Events start at exactly round(T × 44100), whatever the block size: the file matches the
// sounder driven in-process with notes started at those frames.
TEST_F(LunnetSynthTest, FloatOutputIsTheSoundersOwnSound) {
    for (const char* block : {"4096", "1000", "7"}) {
        SCOPED_TRACE(block);
        // The later event is given first, so the tool also has to sort by start time. With 0.1,
        // 0.3 and 1.5 s the frames are 4410, 13230 and 66150.
        const ToolRun result = runTool({"--pitches", pitches(), "--out", wav("f.wav"), "--float", "--block",
                                        block, "--seconds", "1.5", "dist@0.3:2:1:100:0.2", "dir@0.1:0.5:0"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::optional<Wav> file = readWav(wav("f.wav"));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->format, 3);
        EXPECT_EQ(file->bits, 32);
        const std::vector<float> actual = floatSamples(*file);
        ASSERT_EQ(actual.size(), 2u * 66150);

        auto sounder = std::make_unique<ThrumvaleSounder>(std::filesystem::path(pitches()).wstring());
        std::vector<float> expected(actual.size());
        // A request starts with the next process call, so each call here ends just where the next
        // note begins. Offsets into the buffer are doubled because a frame holds two samples.
        sounder->process(nullptr, expected.data(), 4410);
        sounder->playDirectionNote(0.5f, 0);
        sounder->process(nullptr, expected.data() + 2 * 4410, 13230 - 4410);
        sounder->playDistanceNote(2, 1, 100.0f, 0.2f);  // row 2 of a two-value column: its last value
        sounder->process(nullptr, expected.data() + 2 * 13230, 66150 - 13230);
        // Exact equality is meant: a note starting one frame off, or a sound that depended on the
        // buffer size, would fail here.
        ASSERT_EQ(actual, expected);
    }
}

// A direction note sounds at the file's value: the fundamental carries the most energy.
TEST_F(LunnetSynthTest, DirectionNoteSoundsAtThePitchFileValue) {
    // Direction 0 picks row 0, and column 0 is a.txt, so the note should sound at 440 Hz.
    const ToolRun result =
        runTool({"--pitches", pitches(), "--out", wav("a.wav"), "--float", "--seconds", "0.2", "dir@0:0:0"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<float> samples = floatSamples(*readWav(wav("a.wav")));
    // Correlates the left channel with a complex wave of the given frequency, a single term of a
    // Fourier transform. The magnitude is large when the sound holds that frequency, whatever its
    // phase.
    const auto energyAt = [&](double hz) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            sum += static_cast<double>(samples[2 * i]) *
                   std::polar(1.0, -2.0 * std::numbers::pi * hz * i / 44100.0);
        }
        return std::abs(sum);
    };
    const double fundamental = energyAt(440.0);
    // In 0.2 s each of these frequencies, like 440, makes a whole number of cycles (440 makes 88,
    // 550 makes 110), so a steady 440 Hz sine would add nothing to them. The list holds lower
    // tones, a neighbour from the pitch file and two harmonics.
    for (double other : {220.0, 330.0, 550.0, 880.0, 1320.0}) {
        EXPECT_GT(fundamental, 2.0 * energyAt(other)) << other;
    }
}

TEST_F(LunnetSynthTest, LengthIsSecondsOrTheLastEventPlusTwo) {
    ASSERT_EQ(
        runTool({"--pitches", pitches(), "--out", wav("s.wav"), "--seconds", "0.5", "dir@0:0.2:0"}).status,
        0);
    // --seconds wins over the rule of the last event plus two: 0.5 s is 22050 frames of 4 bytes.
    EXPECT_EQ(readWav(wav("s.wav"))->data.size(), 22050u * 4);
    ASSERT_EQ(
        runTool({"--pitches", pitches(), "--out", wav("e.wav"), "dir@1:0.2:0", "dist@0.5:0:0:0:0.5"}).status,
        0);
    // The latest event counts, not the last one given: 1 + 2 = 3 s is 132300 frames, where the
    // event at 0.5 s would have led to 110250.
    EXPECT_EQ(readWav(wav("e.wav"))->data.size(), 132300u * 4);
    // An event past the end is reported and left out.
    const ToolRun late =
        runTool({"--pitches", pitches(), "--out", wav("l.wav"), "--seconds", "0.5", "dir@1:0.2:0"});
    EXPECT_EQ(late.status, 0);
    EXPECT_NE(late.err.find("after the end"), std::string::npos);
}

TEST_F(LunnetSynthTest, ListPrintsThePitchTable) {
    // --list needs neither --out nor an event.
    const ToolRun result = runTool({"--pitches", pitches(), "--list"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("8 rows x 2 columns"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("column 1: b.txt"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("row 1:   550.00   400.00"), std::string::npos) << result.out;
    // A dash marks a row the file has no value for, though a note there still sounds, at 400 from
    // the row above.
    EXPECT_NE(result.out.find("row 2:   660.00        -"), std::string::npos) << result.out;
    // What the sounder logs about the files goes to standard error.
    EXPECT_EQ(result.err.rfind("lunnet-synth: PitchTable: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("b.txt has values for 2 of 8 rows"), std::string::npos) << result.err;
}

TEST_F(LunnetSynthTest, ListLeavesOutPitchesThatRoundToZero) {
    std::filesystem::create_directory(dir / "tiny");
    // 1e-45 lies below the smallest value a float can hold, about 1.4e-45. Its line must still
    // take up a row, so that 550 stays in row 2 and does not move up to row 1.
    writeBytes(dir / "tiny" / "t.txt", "440\n1e-45\n550\n");
    const ToolRun result = runTool({"--pitches", (dir / "tiny").string(), "--list"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("row 1:        -\nrow 2:   550.00\n"), std::string::npos) << result.out;
    // The leading space keeps 440.00 and 550.00 from matching.
    EXPECT_EQ(result.out.find(" 0.00"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("Skipping line 2 of "), std::string::npos) << result.err;
}

// Without --pitches: the folder beside the program (the build tree), else, installed in
// <prefix>/bin, the game's pitch folder <prefix>/lib/lunnet/pitches.
TEST_F(LunnetSynthTest, DefaultPitchFolderIsBesideTheProgramElseTheInstalledGames) {
    // Each case lays out its own prefix, named after the case. In "both" the two columns prove
    // that the folder beside the program wins. In "neither" the installed path is still the one
    // reported, with the sounder's single built-in column as the table.
    struct Case {
        const char* name;
        bool beside;
        bool installed;
        const char* folder;  // below the prefix
        const char* table;
    };
    const Case cases[] = {
        {"both", true, true, "bin/pitches", "8 rows x 2 columns"},
        {"installed only", false, true, "lib/lunnet/pitches", "8 rows x 1 columns"},
        {"neither", false, false, "lib/lunnet/pitches", "8 rows x 1 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path prefix = dir / c.name;
        std::filesystem::create_directories(prefix / "bin");
        // The program looks for pitches relative to its own location, so it is copied into the
        // prefix and run from there; the built one would find the build tree's folder.
        std::filesystem::copy_file(kTool, prefix / "bin" / "lunnet-synth");
        if (c.beside) {
            std::filesystem::copy(pitches(), prefix / "bin" / "pitches");
        }
        if (c.installed) {
            // Only the parent is created here, since the copy below makes the pitches folder
            // itself.
            std::filesystem::create_directories(prefix / "lib" / "lunnet");
            std::filesystem::copy(fullPitches(), prefix / "lib" / "lunnet" / "pitches");
        }
        const ToolRun result = runTool({"--list"}, (prefix / "bin" / "lunnet-synth").string());
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string expected = "Pitch table from " + (prefix / c.folder).string() + ": " + c.table;
        EXPECT_EQ(result.out.rfind(expected, 0), 0u) << result.out;
        // A missing folder is the sounder's to report (it plays its built-in column).
        EXPECT_EQ(result.err.find("No pitch files loaded") != std::string::npos, !c.installed && !c.beside)
            << result.err;
    }
}

TEST_F(LunnetSynthTest, BadArgumentsGiveOneLineAndStatusTwo) {
    // All cases share this path, and none may leave a file there: arguments and columns have to be
    // checked before the output is opened.
    const std::string out = wav("bad.wav");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out"},
        {"--out", out, "--bogus"},
        {"dir@0:0.5:0"},
        {"--out", out, "dir@0:0.5"},
        {"--out", out, "dir@0:1.5:0"},
        {"--out", out, "dir@-1:0.5:0"},
        {"--out", out, "dir@x:0.5:0"},
        {"--out", out, "dir@0:0.5:-1"},
        {"--out", out, "dir@0:0.5:1.5"},
        {"--out", out, "dist@0:8:0:0:0.5"},
        {"--out", out, "dist@0:0:0:-3:0.5"},
        {"--out", out, "dist@0:0:0:0:2"},
        {"--out", out, "dist@0:0:0:0"},
        {"--out", out, "scale@0"},
        {"--out", out, "chord@0:0"},
        {"--out", out, "nonsense"},
        {"--out", out, "--block", "0"},
        {"--out", out, "--block", "many"},
        {"--out", out, "--seconds", "0"},
        {"--out", out, "--seconds", "nan"},
        {"--pitches", fullPitches(), "--out", out, "dir@0:0.5:1"},  // only column 0
        {"--pitches", fullPitches(), "--out", (dir / "missing" / "x.wav").string(), "dir@0:0.5:0"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string shown;
        for (const std::string& arg : args) {
            shown += arg + " ";
        }
        SCOPED_TRACE(shown);
        const ToolRun result = runTool(args);
        EXPECT_EQ(result.status, 2);
        // Without arguments the program prints its whole usage text, so the rule of one prefixed
        // line does not apply to that case.
        if (!args.empty()) {
            EXPECT_EQ(result.err.rfind("lunnet-synth: ", 0), 0u) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // --help is no error.
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: lunnet-synth --out FILE.wav", 0), 0u);
}

}  // namespace
