#include "engine/SDL2.0Backend/SDL2_0Thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>

#include "TestSupport.h"

namespace {

const std::wstring kNoThreadMessage = L"SDL1.2Thread: Calling waitToFinish() on a non-existent thread.";

// What a test thread shares with the test. The thread waits until `release` is set, unless
// it is set before the start.
struct ThreadProbe {
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    void* receivedData = nullptr;
    char name[16] = {};
};

int probeThread(void* data) {
    auto* probe = static_cast<ThreadProbe*>(data);
    probe->receivedData = data;
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->runs.fetch_add(1);
    SDL2_0Thread::SDL2_0Creator creator;
    while (!probe->release.load()) {
        creator.sleep(1);
    }
    probe->finished.store(true);
    return 7;
}

TEST(SDL2_0Thread, RunsTheFunctionWithItsDataAndNameUntilJoined) {
    SDL2_0Thread::SDL2_0Creator creator;
    std::shared_ptr<BackendThread> thread = creator.create();
    ASSERT_NE(thread, nullptr);
    ThreadProbe probe;
    probe.release = true;
    testsupport::LogCapture log;
    ASSERT_TRUE(thread->start(&probeThread, "probe", &probe));
    thread->waitToFinish();
    EXPECT_TRUE(probe.finished.load());
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.receivedData, &probe);
    EXPECT_STREQ(probe.name, "probe");
    EXPECT_TRUE(log.messages.empty());

    // Idle again: a second join has nothing to wait for.
    thread->waitToFinish();
    EXPECT_EQ(log.messages, std::vector<std::wstring>{kNoThreadMessage});
}

TEST(SDL2_0Thread, StartWhileAThreadIsThereStartsNothingAndReturnsTrue) {
    SDL2_0Thread thread;
    ThreadProbe probe;
    ASSERT_TRUE(thread.start(&probeThread, "probe", &probe));
    EXPECT_TRUE(thread.start(&probeThread, "probe", &probe));
    probe.release = true;
    while (!probe.finished.load()) {
        SDL2_0Thread::SDL2_0Creator().sleep(1);
    }
    // The function has returned, but the thread stays until joined.
    EXPECT_TRUE(thread.start(&probeThread, "probe", &probe));
    thread.waitToFinish();
    EXPECT_EQ(probe.runs.load(), 1);

    // After the join the object can run a new thread.
    ASSERT_TRUE(thread.start(&probeThread, "again", &probe));
    thread.waitToFinish();
    EXPECT_EQ(probe.runs.load(), 2);
}

TEST(SDL2_0Thread, WaitToFinishWithoutThreadLogsAndReturns) {
    testsupport::LogCapture log;
    SDL2_0Thread thread;
    thread.waitToFinish();
    EXPECT_EQ(log.messages, std::vector<std::wstring>{kNoThreadMessage});
}

int slowThread(void* data) {
    SDL2_0Thread::SDL2_0Creator().sleep(100);
    static_cast<std::atomic<bool>*>(data)->store(true);
    return 0;
}

TEST(SDL2_0Thread, DestructionJoinsARunningThread) {
    std::atomic<bool> done{false};
    testsupport::LogCapture log;
    {
        SDL2_0Thread thread;
        ASSERT_TRUE(thread.start(&slowThread, "slow", &done));
    }
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(log.messages.empty());
    // Destroying an idle thread joins nothing and logs nothing.
    { SDL2_0Thread idle; }
    EXPECT_TRUE(log.messages.empty());
}

TEST(SDL2_0Thread, CreatorSleepWithoutPositiveTimeReturns) {
    // A negative time would wait for weeks if passed on to SDL unchanged.
    SDL2_0Thread::SDL2_0Creator creator;
    creator.sleep(0);
    creator.sleep(-1);
    creator.sleep(-2147483647 - 1);
    SUCCEED();
}

}  // namespace
