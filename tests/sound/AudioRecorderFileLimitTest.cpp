// The recorder when its file fails on the way; the failure is made with a file size limit
// (setrlimit), which POSIX systems have.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RecorderTestSupport.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "engine/sound/AudioRecorder.h"

using testsupport::LogCapture;
using testsupport::recorderLines;
using testsupport::waitFor;

// A file that fails while recording (here the file size limit, as a full disk would) ends the
// recording at the next poll with one line; the part written before stays readable.
TEST(AudioRecorder, AFailingFileEndsTheRecordingWithOneLine) {
    testsupport::TempDir dir;
    LogCapture log;
    AudioRecorder recorder;
    ASSERT_TRUE(recorder.start(8000.0, 2, dir.wide()));

    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::vector<float> second(2 * 8000, 0.25f);
    recorder.capture(second.data(), 8000);
    const bool ended = waitFor(
        [&] {
            recorder.poll();
            return !recorder.isRecording();
        },
        10.0);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(ended);
    const auto lines = recorderLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[1].rfind(L"AudioRecorder: Recording ended: could not write " + recorder.getPath() + L": ", 0),
        0u)
        << lines[1];
    EXPECT_NE(lines[1].find(L"too large"), std::wstring::npos) << lines[1];
    const testsupport::WavFile wav = testsupport::readWav(recorder.getPath());
    EXPECT_TRUE(wav.valid) << wav.problem;
    recorder.capture(second.data(), 10);  // the audio thread may still call
    recorder.stop();
    EXPECT_EQ(recorderLines(log).size(), 2u);
}
