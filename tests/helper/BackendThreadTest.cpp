#include "engine/helper/BackendThread.h"

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"

namespace {

class FakeThreadCreator : public BackendThread::Creator {
public:
    std::shared_ptr<BackendThread> create() override { return nullptr; }
    void sleep(int) override {}
};

FakeThreadCreator firstCreator;
FakeThreadCreator secondCreator;

// The slot is process-wide and never emptied, so this holds whatever ran before it in the
// same process: the creator in force afterwards is the first one ever registered.
TEST(BackendThread, FirstRegisteredCreatorStaysAndASecondIsLogged) {
    BackendThread::Creator* const before = BackendThread::getCreator();
    testsupport::LogCapture log;
    BackendThread::addCreator(&firstCreator);
    BackendThread::Creator* const inForce = before != nullptr ? before : &firstCreator;
    EXPECT_EQ(BackendThread::getCreator(), inForce);
    EXPECT_EQ(log.contains(L"Thread: Trying to add multiple BackendThread::Creators!"), before != nullptr);

    log.messages.clear();
    BackendThread::addCreator(&secondCreator);
    EXPECT_EQ(BackendThread::getCreator(), inForce);
    EXPECT_EQ(log.messages,
              std::vector<std::wstring>{L"Thread: Trying to add multiple BackendThread::Creators!"});
}

}  // namespace
