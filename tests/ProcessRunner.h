#pragma once

// Runs a program as a user would, with its own environment, and collects what it printed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// A program started in the background under `timeout`, so a hung program cannot hang the test.
// `environment` entries replace or add variables; an empty value removes the variable.
// `passFd`, when not -1, is handed to the program as its descriptor 3. A program still running
// when the object goes away is stopped with SIGTERM (which `timeout` passes on) and then SIGKILL.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& command,
                      const std::map<std::string, std::string>& environment, int timeoutSeconds,
                      int passFd = -1) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) {
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
        }
        for (const auto& [key, value] : environment) {
            if (value.empty()) {
                env.erase(key);
            } else {
                env[key] = value;
            }
        }
        std::vector<std::string> envStrings;
        for (const auto& [key, value] : env) {
            envStrings.push_back(key + "=" + value);
        }

        std::vector<std::string> argvStrings = {"/usr/bin/timeout", "-k", "5",
                                                std::to_string(timeoutSeconds)};
        argvStrings.insert(argvStrings.end(), command.begin(), command.end());

        std::vector<char*> argv;
        for (std::string& s : argvStrings) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& s : envStrings) {
            envp.push_back(s.data());
        }
        envp.push_back(nullptr);

        const std::string outPath = outFile().string();
        const std::string errPath = errFile().string();
        pid = fork();
        if (pid == 0) {
            const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int nullFd = open("/dev/null", O_RDONLY);
            if (passFd != -1) {
                dup2(passFd, 3);
            }
            dup2(nullFd, 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }

    ~BackgroundProcess() {
        if (!exitStatus && pid > 0) {
            kill(pid, SIGTERM);
            if (!waitForExit(10.0)) {
                kill(pid, SIGKILL);
                waitForExit(-1.0);
            }
        }
    }

    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Waits up to `seconds` (for good when negative). Returns the exit code (-1 when the program
    // did not exit normally), or nothing while it is still running.
    std::optional<int> waitForExit(double seconds) {
        if (!exitStatus && pid > 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            for (;;) {
                int status = 0;
                const pid_t done = waitpid(pid, &status, seconds < 0.0 ? 0 : WNOHANG);
                if (done == pid) {
                    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    break;
                }
                if (done < 0) {
                    exitStatus = -1;
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (pid <= 0) {
            return -1;
        }
        return exitStatus;
    }

    [[nodiscard]] bool running() { return !waitForExit(0.0).has_value(); }

    // Asks the program to end with SIGTERM (passed on by `timeout`) and waits up to `seconds`
    // for it; returns what waitForExit returns.
    std::optional<int> terminate(double seconds) {
        if (!exitStatus && pid > 0) {
            kill(pid, SIGTERM);
        }
        return waitForExit(seconds);
    }

    [[nodiscard]] std::string out() const { return readBytes(outFile()); }
    [[nodiscard]] std::string err() const { return readBytes(errFile()); }

    // Kills the program itself (not `timeout`, which cannot pass SIGKILL on) with SIGKILL, as
    // a crash or the system would end it; false when it could not be found.
    bool killProgram() {
        if (exitStatus || pid <= 0) {
            return false;
        }
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            // /proc/<pid>/stat: pid (comm) state ppid ...; comm may hold spaces.
            const std::string stat = readBytes(entry.path() / "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            int parent = 0;
            char state = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid) {
                return kill(static_cast<pid_t>(std::stoi(name)), SIGKILL) == 0;
            }
        }
        return false;
    }

private:
    [[nodiscard]] std::filesystem::path outFile() const { return outputDir / "stdout"; }
    [[nodiscard]] std::filesystem::path errFile() const { return outputDir / "stderr"; }

    TempDir outputDir;
    pid_t pid = -1;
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

// A private virtual X server for tests that send input to a window, so that pointer and keys
// never reach windows of other tests running at the same time.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                                "1280x720x24", "-nolisten", "tcp", "-noreset"},
                       std::map<std::string, std::string>{}, 600, fds[1]);
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd readable{fds[0], POLLIN, 0};
        while (poll(&readable, 1, 20000) == 1) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }

    // Empty when the server did not start.
    [[nodiscard]] const std::string& name() const { return display; }
    [[nodiscard]] std::string log() const { return server ? server->err() : std::string(); }

private:
    std::optional<BackgroundProcess> server;
    std::string display;
};

}  // namespace testsupport
