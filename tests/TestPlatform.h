#pragma once

// What the test helpers ask of the system, one body per platform (platform/TestPlatform*.cpp,
// chosen by the build): the process's environment, its id, and where a test's user folders are.
#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// Names and values are UTF-8. Changes are seen by getenv, by SDL and by programs started later.
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);
// Every variable of the process, by name.
std::map<std::string, std::string> environmentNow();

long processId();
// The running test program's own file.
std::filesystem::path thisProgram();

// Ends this process with exit code 124 once `seconds` have passed, wherever it is (a watchdog
// for a death test's child that might never return).
void endProcessAfter(unsigned seconds);
// Sends standard error to the null device; restoreStandardError(the returned value) undoes it.
int silenceStandardError();
void restoreStandardError(int saved);

// Points the user's folders at `home`: HOME and XDG_CONFIG_HOME (home/.config) in the
// environment, and on Windows, where the shell's folders do not follow the environment,
// FilePath's home, application-data (home\.config) and user folders (home\Music, ...) too.
void pointUserFoldersAt(const std::filesystem::path& home);

// Points only the settings (application-data) folder at `folder`: XDG_CONFIG_HOME, and on
// Windows FilePath's application-data folder. pointUserFoldersAt puts it back.
void pointSettingsFolderAt(const std::filesystem::path& folder);

}  // namespace testsupport
