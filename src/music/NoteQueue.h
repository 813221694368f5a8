#pragma once

#include <memory>

// A note for the audio thread to start: which voice group plays it, and the note's values.
struct NoteRequest {
    enum class Group { Direction, Distance };
    Group group = Group::Direction;
    float frequency = 0.0f;
    float velocity = 0.0f;
    float pan = 0.5f;
};

// Fixed-capacity lock-free single-producer single-consumer queue of note requests: one thread
// pushes, one other pops. Neither call blocks or allocates (the storage is made with the
// queue); a push to a full queue drops the request.
class NoteQueue {
public:
    explicit NoteQueue(int capacity);
    ~NoteQueue();
    NoteQueue(const NoteQueue&) = delete;
    NoteQueue& operator=(const NoteQueue&) = delete;

    // Producer thread. False, with nothing queued, when the queue is full.
    bool tryPush(const NoteRequest& request);
    // Consumer thread. False when the queue is empty.
    bool tryPop(NoteRequest& request);

private:
    struct Queue;
    std::unique_ptr<Queue> queue;
};
