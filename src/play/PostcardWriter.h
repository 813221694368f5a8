#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Saves frames as PNG postcards on a thread of its own, so taking one never holds up a frame.
// A postcard is named lunnet-<world>-<YYYY-MM-DD-HHMMSS>.png after the second the world was built
// from and the local time it was taken (a second one within the same second gets "-2", "-3",
// ... before ".png"), and carries that second in a text chunk with the keyword "Lunnet world",
// so the world can be visited again (--world). The folder, with its missing parents, is made
// when a postcard is taken.
//
// `save`, `waitUntilWritten` and the destructor are called on the main thread, which also does
// all the logging; the writer's thread only encodes and writes (PngWriter).
class PostcardWriter {
public:
    static constexpr const char* kWorldKeyword = "Lunnet world";
    // Frames waiting to be written at most (each is width × height × 3 bytes).
    static constexpr size_t kMaxWaiting = 4;

    // Postcards go into `folder`.
    explicit PostcardWriter(std::wstring folder = defaultFolder());
    // Writes what is still waiting, then ends the thread.
    ~PostcardWriter();
    PostcardWriter(const PostcardWriter&) = delete;
    PostcardWriter& operator=(const PostcardWriter&) = delete;

    // <the user's pictures folder>/<the game's name>: XDG_PICTURES_DIR, else ~/Pictures.
    [[nodiscard]] static std::wstring defaultFolder();
    // lunnet-<world>-<YYYY-MM-DD-HHMMSS>
    [[nodiscard]] static std::wstring baseName(std::int32_t world, const std::tm& localTime);

    // Hands a frame as Drawer::readPixels gives it (RGB, bottom row first) to the thread and
    // returns the path it will have. Empty, with a log line, when the frame does not fit its
    // size, the folder cannot be made or kMaxWaiting postcards are still waiting.
    std::wstring save(std::vector<unsigned char>&& rgb, int width, int height, std::int32_t world);
    // Blocks until everything handed over is written (or has failed), then logs the outcomes.
    void waitUntilWritten();

private:
    struct Job {
        std::wstring path;
        std::vector<unsigned char> rgb;
        int width;
        int height;
        std::int32_t world;
    };

    void work();
    // Logs what the thread has finished since the last call (main thread).
    void logOutcomes();
    // A name not on disk and not handed out before in this run.
    std::wstring freePath(const std::wstring& base);

    std::wstring folder;
    std::set<std::wstring> handedOut;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    bool busy = false;  // the thread holds a job
    bool stopping = false;
    std::vector<std::wstring> outcomes;  // log lines the thread leaves for the main thread
    std::thread thread;                  // started with the first postcard
};
