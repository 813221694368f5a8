/*
 * Changes and reads process-wide state for tests: the environment, the standard error descriptor
 * and a time limit on the process itself. The folder functions work through setEnv, so they affect
 * code that reads the variables afterwards and processes started later. Silencing returns a
 * descriptor that must be handed back to the restoring function, which closes it.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "TestPlatform.h"

extern char** environ;

namespace testsupport {

void setEnv(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnv(const std::string& name) {
    unsetenv(name.c_str());
}

std::map<std::string, std::string> environmentNow() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    return variables;
}

long processId() {
    return static_cast<long>(getpid());
}

std::filesystem::path thisProgram() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

void endProcessAfter(unsigned seconds) {
    // _exit may be called from a signal handler, unlike exit, which would run exit handlers in the
    // middle of whatever was interrupted.
    signal(SIGALRM, [](int) { _exit(124); });
    alarm(seconds);
}

int silenceStandardError() {
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    return saved;
}

void restoreStandardError(int saved) {
    dup2(saved, 2);
    close(saved);
}

void pointUserFoldersAt(const std::filesystem::path& home) {
    setEnv("HOME", home.string());
    setEnv("XDG_CONFIG_HOME", (home / ".config").string());
}

void pointSettingsFolderAt(const std::filesystem::path& folder) {
    setEnv("XDG_CONFIG_HOME", folder.string());
}

}  // namespace testsupport
