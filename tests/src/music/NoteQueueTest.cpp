#include "src/music/NoteQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// At least the capacity fits; beyond what its fixed storage holds, pushes are refused (the
// queue never grows); requests come out in order, with their values.
TEST(NoteQueue, HoldsItsCapacityInOrderAndRefusesWhenFull) {
    for (int capacity : {1, 16, 1024}) {
        SCOPED_TRACE(capacity);
        NoteQueue queue(capacity);
        NoteRequest request;
        EXPECT_FALSE(queue.tryPop(request));
        int accepted = 0;
        while (accepted < 4 * capacity + 64 &&
               queue.tryPush({NoteRequest::Group::Distance, static_cast<float>(accepted), 0.5f, 0.25f})) {
            ++accepted;
        }
        EXPECT_GE(accepted, capacity);
        EXPECT_LT(accepted, 4 * capacity + 64);
        EXPECT_FALSE(queue.tryPush({}));
        for (int i = 0; i < accepted; ++i) {
            ASSERT_TRUE(queue.tryPop(request));
            EXPECT_EQ(request.group, NoteRequest::Group::Distance);
            EXPECT_EQ(request.frequency, static_cast<float>(i));
            EXPECT_EQ(request.velocity, 0.5f);
            EXPECT_EQ(request.pan, 0.25f);
        }
        EXPECT_FALSE(queue.tryPop(request));
        EXPECT_TRUE(queue.tryPush({}));  // room again
    }
}

// One producer and one consumer thread: every accepted request arrives once, in order.
TEST(NoteQueue, CarriesRequestsBetweenTwoThreads) {
    NoteQueue queue(64);
    std::atomic<bool> producerDone{false};
    int popped = 0;
    bool inOrder = true;
    std::thread consumer([&] {
        float last = -1.0f;
        NoteRequest request;
        for (;;) {
            const bool finished = producerDone.load();
            while (queue.tryPop(request)) {
                inOrder = inOrder && request.frequency > last;
                last = request.frequency;
                ++popped;
            }
            if (finished) {
                break;
            }
        }
    });
    int pushed = 0;
    for (int i = 0; i < 100000; ++i) {
        pushed += queue.tryPush({NoteRequest::Group::Direction, static_cast<float>(i), 1.0f, 0.5f}) ? 1 : 0;
    }
    producerDone = true;
    consumer.join();
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(inOrder);
}

}  // namespace
