#pragma once

// Keeps the tests that share one process from seeing each other's traces. TestMain.cpp wraps
// every test in a TestIsolation, so the whole binary passes in any order (--gtest_shuffle) as
// well as one test per process; TestIsolationTest.cpp pins what it restores and reports.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/helper/DebugLog.h"

namespace testsupport {

// Makes the folder and everything in it writable and searchable, then removes it, so a test
// that took permissions away inside it cannot keep it from going. Returns false on failure.
inline bool removeTree(const std::filesystem::path& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(folder, ignored))) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                removeTree(entry.path(), ignored);
            }
        }
    }
    fs::remove_all(folder, error);
    return !error;
}

// While it lives, HOME and XDG_CONFIG_HOME name a fresh, empty folder of its own (made in
// `parent`, with its .config), and on Windows FilePath's home, application-data and user
// folders are there too (pointUserFoldersAt), so settings, key files, recordings and logs
// written there stay its own.
// finish() (or the destructor) then puts back what the test may change freely: every
// environment variable as it was, the debug log switched on or off and listened to as before;
// and removes the fresh folder.
//
// finish() also returns what the test left that undoing here cannot mend, one line each: a
// changed current directory (changed back), entries added to the working directory or to the
// folder HOME named before (the debug log's own file excepted), SDL subsystems other than
// video left initialised (quit). SDL's video may stay up: the GL tests keep it for the whole
// run on purpose.
//
// Only the process that made it cleans up: a death test's forked child leaves it alone.
class TestIsolation {
public:
    explicit TestIsolation(const std::filesystem::path& parent)
        : owner(processId()),
          environment(environmentNow()),
          logEnabled(DebugLog::instance().isEnabled()),
          logListener(DebugLog::instance().getListener()),
          workingDir(std::filesystem::current_path(ignoredError)),
          workingEntries(entriesOf(workingDir)),
          sdlSubsystems(SDL_WasInit(SDL_INIT_EVERYTHING)) {
        if (const auto home = environment.find("HOME"); home != environment.end()) {
            sharedHome = fromUtf8(home->second);
            sharedEntries = entriesOf(sharedHome);
        }
        freshHome = makeUniqueDir(parent, "test-home");
        if (freshHome.empty()) {
            failure = "could not make a home folder in " + utf8(parent);
            return;
        }
        std::filesystem::create_directories(freshHome / ".config", ignoredError);
        pointUserFoldersAt(freshHome);
    }

    ~TestIsolation() {
        if (!finished && processId() == owner) {
            finish();
        }
    }

    TestIsolation(const TestIsolation&) = delete;
    TestIsolation& operator=(const TestIsolation&) = delete;

    // The fresh HOME; empty when it could not be made (finish() then says why).
    [[nodiscard]] const std::filesystem::path& home() const { return freshHome; }

    std::vector<std::string> finish() {
        std::vector<std::string> problems;
        if (finished) {
            return problems;
        }
        finished = true;
        if (!failure.empty()) {
            problems.push_back(failure);
        }

        // The folders first: the environment is then put back exactly as it was.
        if (!sharedHome.empty()) {
            pointUserFoldersAt(sharedHome);
        }
        restoreEnvironment();
        DebugLog::instance().setEnabled(logEnabled);
        DebugLog::instance().setListener(logListener);

        std::error_code error;
        if (!freshHome.empty() && !removeTree(freshHome, error)) {
            problems.push_back("could not remove its home folder " + utf8(freshHome) + ": " +
                               error.message());
        }

        const std::filesystem::path nowDir = std::filesystem::current_path(error);
        if (!workingDir.empty() && nowDir != workingDir) {
            problems.push_back("changed the current directory from " + utf8(workingDir) + " to " +
                               utf8(nowDir) + " (changed back)");
            std::filesystem::current_path(workingDir, error);
        }
        reportAdded(workingDir, workingEntries, "the working directory", problems);
        reportAdded(sharedHome, sharedEntries, "the folder HOME named before the test", problems);

        const Uint32 left = SDL_WasInit(SDL_INIT_EVERYTHING) & ~sdlSubsystems &
                            ~static_cast<Uint32>(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (left != 0) {
            std::ostringstream line;
            line << "left SDL subsystems initialised (SDL_INIT flags 0x" << std::hex << left << "; quit now)";
            problems.push_back(line.str());
            SDL_QuitSubSystem(left);
        }
        return problems;
    }

private:
    void restoreEnvironment() const {
        // Collected first: changing a variable may move the entries being walked.
        for (const auto& [name, value] : environmentNow()) {
            if (environment.find(name) == environment.end()) {
                unsetEnv(name);
            }
        }
        const std::map<std::string, std::string> now = environmentNow();
        for (const auto& [name, value] : environment) {
            const auto found = now.find(name);
            if (found == now.end() || found->second != value) {
                setEnv(name, value);
            }
        }
    }

    static std::set<std::string> entriesOf(const std::filesystem::path& folder) {
        std::set<std::string> names;
        std::error_code ignored;
        if (!folder.empty()) {
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                names.insert(utf8(entry.path().filename()));
            }
        }
        return names;
    }

    static void reportAdded(const std::filesystem::path& folder, const std::set<std::string>& before,
                            const std::string& what, std::vector<std::string>& problems) {
        const std::string logFile =
            utf8(std::filesystem::path(DebugLog::instance().getFilePath()).filename());
        std::string added;
        for (const std::string& name : entriesOf(folder)) {
            if (before.count(name) == 0 && name != logFile) {
                added += (added.empty() ? "" : ", ") + name;
            }
        }
        if (!added.empty()) {
            problems.push_back("left new entries in " + what + " (" + utf8(folder) + "): " + added);
        }
    }

    long owner;
    std::error_code ignoredError;
    std::map<std::string, std::string> environment;
    bool logEnabled;
    DebugLog::Listener logListener;
    std::filesystem::path workingDir;
    std::set<std::string> workingEntries;
    Uint32 sdlSubsystems;
    std::filesystem::path sharedHome;
    std::set<std::string> sharedEntries;
    std::filesystem::path freshHome;
    std::string failure;
    bool finished = false;
};

}  // namespace testsupport
