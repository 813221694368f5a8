// Runs programs under `timeout` with fork and execve; output goes to files in a folder of
// the process object's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProcessRunner.h"

extern char** environ;

namespace testsupport {

struct BackgroundProcess::Platform {
    // Stays -1 when fork fails, so the other methods signal or wait only when it is above zero;
    // kill with -1 would reach every process the user may signal.
    pid_t pid = -1;
};

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& command,
                                     const std::map<std::string, std::string>& environment,
                                     int timeoutSeconds, int passFd)
    : platform(std::make_unique<Platform>()) {
    // The child's environment starts as a copy of this process's and takes the changes on top; an
    // empty value removes the variable.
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

    // With a limit of 30, `timeout` sends SIGTERM after 30 seconds and SIGKILL 5 seconds later if
    // the program is still there.
    std::vector<std::string> argvStrings = {"/usr/bin/timeout", "-k", "5", std::to_string(timeoutSeconds)};
    argvStrings.insert(argvStrings.end(), command.begin(), command.end());

    // execve wants null-terminated arrays of pointers; these point into argvStrings and
    // envStrings, which must not change from here on.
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

    // The paths, like the arrays above, are built before fork: in the child of a process with
    // several threads only async-signal-safe calls may be made, and allocating is not one.
    const std::string outPath = outFile().string();
    const std::string errPath = errFile().string();
    pid_t& pid = platform->pid;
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
        // Reached only when execve fails. _exit skips the exit handlers and the buffered output
        // copied from the parent.
        _exit(127);
    }
}

BackgroundProcess::~BackgroundProcess() {
    const pid_t pid = platform->pid;
    if (!exitStatus && pid > 0) {
        kill(pid, SIGTERM);
        if (!waitForExit(10.0)) {
            kill(pid, SIGKILL);
            waitForExit(-1.0);
        }
    }
}

// Polls every 20 ms and returns nothing if the child still runs at the deadline: with 0.05 the
// checks come at about 0, 20, 40 and 60 ms. A negative time makes waitpid block instead. An end by
// signal gives -1.
std::optional<int> BackgroundProcess::waitForExit(double seconds) {
    const pid_t pid = platform->pid;
    if (!exitStatus && pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid, &status, seconds < 0.0 ? 0 : WNOHANG);
            if (done == pid) {
                // Once the child is reaped its id may go to another process, so a set exitStatus
                // stops every later signal and wait.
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

std::optional<int> BackgroundProcess::terminate(double seconds) {
    if (!exitStatus && platform->pid > 0) {
        kill(platform->pid, SIGTERM);
    }
    return waitForExit(seconds);
}

// `timeout` is the child; the program is the process whose parent it is, found in /proc.
bool BackgroundProcess::killProgram() {
    const pid_t pid = platform->pid;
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
        // comm may also hold ')', so the last one ends it: "812 (a) b) S 640" gives state S and
        // parent 640.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        int parent = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid) {
            // Only the program is killed; `timeout` stays to see its end, and a later waitForExit
            // collects the status.
            return kill(static_cast<pid_t>(std::stoi(name)), SIGKILL) == 0;
        }
    }
    return false;
}

}  // namespace testsupport
