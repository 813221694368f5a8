/*
 * Checks that SDL2_0CriticalSection keeps threads apart, makes a second one wait, and accepts an
 * unlock from a thread that did not lock it. The tests run plain functions on SDL2_0Thread and
 * pass them state through a `void*`. That state lives on the test's stack, so `waitToFinish` has
 * to return before the test ends.
 */
#include "engine/SDL2.0Backend/SDL2_0CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "TestSupport.h"
#include "engine/SDL2.0Backend/SDL2_0Thread.h"

namespace {

struct Counting {
    std::shared_ptr<BackendCritSec> lock;
    long counter = 0;  // guarded by `lock` only
    std::atomic<bool> allLocksTaken{true};
};

constexpr int kIncrements = 100000;

int countUnderLock(void* data) {
    auto* shared = static_cast<Counting*>(data);
    for (int i = 0; i < kIncrements; ++i) {
        if (!shared->lock->lock()) {
            shared->allLocksTaken = false;
            return 1;
        }
        // The read and the write are separate steps. Without the lock, two threads could both read
        // 5 and both write 6, and the total would fall short of 200000.
        shared->counter = shared->counter + 1;
        shared->lock->unlock();
    }
    return 0;
}

TEST(SDL2_0CriticalSection, KeepsTwoThreadsOutOfEachOther) {
    SDL2_0CriticalSection::SDL2_0Creator creator;
    Counting shared;
    shared.lock = creator.create();
    ASSERT_NE(shared.lock, nullptr);
    SDL2_0Thread first;
    SDL2_0Thread second;
    ASSERT_TRUE(first.start(&countUnderLock, "count1", &shared));
    ASSERT_TRUE(second.start(&countUnderLock, "count2", &shared));
    first.waitToFinish();
    second.waitToFinish();
    EXPECT_TRUE(shared.allLocksTaken);
    EXPECT_EQ(shared.counter, 2L * kIncrements);
}

struct Waiter {
    BackendCritSec* lock = nullptr;
    std::atomic<bool> gotLock{false};
};

int lockAndUnlock(void* data) {
    auto* waiter = static_cast<Waiter*>(data);
    if (waiter->lock->lock()) {
        waiter->gotLock = true;
        waiter->lock->unlock();
    }
    return 0;
}

TEST(SDL2_0CriticalSection, AnotherThreadWaitsWhileItIsHeld) {
    testsupport::LogCapture log;
    SDL2_0CriticalSection section;
    ASSERT_TRUE(section.lock());
    Waiter waiter;
    waiter.lock = &section;
    SDL2_0Thread thread;
    ASSERT_TRUE(thread.start(&lockAndUnlock, "waiter", &waiter));
    // Gives the other thread time to reach `lock`; if the section did not exclude it, `gotLock`
    // would most likely be set by now.
    SDL2_0Thread::SDL2_0Creator().sleep(50);
    EXPECT_FALSE(waiter.gotLock.load());
    section.unlock();
    thread.waitToFinish();
    EXPECT_TRUE(waiter.gotLock.load());
    EXPECT_TRUE(log.messages.empty());
}

int unlockOnly(void* data) {
    static_cast<BackendCritSec*>(data)->unlock();
    return 0;
}

TEST(SDL2_0CriticalSection, AnyThreadMayUnlock) {
    SDL2_0CriticalSection section;
    ASSERT_TRUE(section.lock());
    SDL2_0Thread thread;
    ASSERT_TRUE(thread.start(&unlockOnly, "unlocker", &section));
    thread.waitToFinish();
    // Would block for ever if the other thread's unlock had not counted.
    EXPECT_TRUE(section.lock());
    section.unlock();
}

}  // namespace
