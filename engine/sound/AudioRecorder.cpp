/*
 * Records the sound sent to the audio device into a 16-bit stereo WAV file, keeping file work off
 * the audio thread. capture converts each block and puts it in a ring buffer, and a writer thread
 * started by begin drains that ring into the file. The controlling thread starts and stops
 * recordings and calls poll, which ends one whose writer failed. Shutdown has a fixed order:
 * captures finish, the writer drains what is left and is joined, and then the ring is freed.
 */
#include "engine/sound/AudioRecorder.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <iomanip>
#include <system_error>
#include <vector>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/GameInfo.h"
#include "engine/sound/PcmSample.h"

namespace {

// lunnet-2026-12-15-093012, local time.
std::wstring fileStem() {
    std::wstring game = GameInfo::getGameName();
    std::transform(game.begin(), game.end(), game.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    wchar_t stamp[32] = {};
    // The stamp takes 17 characters and a terminator, so 32 leaves room.
    std::wcsftime(stamp, sizeof stamp / sizeof stamp[0], L"%Y-%m-%d-%H%M%S", &local);
    return game + L"-" + stamp;
}

}  // namespace

AudioRecorder::~AudioRecorder() {
    // A std::thread destroyed while still joinable terminates the program, so a running recording
    // is ended first.
    stop();
}

std::wstring AudioRecorder::defaultFolder() {
    return FilePath::join(FilePath::getUserDir(L"MUSIC", L"Music"), GameInfo::getGameName());
}

bool AudioRecorder::start(double sampleRate, int deviceChannels, const std::wstring& folder) {
    if (recording) {
        return false;
    }
    const std::wstring target = folder.empty() ? defaultFolder() : folder;
    if (!FilePath(target).createDirectories()) {
        LOG(L"AudioRecorder: Could not record: the folder " << target << L" cannot be made.");
        return false;
    }
    // Two recordings within one second get -2, -3, ...: a player's file is never replaced.
    const std::wstring stem = FilePath::join(target, fileStem());
    std::wstring candidate = stem + L".wav";
    for (int n = 2; FilePath(candidate).exists() && n < 100; ++n) {
        candidate = stem + L"-" + std::to_wstring(n) + L".wav";
    }
    return begin(candidate, sampleRate, deviceChannels, true);
}

bool AudioRecorder::startFile(const std::wstring& filePath, double sampleRate, int deviceChannels) {
    if (recording) {
        return false;
    }
    return begin(filePath, sampleRate, deviceChannels, false);
}

bool AudioRecorder::begin(const std::wstring& filePath, double sampleRate, int deviceChannels,
                          bool mustBeNew) {
    // Written as a negated range so that a NaN rate is refused too; the upper bound keeps the cast
    // to int below defined.
    if (!(sampleRate >= 1.0 && sampleRate <= static_cast<double>(INT_MAX)) || deviceChannels < 1) {
        LOG(L"AudioRecorder: Could not record: the device has " << deviceChannels << L" channels at "
                                                                << sampleRate << L" Hz.");
        return false;
    }
    path = filePath;
    sampleRateHz = static_cast<int>(sampleRate);
    if (!wav.open(filePath, sampleRateHz, 2, mustBeNew)) {
        LOG(L"AudioRecorder: Could not record to " << filePath << L": " << wav.getError());
        wav.close();
        return false;
    }

    // Two samples per frame, whatever the device has: at 48000 Hz each second of buffer takes
    // 96000 samples.
    ring = std::make_unique<SampleRing>(static_cast<size_t>(std::ceil(sampleRate * kRingSeconds)) * 2);
    sourceChannels = deviceChannels;
    // Relaxed order is enough for these resets: starting the thread makes them visible to the
    // writer, and the store to active does so for capture.
    dropped.store(0, std::memory_order_relaxed);
    stopWriter.store(false, std::memory_order_relaxed);
    writerFailed.store(false, std::memory_order_relaxed);
    try {
        writer = std::thread(&AudioRecorder::writerLoop, this);
    } catch (const std::system_error& failure) {
        std::wstring reason;
        UTF8File::charToWstring(failure.what(), reason);
        LOG(L"AudioRecorder: Could not record: no thread for the file writer: " << reason);
        wav.close();
        ring.reset();
        return false;
    }
    // Set last: a capture that sees true also sees the finished ring and sourceChannels, and a
    // failed thread start has no capture to wait for.
    active.store(true, std::memory_order_seq_cst);
    recording = true;
    LOG(L"AudioRecorder: Recording to " << filePath);
    return true;
}

void AudioRecorder::capture(const float* output, int frames) {
    // With `end`'s store to `active` and load of `capturing` (all sequentially consistent),
    // either this call sees the recording ended or `end` sees this call running and waits.
    capturing.store(true, std::memory_order_seq_cst);
    if (active.load(std::memory_order_seq_cst) && frames > 0 && output != nullptr &&
        !writerFailed.load(std::memory_order_relaxed)) {
        const size_t samples = static_cast<size_t>(frames) * 2;
        // A block goes in whole or is dropped whole, which keeps left and right paired. The writer
        // thread just takes samples out, so the space found here cannot shrink before the writes
        // below.
        if (ring->writable() < samples) {
            dropped.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
        } else {
            // Converting in pieces on the stack avoids allocating on the audio thread; 600 frames
            // go through as 256, 256 and 88.
            constexpr int kChunkFrames = 256;
            std::int16_t chunk[2 * kChunkFrames];
            const int channels = sourceChannels;
            for (int first = 0; first < frames; first += kChunkFrames) {
                const int count = std::min(kChunkFrames, frames - first);
                for (int f = 0; f < count; ++f) {
                    const float* frame =
                        output + static_cast<size_t>(first + f) * static_cast<size_t>(channels);
                    // Channels beyond the second are left out, and a mono device's one channel
                    // goes to both sides.
                    chunk[2 * f] = PcmSample::fromFloat(frame[0]);
                    chunk[2 * f + 1] = PcmSample::fromFloat(channels >= 2 ? frame[1] : frame[0]);
                }
                ring->write(chunk, static_cast<size_t>(count) * 2);
            }
        }
    }
    // The release makes this call's use of the ring complete before end, on seeing false, goes on
    // to free it.
    capturing.store(false, std::memory_order_release);
}

void AudioRecorder::writerLoop() {
    std::vector<std::int16_t> chunk(16384);
    auto lastHeader = std::chrono::steady_clock::now();
    for (;;) {
        // Read before draining: whatever was captured before the stop is still written.
        const bool stopping = stopWriter.load(std::memory_order_acquire);
        size_t got = 0;
        while ((got = ring->read(chunk.data(), chunk.size())) > 0) {
            if (!wav.write(chunk.data(), got)) {
                // The thread ends here but stays joinable. The flag makes capture skip further
                // blocks and lets poll clean up, since a thread cannot join itself.
                writerFailed.store(true, std::memory_order_relaxed);
                return;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastHeader >= std::chrono::milliseconds(kHeaderUpdateMilliseconds)) {
            if (!wav.updateHeader()) {
                writerFailed.store(true, std::memory_order_relaxed);
                return;
            }
            lastHeader = now;
        }
        if (stopping) {
            if (!wav.close()) {
                writerFailed.store(true, std::memory_order_relaxed);
            }
            return;
        }
        std::unique_lock<std::mutex> lock(wakeMutex);
        // capture does not notify, so the timeout is what brings the loop back to the ring during
        // a recording; the notification just shortens the wait at the end.
        wake.wait_for(lock, std::chrono::milliseconds(kWriterPollMilliseconds),
                      [this] { return stopWriter.load(std::memory_order_acquire); });
    }
}

void AudioRecorder::end() {
    active.store(false, std::memory_order_seq_cst);
    while (capturing.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
    {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        // Stored under the mutex so that it cannot fall between the writer's check of the
        // predicate and its going to sleep, where the notification would be lost and the stop
        // would wait out the poll interval.
        stopWriter.store(true, std::memory_order_release);
    }
    wake.notify_one();
    if (writer.joinable()) {
        writer.join();
    }
    // After the join no other thread uses wav, so its count can be read without a lock.
    framesRecorded = wav.getFramesWritten();
    framesDropped = dropped.load(std::memory_order_relaxed);
    wav.close();
    ring.reset();
    recording = false;
}

void AudioRecorder::stop() {
    if (!recording) {
        return;
    }
    end();
    // Asked after end, so that a failure while the writer drained the last samples or closed the
    // file is reported too.
    if (wav.hasFailed()) {
        LOG(L"AudioRecorder: Recording ended: could not write " << path << L": " << wav.getError());
    } else {
        // 120000 frames at 48000 Hz are logged as 2.5 s. Dropped frames are not in the file, so
        // they are reported separately below.
        const double seconds = static_cast<double>(framesRecorded) / static_cast<double>(sampleRateHz);
        LOG(L"AudioRecorder: Recorded " << std::fixed << std::setprecision(1) << seconds << L" s to "
                                        << path);
    }
    if (framesDropped > 0) {
        LOG(L"AudioRecorder: " << framesDropped << L" frames were dropped: the file writer fell behind.");
    }
}

void AudioRecorder::poll() {
    if (recording && writerFailed.load(std::memory_order_relaxed)) {
        stop();
    }
}
