/*
 * Checks that BackendCritSec holds one creator, the last one added, and that replacing it writes
 * nothing to the log.
 */
#include "engine/helper/BackendCritSec.h"

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"

namespace {

class FakeCritSecCreator : public BackendCritSec::Creator {
public:
    std::shared_ptr<BackendCritSec> create() override { return nullptr; }
};

// Both are static because the registered pointer stays in place after the test has returned.
FakeCritSecCreator firstCreator;
FakeCritSecCreator secondCreator;

TEST(BackendCritSec, LaterCreatorReplacesTheEarlierSilently) {
    testsupport::LogCapture log;
    BackendCritSec::addCreator(&firstCreator);
    EXPECT_EQ(BackendCritSec::getCreator(), &firstCreator);
    BackendCritSec::addCreator(&secondCreator);
    EXPECT_EQ(BackendCritSec::getCreator(), &secondCreator);
    EXPECT_TRUE(log.messages.empty());
}

}  // namespace
