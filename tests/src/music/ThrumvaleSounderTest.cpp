#include "src/music/ThrumvaleSounder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "LaneChecks.h"
#include "RenderChecksum.h"
#include "SynthReference.h"
#include "TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;
using testsupport::writeBytes;

constexpr float kC[8] = {261.63f, 293.66f, 329.63f, 392.0f, 440.0f, 523.25f, 587.33f, 659.26f};
const std::vector<float> kScale(kC, kC + 8);

std::string pitchFile(const std::vector<float>& values) {
    std::ostringstream text;
    for (float v : values) {
        text << v << "\n";
    }
    return text.str();
}

// A sounder over a folder of pitch files written by the test.
class ThrumvaleSounderTest : public testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { writeBytes(dir / name, text); }
    std::unique_ptr<ThrumvaleSounder> make() { return std::make_unique<ThrumvaleSounder>(dir.wide()); }
    // Starts the requested notes without rendering anything.
    static void startNotes(ThrumvaleSounder& sounder) {
        float unused[2] = {};
        sounder.process(nullptr, unused, 0);
    }
    static std::vector<float> render(ThrumvaleSounder& sounder, int frames, float initial = 0.0f) {
        std::vector<float> buffer(2 * static_cast<size_t>(frames), initial);
        sounder.process(nullptr, buffer.data(), frames);
        return buffer;
    }

    TempDir dir;
};

TEST_F(ThrumvaleSounderTest, PresetsAndEcho) {
    auto sounder = make();
    const float direction[16] = {0.5f, 0, 0, 0,          1,           0.03070175f, 0.84210527f, 0.46363637f,
                                 0,    1, 0, 0.7719298f, 0.16287129f, 1.0445545f,  2,           0};
    const float distance[16] = {0, 1, 0.63372093f, 0,           0,           0.25f, 0.5f, 0.01f,
                                0, 1, 0,           0.82894737f, 0.34628713f, 1,     1,    1};
    for (int v : {0, 63}) {
        for (int p = 0; p < 16; ++p) {
            EXPECT_EQ(sounder->getDirectionVoices().getVoice(v).getParameter(p), direction[p]) << p;
            EXPECT_EQ(sounder->getDistanceVoices().getVoice(v).getParameter(p), distance[p]) << p;
        }
        EXPECT_EQ(sounder->getDirectionVoices().getVoice(v).getParameter(SimpleSynth::kLevelIndex), 1.0f);
    }
    EXPECT_NEAR(sounder->getDirectionVoices().getVoice(0).getDuration(), 0.326f, 0.001f);
    EXPECT_NEAR(sounder->getDistanceVoices().getVoice(0).getDuration(), 0.693f, 0.001f);
    // Sounder defaults it never reads.
    EXPECT_EQ(sounder->inputChannels, 0);
    EXPECT_EQ(sounder->outputChannels, 2);
    EXPECT_EQ(sounder->sampleRate, 44100.0);
}

TEST_F(ThrumvaleSounderTest, PitchFileValuesAreStoredAQuarterAndSoundAsWritten) {
    write("a.txt", "440\n550\n");
    auto sounder = make();
    ASSERT_EQ(sounder->getPitchColumnCount(), 1);
    EXPECT_EQ(sounder->getPitchTable().lookup(0, 0), 110.0f);
    EXPECT_EQ(sounder->getPitchTable().lookup(1, 0), 137.5f);
    sounder->playDirectionNote(0.0f, 0);
    startNotes(*sounder);
    // 220 Hz given to the voice, doubled by its octave.
    EXPECT_EQ(sounder->getDirectionVoices().getVoice(0).getFrequency(), 440.0f);
    EXPECT_EQ(sounder->getDirectionVoices().getVoice(0).getVelocity(), 1.0f);
    EXPECT_EQ(sounder->getDirectionVoices().getVoice(0).getPan(), 0.5f);
    sounder->playDistanceNote(1, 0, 0.0f, 0.25f);
    startNotes(*sounder);
    // Not doubled, octave 1: two octaves below the file value.
    EXPECT_EQ(sounder->getDistanceVoices().getVoice(0).getFrequency(), 137.5f);
    EXPECT_EQ(sounder->getDistanceVoices().getVoice(0).getPan(), 0.25f);
}

TEST_F(ThrumvaleSounderTest, DirectionChoosesTheRow) {
    write("c.txt", pitchFile(kScale));
    auto sounder = make();
    struct Case {
        float direction;
        int row;
    };
    const Case cases[] = {{0.0f, 0}, {0.5f, 3},  {0.999f, 7}, {0.126f, 1}, {0.125f, 0},
                          {1.0f, 7}, {-0.3f, 0}, {4.0f, 7}};  // the last two outside 0…1: held to the ends
    for (const Case& c : cases) {
        sounder->playDirectionNote(c.direction, 0);
        startNotes(*sounder);
        const int voice = sounder->getDirectionVoices().getActiveVoiceCount() - 1;
        EXPECT_EQ(sounder->getDirectionVoices().getVoice(voice).getFrequency(),
                  2.0f * 2.0f * kC[c.row] * 0.25f)
            << c.direction;
    }
}

TEST_F(ThrumvaleSounderTest, DistanceSetsTheVelocity) {
    write("c.txt", pitchFile(kScale));
    struct Case {
        float distance;
        bool plays;
        float velocity;
    };
    const Case cases[] = {{0.0f, true, 1.0f},     {512.0f, true, 0.75f}, {1024.0f, false, 0.0f},
                          {1025.0f, false, 0.0f}, {NAN, false, 0.0f},    {1023.0f, true, 0.0029f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto sounder = make();
        sounder->playDistanceNote(2, 0, c.distance, 0.5f);
        startNotes(*sounder);
        EXPECT_EQ(sounder->getDistanceVoices().getActiveVoiceCount(), c.plays ? 1 : 0);
        if (c.plays) {
            const float y = 1.0f - c.distance / 1024.0f;
            EXPECT_NEAR(sounder->getDistanceVoices().getVoice(0).getVelocity(), 3.0f * y / (2.0f * y + 1.0f),
                        1e-6);
            EXPECT_NEAR(sounder->getDistanceVoices().getVoice(0).getVelocity(), c.velocity, 0.01);
            EXPECT_EQ(sounder->getDistanceVoices().getVoice(0).getFrequency(), kC[2] * 0.25f);
        }
    }
}

TEST_F(ThrumvaleSounderTest, AFullGroupDropsNotesWhileTheOtherStillPlays) {
    write("c.txt", pitchFile(kScale));
    auto sounder = make();
    for (int i = 0; i < 65; ++i) {
        sounder->playDirectionNote(0.5f, 0);
    }
    sounder->playDistanceNote(0, 0, 100.0f, 0.5f);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 64);
    EXPECT_EQ(sounder->getDistanceVoices().getActiveVoiceCount(), 1);
}

// Without an audio thread taking them, requests fill the queue; the rest are dropped and the
// log says so once.
TEST_F(ThrumvaleSounderTest, AFullNoteQueueDropsNotesAndSaysSoOnce) {
    write("c.txt", pitchFile(kScale));
    auto sounder = make();
    LogCapture log;
    for (int i = 0; i < 3 * ThrumvaleSounder::kNoteQueueCapacity; ++i) {
        sounder->playDirectionNote(0.5f, 0);
    }
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.containsPrefix(L"ThrumvaleSounder: The note queue is full"));
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 64);
    // Drained: requests are taken again.
    sounder->playDistanceNote(0, 0, 0.0f, 0.5f);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDistanceVoices().getActiveVoiceCount(), 1);
}

TEST_F(ThrumvaleSounderTest, NotesOutsideTheTableAreNotPlayed) {
    write("c.txt", pitchFile(kScale));
    auto sounder = make();
    LogCapture log;
    sounder->playDirectionNote(0.5f, 1);
    sounder->playDirectionNote(0.5f, -1);
    sounder->playDirectionNote(NAN, 0);
    sounder->playDistanceNote(8, 0, 10.0f, 0.5f);
    sounder->playDistanceNote(-1, 0, 10.0f, 0.5f);
    sounder->playDistanceNote(0, 3, 10.0f, 0.5f);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 0);
    EXPECT_EQ(sounder->getDistanceVoices().getActiveVoiceCount(), 0);
    EXPECT_EQ(log.messages.size(), 6u);
    // A pan that is not a number plays in the centre.
    sounder->playDistanceNote(0, 0, 10.0f, NAN);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDistanceVoices().getVoice(0).getPan(), 0.5f);
}

TEST_F(ThrumvaleSounderTest, IdleSoundIsSilence) {
    auto sounder = make();
    EXPECT_EQ(render(*sounder, 10000, 0.7f), std::vector<float>(20000, 0.0f));
}

TEST_F(ThrumvaleSounderTest, ZeroFramesWriteNothing) {
    write("c.txt", pitchFile(kScale));
    auto sounder = make();
    sounder->playDirectionNote(0.3f, 0);
    std::vector<float> buffer(64, 42.0f);
    sounder->process(nullptr, buffer.data(), 0);
    sounder->process(nullptr, buffer.data(), -5);
    EXPECT_EQ(buffer, std::vector<float>(64, 42.0f));
}

// The buffer arrives holding whatever the device left in it (SDL passes its input there).
TEST_F(ThrumvaleSounderTest, TheBufferIsOverwrittenNotAddedTo) {
    write("c.txt", pitchFile(kScale));
    auto clean = make();
    auto dirty = make();
    for (ThrumvaleSounder* sounder : {clean.get(), dirty.get()}) {
        sounder->playDirectionNote(0.3f, 0);
        sounder->playDistanceNote(4, 0, 200.0f, 0.1f);
    }
    for (int block = 0; block < 4; ++block) {
        const std::vector<float> expected = render(*clean, 4096, 0.0f);
        EXPECT_EQ(render(*dirty, 4096, block % 2 == 0 ? NAN : 123.0f), expected);
    }
}

// A request longer than group 1's buffer is rendered in blocks; the sound is the same as with
// any smaller buffers.
TEST_F(ThrumvaleSounderTest, LongRequestsRenderTheSameAsShortOnes) {
    write("c.txt", pitchFile(kScale));
    const int total = 3 * ThrumvaleSounder::kMaxBlockFrames + 1234;
    auto whole = make();
    whole->playDirectionNote(0.6f, 0);
    whole->playDistanceNote(1, 0, 30.0f, 0.8f);
    const std::vector<float> expected = render(*whole, total, 9.0f);
    for (int block : {ThrumvaleSounder::kMaxBlockFrames, 4096, 1000, 1}) {
        SCOPED_TRACE(block);
        auto pieces = make();
        pieces->playDirectionNote(0.6f, 0);
        pieces->playDistanceNote(1, 0, 30.0f, 0.8f);
        std::vector<float> actual(expected.size(), 9.0f);
        for (int start = 0; start < total; start += block) {
            pieces->process(nullptr, actual.data() + 2 * start, std::min(block, total - start));
        }
        ASSERT_EQ(actual, expected);
    }
    // The sound is really there, past the first block too.
    float loudest = 0.0f;
    for (size_t j = 2 * 20000; j < expected.size(); ++j) {
        loudest = std::max(loudest, std::fabs(expected[j]));
    }
    EXPECT_GT(loudest, 0.0f);
}

// The whole mix against the plain oracle over several seconds, with both groups busy and then
// with a few voices, on each path of the lane renderer.
TEST_F(ThrumvaleSounderTest, MatchesThePlainArithmetic) {
    write("c.txt", pitchFile(kScale));
    for (VoiceLanes::Path path : lanechecks::availablePaths()) {
        SCOPED_TRACE(VoiceLanes::pathName(path));
        const lanechecks::RenderPath limit(path);
        auto sounder = make();
        synthref::Sounder oracle;
        const int blockFrames = 4096;
        const int blocks = 6 * 44100 / blockFrames;
        std::vector<float> actual(2 * blockFrames);
        std::vector<float> expected(2 * blockFrames);
        double worst = 0.0;
        int counter = 0;
        for (int b = 0; b < blocks; ++b) {
            // Up to 130 requests a block: the groups fill up and drop notes, as in a busy game;
            // then a note now and then, so that one to three voices of both groups sound together.
            const int requests = b < blocks / 3 ? 130 : (b % 5 == 0 ? 1 : 0);
            for (int n = 0; n < requests; ++n) {
                ++counter;
                const float direction = static_cast<float>(counter % 97) / 97.0f;
                const int row = counter % 8;
                const float distance = static_cast<float>((counter * 37) % 1100);
                const float pan = static_cast<float>(counter % 11) / 10.0f;
                sounder->playDirectionNote(direction, 0);
                sounder->playDistanceNote(row, 0, distance, pan);
                const int directionRow = static_cast<int>(direction * 7.99f);
                oracle.direction.noteOn(2.0f * kC[directionRow] * 0.25f, 0, 1.0f, 0.5f);
                if (distance <= 1024.0f) {
                    const float y = 1.0f - distance / 1024.0f;
                    const float velocity = y / (y + (y - 1.0f) * -0.33333337f);
                    if (velocity > 0.0f) {
                        oracle.distance.noteOn(kC[row] * 0.25f, 0, velocity, pan);
                    }
                }
            }
            sounder->process(nullptr, actual.data(), blockFrames);
            oracle.process(expected.data(), blockFrames);
            for (size_t j = 0; j < actual.size(); ++j) {
                worst = std::max(worst, static_cast<double>(std::fabs(actual[j] - expected[j])));
            }
        }
        EXPECT_LT(worst, 1e-5);
        RecordProperty(std::string("worst ") + VoiceLanes::pathName(path), std::to_string(worst));
        std::printf("largest deviation from the plain arithmetic (%s): %g\n", VoiceLanes::pathName(path),
                    worst);
    }
}

TEST_F(ThrumvaleSounderTest, AddSoundFileReleasesItsArgument) {
    auto sounder = make();
    auto owner = std::make_shared<int>(0);
    sounder->addSoundFile(std::shared_ptr<SoundFileLoader>(owner, nullptr));
    EXPECT_EQ(owner.use_count(), 1);
}

// One thread requests notes as fast as it can while another renders: the requests reach the
// voices through the queue alone (run under ThreadSanitizer too).
TEST_F(ThrumvaleSounderTest, NoteRequestsFromAnotherThreadWhileRendering) {
    write("c.txt", pitchFile(kScale));
    auto sounder = make();
    std::atomic<bool> stop{false};
    std::atomic<int> buffers{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> buffer(2 * 256);
        while (!stop.load()) {
            sounder->process(nullptr, buffer.data(), 256);
            for (float sample : buffer) {
                if (!std::isfinite(sample) || std::fabs(sample) > 4.0f) {
                    finite = false;
                }
            }
            buffers.fetch_add(1);
        }
    });
    // Wait until the audio thread runs, then request notes in bursts.
    while (buffers.load() == 0) {
        std::this_thread::yield();
    }
    int requests = 0;
    for (int burst = 0; burst < 400; ++burst) {
        for (int i = 0; i < 50; ++i) {
            ++requests;
            sounder->playDirectionNote(static_cast<float>(requests % 100) / 100.0f, 0);
            sounder->playDistanceNote(requests % 8, 0, static_cast<float>(requests % 1000), 0.5f);
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GT(buffers.load(), 1);
    // Still taking notes afterwards: let every voice finish, then start one.
    render(*sounder, 2 * 44100);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 0);
    sounder->playDirectionNote(0.5f, 0);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 1);
}

// Pitch files: what is loaded, what is skipped and what stands in when nothing loads.
TEST_F(ThrumvaleSounderTest, MissingFolderGivesTheBuiltInColumn) {
    LogCapture log;
    auto sounder = std::make_unique<ThrumvaleSounder>((dir / "nowhere").wstring());
    EXPECT_EQ(sounder->getPitchColumnCount(), 1);
    EXPECT_EQ(sounder->getPitchTable().getValueCount(0), 8);
    EXPECT_TRUE(log.containsPrefix(L"PitchTable: Pitch folder not found: "));
    EXPECT_TRUE(log.containsPrefix(L"ThrumvaleSounder: No pitch files loaded from "));
    sounder->playDirectionNote(0.0f, 0);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 1);
    EXPECT_GT(sounder->getDirectionVoices().getVoice(0).getFrequency(), 200.0f);
}

TEST_F(ThrumvaleSounderTest, FolderWithoutUsableFilesGivesTheBuiltInColumn) {
    write("notes.md", "440\n");
    write("upper.TXT", "440\n");
    write("empty.txt", "");
    write("words.txt", "la\nsol\n");
    std::filesystem::create_directory(dir / "folder.txt");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling.txt");
    LogCapture log;
    auto sounder = make();
    EXPECT_EQ(sounder->getPitchColumnCount(), 1);
    EXPECT_EQ(sounder->getPitchTable().getColumnName(0), L"(built-in)");
    EXPECT_TRUE(log.containsPrefix(L"PitchTable: No pitch values in "));
    EXPECT_TRUE(log.containsPrefix(L"ThrumvaleSounder: No pitch files loaded from "));
}

TEST_F(ThrumvaleSounderTest, ColumnsFollowTheFileNamesAndOddLinesAreHandled) {
    struct File {
        const char* name;
        const char* text;
    };
    const File files[] = {
        // Line r gives row r: blank lines leave their rows without a value. White space, a
        // CR LF line end and text after the number are allowed; lines after the eighth are
        // ignored.
        {"1-loose.txt", "\n 200 \n\n300\r\n400\t\n500 Hz\n600\n700\n800\n900"},
        // Bad lines leave their rows without a value.
        {"2-bad.txt", "abc\n100\n-5\n0\nnan\ninf\n1e99\n150 Hz\n250\n"},
        {"3-long.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"},
        // Short, with a line end and blank lines at its end: its higher rows are empty.
        {"4-short.txt", "440\n550\n\n\n"},
    };
    for (const File& file : files) {
        write(file.name, file.text);
    }
    LogCapture log;
    auto sounder = make();
    const PitchTable& table = sounder->getPitchTable();
    ASSERT_EQ(table.getColumnCount(), 4);
    EXPECT_EQ(table.getColumnName(0), L"1-loose.txt");
    EXPECT_EQ(table.getColumnName(3), L"4-short.txt");
    // Stored values (a quarter of the file's); rows without a value play the nearest lower
    // row's, and nothing when there is none.
    const std::optional<float> none;
    const std::optional<float> expected[4][8] = {
        {none, 50.0f, 50.0f, 75.0f, 100.0f, 125.0f, 150.0f, 175.0f},
        {none, 25.0f, 25.0f, 25.0f, 25.0f, 25.0f, 25.0f, 37.5f},
        {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f},
        {110.0f, 137.5f, 137.5f, 137.5f, 137.5f, 137.5f, 137.5f, 137.5f},
    };
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(table.lookup(row, column), expected[column][row])
                << "row " << row << ", column " << column;
        }
    }
    EXPECT_EQ(table.getValueCount(0), 6);
    EXPECT_FALSE(table.hasValue(2, 0));
    EXPECT_TRUE(table.hasValue(3, 0));
    EXPECT_EQ(table.getValueCount(1), 2);
    EXPECT_EQ(table.getValueCount(2), 8);
    EXPECT_EQ(table.getValueCount(3), 2);
    EXPECT_FALSE(table.lookup(8, 0).has_value());
    EXPECT_FALSE(table.lookup(0, 4).has_value());
    // One line for each row left without a value (two blank lines in the first file, six bad
    // ones in the second; not the blank lines that end the fourth), one for each file with
    // lines after the eighth.
    int skipped = 0;
    int ignored = 0;
    for (const std::wstring& message : log.messages) {
        skipped += message.rfind(L"PitchTable: Skipping line ", 0) == 0 ? 1 : 0;
        ignored += message.rfind(L"PitchTable: Ignoring the lines after the eighth in ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(skipped, 8);
    EXPECT_EQ(ignored, 3);
    EXPECT_FALSE(log.containsPrefix(L"ThrumvaleSounder: "));
    // A short column still sounds on every row; a row with nothing at or below it is silent
    // and reported once.
    sounder->playDirectionNote(0.99f, 3);
    sounder->playDistanceNote(7, 3, 0.0f, 0.5f);
    sounder->playDirectionNote(0.0f, 1);
    sounder->playDistanceNote(0, 1, 0.0f, 0.5f);
    startNotes(*sounder);
    EXPECT_EQ(sounder->getDirectionVoices().getActiveVoiceCount(), 1);
    EXPECT_EQ(sounder->getDistanceVoices().getActiveVoiceCount(), 1);
    EXPECT_EQ(sounder->getDirectionVoices().getVoice(0).getFrequency(), 550.0f);
    EXPECT_EQ(sounder->getDistanceVoices().getVoice(0).getFrequency(), 137.5f);
    int missing = 0;
    for (const std::wstring& message : log.messages) {
        missing +=
            message == L"ThrumvaleSounder: No pitch for row 0, column 1 (of 4 columns); no note." ? 1 : 0;
    }
    EXPECT_EQ(missing, 1);
}

// The pitch files the game ships: every one a full column in the range the music is made for.
TEST_F(ThrumvaleSounderTest, ShippedPitchFilesAreFullColumnsInRange) {
    LogCapture log;
    const std::wstring folder = std::filesystem::path(LUNNET_SOURCE_DIR "/pitches").wstring();
    auto sounder = std::make_unique<ThrumvaleSounder>(folder);
    const PitchTable& table = sounder->getPitchTable();
    EXPECT_GE(table.getColumnCount(), 6);
    for (int column = 0; column < table.getColumnCount(); ++column) {
        EXPECT_EQ(table.getValueCount(column), 8) << column;
        for (int row = 0; row < 8; ++row) {
            const float hz = *table.lookup(row, column) / PitchTable::kStoredScale;
            EXPECT_GE(hz, 190.0f);
            EXPECT_LE(hz, 1000.0f);
        }
    }
    EXPECT_FALSE(log.containsPrefix(L"PitchTable: "));
}

// A fixed stretch of the game's music (both presets, the echo, the built-in column), pinned bit
// for bit by its checksum on each path.
TEST_F(ThrumvaleSounderTest, RendersTheRecordedSamples) {
    if (checksum::tablesChecksum() != checksum::kRecordedTables) {
        GTEST_SKIP() << "wave tables differ from the recorded ones (another C library's sine)";
    }
    for (VoiceLanes::Path path : lanechecks::recordedPaths()) {
        const lanechecks::RenderPath limit(path);
        auto sounder = make();
        checksum::Hash hash;
        std::vector<float> buffer(2 * 4096);
        int counter = 0;
        for (int b = 0; b < 40; ++b) {
            const int requests = b < 20 ? 70 : b % 3;
            for (int n = 0; n < requests; ++n) {
                ++counter;
                sounder->playDirectionNote(static_cast<float>(counter % 97) / 97.0f, 0);
                sounder->playDistanceNote(counter % 8, 0, static_cast<float>((counter * 37) % 1100),
                                          static_cast<float>(counter % 11) / 10.0f);
            }
            const int frames = b % 4 == 3 ? 333 : 4096;
            sounder->process(nullptr, buffer.data(), frames);
            hash.add(buffer.data(), 2 * static_cast<size_t>(frames) * sizeof(float));
        }
        const uint64_t recorded =
            lanechecks::forPath<uint64_t>(path, 0x9aab6c71e8089047, 0x205f53b4c69977cd, 0x205f53b4c69977cd);
        EXPECT_EQ(checksum::hex(hash.get()), checksum::hex(recorded)) << VoiceLanes::pathName(path);
    }
}

}  // namespace
