/*
 * Passes frames from the main thread to one writer thread, and log lines back. save queues a job;
 * work takes jobs in order, writes them outside the lock and leaves an outcome, which logOutcomes
 * prints at the next save, waitUntilWritten or destruction. One mutex guards the queue, both flags
 * and the outcomes, and one condition variable serves both directions, hence notify_all.
 */
#include "src/play/PostcardWriter.h"

#include <cwchar>
#include <utility>

#include "engine/drawing/PngWriter.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/GameInfo.h"

PostcardWriter::PostcardWriter(std::wstring postcardFolder) : folder(std::move(postcardFolder)) {}

PostcardWriter::~PostcardWriter() {
    {
        // Set under the lock, so the thread cannot miss it between testing its condition and
        // falling asleep. The block ends before join because the thread needs the mutex to finish.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
    logOutcomes();
}

std::wstring PostcardWriter::defaultFolder() {
    return FilePath::join(FilePath::getUserDir(L"PICTURES", L"Pictures"), GameInfo::getGameName());
}

std::wstring PostcardWriter::baseName(std::int32_t world, const std::tm& localTime) {
    wchar_t stamp[32];
    // On 0 the buffer's contents are unspecified, so it is emptied before use. The stamp's 17
    // characters fit in 32.
    if (std::wcsftime(stamp, sizeof stamp / sizeof stamp[0], L"%Y-%m-%d-%H%M%S", &localTime) == 0) {
        stamp[0] = L'\0';
    }
    return L"lunnet-" + std::to_wstring(world) + L"-" + stamp;
}

std::wstring PostcardWriter::freePath(const std::wstring& base) {
    for (int n = 1;; ++n) {
        const std::wstring name = n == 1 ? base + L".png" : base + L"-" + std::to_wstring(n) + L".png";
        const std::wstring path = FilePath::join(folder, name);
        // A queued path is not on disk yet, so the disk test alone could give two postcards one
        // name. A path stays in the set even when its writing fails.
        if (handedOut.count(path) == 0 && !FilePath(path).exists()) {
            handedOut.insert(path);
            return path;
        }
    }
}

std::wstring PostcardWriter::save(std::vector<unsigned char>&& rgb, int width, int height,
                                  std::int32_t world) {
    // Locks the mutex itself, so it has to run before save does: a std::mutex cannot be locked
    // twice by one thread.
    logOutcomes();
    if (width < 1 || height < 1 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        LOG(L"PostcardWriter: The frame read (" << rgb.size() << L" bytes) is no " << width << L"x" << height
                                                << L" picture; no postcard.");
        return L"";
    }
    if (!FilePath(folder).createDirectories()) {
        LOG(L"PostcardWriter: Could not make the folder " << folder << L"; no postcard.");
        return L"";
    }
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);  // main thread only
    std::wstring path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The job being written counts as well: three waiting and one busy make four, and the next
        // is refused. rgb is moved from only after this test, so a refused caller keeps its
        // pixels.
        if (waiting.size() + (busy ? 1 : 0) >= kMaxWaiting) {
            LOG(L"PostcardWriter: " << kMaxWaiting
                                    << L" postcards are still being written; this one is skipped.");
            return L"";
        }
        path = freePath(baseName(world, local));
        waiting.push_back(Job{path, std::move(rgb), width, height, world});
    }
    if (!thread.joinable()) {
        thread = std::thread(&PostcardWriter::work, this);
    }
    changed.notify_all();
    LOG(L"PostcardWriter: Taking a postcard of world " << world << L": " << path);
    return path;
}

void PostcardWriter::waitUntilWritten() {
    {
        std::unique_lock<std::mutex> lock(mutex);
        // An empty queue is not enough, as the last job has already left it while it is being
        // written.
        changed.wait(lock, [this] { return waiting.empty() && !busy; });
    }
    logOutcomes();
}

void PostcardWriter::logOutcomes() {
    std::vector<std::wstring> lines;
    {
        // The swap keeps the lock short; logging after it does not hold up the thread.
        std::lock_guard<std::mutex> lock(mutex);
        lines.swap(outcomes);
    }
    for (const std::wstring& line : lines) {
        LOG(line);
    }
}

void PostcardWriter::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !waiting.empty(); });
        // With stopping set but jobs left, the loop carries on, so the queue is drained first.
        if (waiting.empty()) {
            return;  // stopping, and everything is written
        }
        Job job = std::move(waiting.front());
        waiting.pop_front();
        // Set under the same lock as the pop, so no one sees an empty queue without the job in
        // hand.
        busy = true;
        lock.unlock();

        std::wstring outcome;
        std::wstring why;
        if (!PngWriter::write(job.path, job.rgb, job.width, job.height, true,
                              {{kWorldKeyword, std::to_string(job.world)}}, &why)) {
            outcome = L"PostcardWriter: Could not save " + job.path + L": " + why;
        } else {
            outcome = L"PostcardWriter: Postcard saved: " + job.path;
        }

        // Outcome and busy change under one lock, so a caller woken in waitUntilWritten finds the
        // last line ready to log.
        lock.lock();
        outcomes.push_back(std::move(outcome));
        busy = false;
        changed.notify_all();
    }
}
