#pragma once

// Runs a program as a user would, with its own environment, and collects what it printed.
// One body per platform (platform/ProcessRunner*.cpp, chosen by the build).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// A program started in the background with a time limit, so a hung program cannot hang the
// test: on POSIX systems under `timeout`; on Windows it is ended when a wait reaches the limit.
// `command` is UTF-8. `environment` entries replace or add variables; an empty value removes
// the variable. `passFd`, when not -1, is handed to the program as its descriptor 3 (POSIX
// systems only; on Windows the program is then not started). A program still running when the
// object goes away is asked to end (terminate) and then killed.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& command,
                      const std::map<std::string, std::string>& environment, int timeoutSeconds,
                      int passFd = -1);
    ~BackgroundProcess();

    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Waits up to `seconds` (for good when negative). Returns the exit code (-1 when the program
    // did not exit normally), or nothing while it is still running.
    std::optional<int> waitForExit(double seconds);

    [[nodiscard]] bool running() { return !waitForExit(0.0).has_value(); }

    // Asks the program to end (SIGTERM, passed on by `timeout`; on Windows WM_CLOSE to its
    // windows, which SDL turns into a quit event as it does SIGTERM) and waits up to `seconds`
    // for it; returns what waitForExit returns.
    std::optional<int> terminate(double seconds);

    [[nodiscard]] std::string out() const { return readBytes(outFile()); }
    [[nodiscard]] std::string err() const { return readBytes(errFile()); }

    // Kills the program itself (not `timeout`, which cannot pass SIGKILL on) at once, as a
    // crash or the system would end it; false when it could not be found.
    bool killProgram();

private:
    struct Platform;

    [[nodiscard]] std::filesystem::path outFile() const { return outputDir / "stdout"; }
    [[nodiscard]] std::filesystem::path errFile() const { return outputDir / "stderr"; }

    TempDir outputDir;
    std::unique_ptr<Platform> platform;
    std::optional<int> exitStatus;
};

inline ProcessResult runProcess(const std::vector<std::string>& command,
                                const std::map<std::string, std::string>& environment,
                                int timeoutSeconds = 60) {
    BackgroundProcess process(command, environment, timeoutSeconds);
    ProcessResult result;
    result.exitCode = *process.waitForExit(-1.0);
    result.out = process.out();
    result.err = process.err();
    return result;
}

}  // namespace testsupport
