// GCC names its ThreadSanitizer build with __SANITIZE_THREAD__ rather than __has_feature, so
// the queue's own detection misses it: give ThreadSanitizer the happens-before edges of the
// queue's fences, which it cannot see by itself. GCC still warns that it cannot instrument
// them.
#if defined(__SANITIZE_THREAD__) && !defined(AE_TSAN_ANNOTATE_RELEASE)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif
extern "C" void AnnotateHappensBefore(const char*, int, void*);
extern "C" void AnnotateHappensAfter(const char*, int, void*);
namespace moodycamel {
inline int ae_tsan_global;
}
#define AE_TSAN_ANNOTATE_RELEASE() \
    AnnotateHappensBefore(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#define AE_TSAN_ANNOTATE_ACQUIRE() \
    AnnotateHappensAfter(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#endif

#include "src/music/NoteQueue.h"

#include <readerwriterqueue/readerwriterqueue.h>

struct NoteQueue::Queue {
    explicit Queue(int capacity) : requests(static_cast<size_t>(capacity)) {}
    moodycamel::ReaderWriterQueue<NoteRequest> requests;
};

NoteQueue::NoteQueue(int capacity) : queue(std::make_unique<Queue>(capacity)) {}

NoteQueue::~NoteQueue() = default;

bool NoteQueue::tryPush(const NoteRequest& request) {
    // try_enqueue never allocates; enqueue would grow the queue.
    return queue->requests.try_enqueue(request);
}

bool NoteQueue::tryPop(NoteRequest& request) {
    return queue->requests.try_dequeue(request);
}
