#include "engine/sound/AudioRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "RecorderTestSupport.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "engine/helper/FilePath.h"
#include "engine/sound/PcmSample.h"

using testsupport::LogCapture;
using testsupport::recorderLines;
using testsupport::waitFor;

TEST(AudioRecorder, FilesGoToTheMusicFolderUnderTheGamesNameWithDateAndTime) {
    const std::filesystem::path home = std::getenv("HOME");
    EXPECT_EQ(AudioRecorder::defaultFolder(), (home / "Music" / "Lunnet").wstring());

    LogCapture log;
    AudioRecorder recorder;
    ASSERT_TRUE(recorder.start(44100.0, 2)) << "the folder and the one above it are made";
    ASSERT_TRUE(recorder.isRecording());
    const std::filesystem::path file = recorder.getPath();
    EXPECT_EQ(file.parent_path(), home / "Music" / "Lunnet");
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(lunnet-20\d\d-[01]\d-[0-3]\d-[0-2]\d[0-5]\d[0-6]\d\.wav)")))
        << file;
    EXPECT_FALSE(recorder.start(44100.0, 2)) << "one recording at a time";

    // Another recording in the same second gets a new name; the first file stays.
    recorder.stop();
    ASSERT_TRUE(recorder.start(44100.0, 2));
    EXPECT_NE(recorder.getPath(), file.wstring());
    recorder.stop();
    EXPECT_TRUE(std::filesystem::exists(file));

    const auto lines = recorderLines(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"AudioRecorder: Recording to " + file.wstring());
    EXPECT_EQ(lines[1], L"AudioRecorder: Recorded 0.0 s to " + file.wstring());
}

// What `capture` is given, from another thread, reaches the file exactly as the SDL device
// converts it (clamped, NaN silent, truncated), the first two of the device's channels (a
// mono device on both sides), blocks of any size in order.
TEST(AudioRecorder, TheFileHoldsExactlyWhatWasCaptured) {
    for (const int channels : {1, 2, 4}) {
        SCOPED_TRACE(channels);
        testsupport::TempDir dir;
        std::vector<float> played;
        const float specials[] = {1.5f, -1.5f, 1.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                                  1e-6f};
        for (int i = 0; i < 30000 * channels; ++i) {
            played.push_back(i % 50 == 0 ? specials[(i / 50) % 7] : std::sin(static_cast<float>(i) * 0.01f));
        }
        AudioRecorder recorder;
        ASSERT_TRUE(recorder.start(22050.0, channels, dir.wide()));
        std::thread audio([&] {
            int frame = 0;
            int block = 1;
            const int frames = static_cast<int>(played.size()) / channels;
            while (frame < frames) {
                const int count = std::min(block, frames - frame);
                recorder.capture(played.data() + static_cast<size_t>(frame * channels), count);
                frame += count;
                block = block * 3 % 4099 + 1;
            }
        });
        audio.join();
        recorder.stop();

        std::vector<std::int16_t> expected;
        for (size_t f = 0; f < played.size() / static_cast<size_t>(channels); ++f) {
            const float* frame = played.data() + f * static_cast<size_t>(channels);
            expected.push_back(PcmSample::fromFloat(frame[0]));
            expected.push_back(PcmSample::fromFloat(channels >= 2 ? frame[1] : frame[0]));
        }
        const testsupport::WavFile wav = testsupport::readWav(recorder.getPath());
        ASSERT_TRUE(wav.valid) << wav.problem;
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.sampleRate, 22050);
        EXPECT_EQ(wav.samples, expected);
        EXPECT_EQ(recorder.getFramesRecorded(), expected.size() / 2);
        EXPECT_EQ(recorder.getFramesDropped(), 0u);
    }
}

// A buffer that does not fit in the ring (two to four seconds) is dropped whole and counted,
// and the count is logged once at the end; the buffers around it are kept.
TEST(AudioRecorder, WhatDoesNotFitIsDroppedAndCounted) {
    testsupport::TempDir dir;
    LogCapture log;
    AudioRecorder recorder;
    ASSERT_TRUE(recorder.start(1000.0, 2, dir.wide()));
    const std::vector<float> small(200, 0.25f);
    const std::vector<float> huge(2 * 5000, 0.5f);
    recorder.capture(small.data(), 100);
    recorder.capture(huge.data(), 5000);
    recorder.capture(small.data(), 100);
    recorder.stop();

    EXPECT_EQ(recorder.getFramesDropped(), 5000u);
    EXPECT_EQ(recorder.getFramesRecorded(), 200u);
    const testsupport::WavFile wav = testsupport::readWav(recorder.getPath());
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.samples, std::vector<std::int16_t>(400, PcmSample::fromFloat(0.25f)));
    const auto lines = recorderLines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], L"AudioRecorder: 5000 frames were dropped: the file writer fell behind.");
}

// Nothing is started where no file can be made, with one line saying why.
TEST(AudioRecorder, AFolderThatCannotBeMadeStartsNothing) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "Music", "a file where the folder would go");
    const std::wstring folder = (dir / "Music" / "Lunnet").wstring();
    const struct {
        std::wstring folder;
        double rate;
        int channels;
        std::wstring line;
    } cases[] = {
        {folder, 44100.0, 2, L"AudioRecorder: Could not record: the folder " + folder + L" cannot be made."},
        {dir.wide(), 0.0, 2, L"AudioRecorder: Could not record: the device has 2 channels at 0 Hz."},
        {dir.wide(), 44100.0, 0, L"AudioRecorder: Could not record: the device has 0 channels at 44100 Hz."},
    };
    for (const auto& c : cases) {
        LogCapture log;
        AudioRecorder recorder;
        EXPECT_FALSE(recorder.start(c.rate, c.channels, c.folder));
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(recorderLines(log), std::vector<std::wstring>{c.line});
        const float buffer[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        recorder.capture(buffer, 2);  // the audio thread finds nothing to do
        recorder.poll();
    }
}

// The header follows the data while the recording runs, so the file is complete up to about
// the last half second whenever it is read.
TEST(AudioRecorder, TheHeaderIsKeptUpToDateWhileRecording) {
    testsupport::TempDir dir;
    AudioRecorder recorder;
    ASSERT_TRUE(recorder.start(8000.0, 2, dir.wide()));
    const std::vector<float> second(2 * 8000, 0.125f);
    recorder.capture(second.data(), 8000);
    const std::filesystem::path file = recorder.getPath();
    EXPECT_TRUE(waitFor([&] { return testsupport::readWav(file).samples.size() == 16000u; }, 10.0))
        << "the header never claimed the captured second";
    EXPECT_TRUE(recorder.isRecording());
    recorder.stop();
}

// The audio thread captures without pause while the main thread starts and stops recordings:
// each file holds an unbroken run of the captured stream (run under ThreadSanitizer by
// test.sh --tsan).
TEST(AudioRecorder, StartAndStopWhileTheAudioThreadCaptures) {
    testsupport::TempDir dir;
    constexpr int kPeriod = 1024;
    constexpr int kBlock = 64;
    constexpr double kRate = 44100.0;
    std::atomic<bool> running{true};
    AudioRecorder recorder;
    // Like a device, the thread hands over 64-frame blocks as fast as they would play, going by
    // the clock: a sleep shorter than a millisecond returns at once on Windows, and a stream far
    // faster than that overruns the ring, whose dropped blocks break the run looked for below.
    std::thread audio([&] {
        std::vector<float> block(2 * kBlock);
        int next = 0;
        const auto begin = std::chrono::steady_clock::now();
        while (running.load()) {
            const double due =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * kRate;
            while (static_cast<double>(next) < due && running.load()) {
                for (int f = 0; f < kBlock; ++f, ++next) {
                    const float value =
                        static_cast<float>(next % kPeriod - kPeriod / 2) / kPeriod;  // as `values`
                    block[2 * f] = value;
                    block[2 * f + 1] = -value;
                }
                recorder.capture(block.data(), kBlock);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Stops the thread however the test ends (a failed assertion returns early).
    const struct Joiner {
        std::atomic<bool>& running;
        std::thread& thread;
        ~Joiner() {
            running.store(false);
            thread.join();
        }
    } joiner{running, audio};
    // The left channel's value for each place in the period; the right channel is its negative.
    std::vector<float> values(kPeriod);
    std::vector<std::int16_t> residue(kPeriod);
    for (int r = 0; r < kPeriod; ++r) {
        values[static_cast<size_t>(r)] = static_cast<float>(r - kPeriod / 2) / kPeriod;
        residue[static_cast<size_t>(r)] = PcmSample::fromFloat(values[static_cast<size_t>(r)]);
    }
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(recorder.startFile((dir / ("r" + std::to_string(round) + ".wav")).wstring(), 44100.0, 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        recorder.stop();
        ASSERT_EQ(recorder.getFramesDropped(), 0u) << "round " << round;
        const testsupport::WavFile wav = testsupport::readWav(recorder.getPath());
        ASSERT_TRUE(wav.valid) << wav.problem;
        if (wav.samples.empty()) {
            continue;
        }
        int start = -1;
        for (int r = 0; r < kPeriod && start < 0; ++r) {
            if (residue[static_cast<size_t>(r)] == wav.samples[0]) {
                start = r;
            }
        }
        ASSERT_GE(start, 0);
        for (size_t f = 0; f < wav.samples.size() / 2; ++f) {
            const size_t place = (static_cast<size_t>(start) + f) % kPeriod;
            ASSERT_EQ(wav.samples[2 * f], residue[place]) << "round " << round << " frame " << f;
            ASSERT_EQ(wav.samples[2 * f + 1], PcmSample::fromFloat(-values[place]))
                << "round " << round << " frame " << f;
        }
    }
}
