// The test program never touches the real home or settings folders: it runs in a fresh
// temporary folder, and every test gets a HOME and XDG_CONFIG_HOME of its own inside it (on
// Windows also FilePath's home, application-data and user folders), with
// the environment and the debug log put back after it (TestIsolation.h). What a test leaves
// that cannot be put back fails that test, with a line saying what it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "TestIsolation.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/helper/GameInfo.h"

namespace {

class IsolatingListener : public testing::EmptyTestEventListener {
public:
    explicit IsolatingListener(std::filesystem::path root) : root(std::move(root)) {}

    void OnTestStart(const testing::TestInfo& /*test*/) override {
        isolation = std::make_unique<testsupport::TestIsolation>(root);
    }
    // Runs before the result printer's OnTestEnd, so a failure added here is shown with the test.
    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        if (isolation) {
            for (const std::string& problem : isolation->finish()) {
                ADD_FAILURE() << "The test " << problem << ".";
            }
            isolation.reset();
        }
    }

private:
    std::filesystem::path root;
    std::unique_ptr<testsupport::TestIsolation> isolation;
};

std::filesystem::path programRoot;
long programPid = 0;

// Also when a test ends the process with exit(), as a death test's child does.
void removeProgramRoot() {
    if (!programRoot.empty() && testsupport::processId() == programPid) {
        std::error_code error;
        if (!testsupport::removeTree(programRoot, error)) {
            std::cerr << "lunnet_tests: could not remove " << testsupport::utf8(programRoot) << ": "
                      << error.message() << "\n";
        }
        programRoot.clear();
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path root = testsupport::makeTempDir("lunnet-test-run");
    programRoot = root;
    programPid = testsupport::processId();
    std::atexit(removeProgramRoot);

    const std::filesystem::path home = root / "home";
    std::filesystem::create_directories(home / ".config");
    testsupport::pointUserFoldersAt(home);
    testsupport::programHome() = home;
    // The tests' game keeps its settings where the game's own do.
    GameInfo::setNames(L"Lunnet", L"lunnet");
    // The log names its file once, in the program's HOME, not in the first test's that logs.
    DebugLog::instance();

    testing::UnitTest::GetInstance()->listeners().Append(new IsolatingListener(root));
    const int result = RUN_ALL_TESTS();
    removeProgramRoot();
    return result;
}
