#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/sound/SampleRing.h"
#include "engine/sound/WavWriter.h"

// Records what the application gives the audio device to a 16-bit stereo WAV file.
//
// Threads: `start`, `stop`, `poll` and the getters run on the main thread; `capture` runs on
// the audio thread and only converts the buffer into a fixed-size lock-free ring (two to four
// seconds of sound, made by `start`): it never blocks, allocates, locks, logs or touches the
// file. A writer thread of the recorder's own drains the ring every 20 ms into the file and
// rewrites the WAV header's sizes every half second, so a program killed mid-recording leaves
// a file that reads up to at most the last second. A buffer that does not fit in the ring
// (the writer fell behind) is dropped whole and counted; the count is logged at the end. A
// failing file (full disk) ends the recording at the next `poll`, with one log line.
//
// Files go to <the user's music folder>/<game name>/<game name in lower case>-<date>-<time>.wav
// (local time), the folder made when missing. Tests: AudioRecorder and SDL2_0Application
// suites, tests/acceptance/LunnetRecordTest.cpp (a recording killed with SIGKILL).
class AudioRecorder {
public:
    // At least this much sound fits in the ring (its size is rounded up to a power of two).
    static constexpr double kRingSeconds = 2.0;
    static constexpr int kWriterPollMilliseconds = 20;
    static constexpr int kHeaderUpdateMilliseconds = 500;

    AudioRecorder() = default;
    // Stops a recording still running; the audio device must not call `capture` any more.
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // <music folder>/<game name>: where `start` puts its files.
    static std::wstring defaultFolder();

    // Starts a new file in `folder` (made, with every missing level, when missing); the empty
    // folder means defaultFolder(). `sampleRate` is the device's, `deviceChannels` the number
    // of interleaved channels `capture` will be given (the first two are recorded; one is
    // recorded on both sides). False, with one log line, when nothing could be started; also
    // when a recording is already running (without a line).
    bool start(double sampleRate, int deviceChannels, const std::wstring& folder = L"");
    // Records to exactly this path, replacing a file that is there (tests, tools).
    bool startFile(const std::wstring& path, double sampleRate, int deviceChannels);
    // Ends the recording: everything captured before the call is written, the header
    // completed and the length logged. Does nothing when not recording.
    void stop();
    // Main thread, once a frame: ends a recording whose file failed, with one log line.
    void poll();

    [[nodiscard]] bool isRecording() const { return recording; }
    // The file of the running or the last recording ("" before the first).
    [[nodiscard]] const std::wstring& getPath() const { return path; }
    // Frames written to the file by the last finished recording.
    [[nodiscard]] std::uint64_t getFramesRecorded() const { return framesRecorded; }
    // Frames the last finished recording dropped because the ring was full.
    [[nodiscard]] std::uint64_t getFramesDropped() const { return framesDropped; }

    // Audio thread: `frames` frames of `deviceChannels` interleaved samples, as the device
    // will play them. Does nothing unless recording.
    void capture(const float* output, int frames);

private:
    bool begin(const std::wstring& filePath, double sampleRate, int deviceChannels, bool mustBeNew);
    // Stops the audio side and the writer thread; the file is closed by the writer.
    void end();
    void writerLoop();

    bool recording = false;
    std::wstring path;
    int sampleRateHz = 0;
    std::uint64_t framesRecorded = 0;
    std::uint64_t framesDropped = 0;

    // Set by `start` before `active`, read by `capture`.
    std::unique_ptr<SampleRing> ring;
    int sourceChannels = 2;
    std::atomic<bool> active{false};
    // True while `capture` may be using the ring; `end` waits for it to clear.
    std::atomic<bool> capturing{false};
    std::atomic<std::uint64_t> dropped{0};

    // The writer thread's; the main thread reads it only after joining.
    WavWriter wav;
    std::thread writer;
    std::atomic<bool> stopWriter{false};
    std::atomic<bool> writerFailed{false};
    // Wakes the writer at once when the recording stops (main thread and writer only; the
    // audio thread never touches them).
    std::mutex wakeMutex;
    std::condition_variable wake;
};
