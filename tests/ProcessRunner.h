#pragma once

// Runs a program as a user would, with its own environment, and collects what it printed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// `environment` entries replace or add variables; an empty value removes the variable.
// The program runs under `timeout`, so a hung program cannot hang the test.
inline ProcessResult runProcess(const std::vector<std::string>& command,
                                const std::map<std::string, std::string>& environment, int timeoutSeconds = 60) {
    TempDir outputDir;
    const std::string outPath = (outputDir / "stdout").string();
    const std::string errPath = (outputDir / "stderr").string();

    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : environment) {
        if (value.empty()) {
            env.erase(key);
        } else {
            env[key] = value;
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : env) envStrings.push_back(key + "=" + value);

    std::vector<std::string> argvStrings = {"/usr/bin/timeout", "-k", "5", std::to_string(timeoutSeconds)};
    argvStrings.insert(argvStrings.end(), command.begin(), command.end());

    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ProcessResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

}  // namespace testsupport
