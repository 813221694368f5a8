/*
 * Changes and reads process-wide state for tests through the Windows API and the C runtime. Text
 * is UTF-8 at the interface and UTF-16 towards the system, converted by two helpers. Environment
 * changes pass through one function that updates both copies, and the folder functions also set an
 * override in FilePath. Silencing standard error returns a descriptor that the restoring function
 * needs and closes.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <thread>

#include "TestPlatform.h"
#include "engine/helper/FilePath.h"

namespace testsupport {

namespace {

std::wstring wide(const std::string& utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) {
        return L"";
    }
    // The first call only measures and the second fills. Because the size is passed explicitly, no
    // terminating null is counted.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) {
        return "";
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// The C runtime keeps copies of the environment (read by getenv) beside the system's (read by
// SDL and handed to new processes): _wputenv changes the runtime's, SetEnvironmentVariableW
// makes sure of the system's.
void change(const std::wstring& name, const wchar_t* value) {
    // For the runtime, "NAME=" with nothing after it removes the variable, which is how a null
    // value is carried out here; the system call takes the null itself.
    _wputenv((name + L"=" + (value != nullptr ? value : L"")).c_str());
    SetEnvironmentVariableW(name.c_str(), value);
}

}  // namespace

void setEnv(const std::string& name, const std::string& value) {
    const std::wstring wideValue = wide(value);
    change(wide(name), wideValue.c_str());
}

void unsetEnv(const std::string& name) {
    change(wide(name), nullptr);
}

std::map<std::string, std::string> environmentNow() {
    std::map<std::string, std::string> variables;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return variables;
    }
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // Entries such as "=C:=C:\\folder" are the shell's record of each drive's directory.
        const size_t equals = text.find(L'=', 1);
        if (text[0] != L'=' && equals != std::wstring::npos) {
            variables[narrow(text.substr(0, equals))] = narrow(text.substr(equals + 1));
        }
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

long processId() {
    return static_cast<long>(GetCurrentProcessId());
}

std::filesystem::path thisProgram() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // Cuts the buffer to the length written, or the path would carry trailing nulls.
    buffer.resize(length);
    return buffer;
}

void endProcessAfter(unsigned seconds) {
    // Detached, so the caller goes on at once; the thread ends the whole process if it is still
    // running when the sleep is over.
    std::thread([seconds] {
        Sleep(seconds * 1000);
        TerminateProcess(GetCurrentProcess(), 124);
    }).detach();
}

int silenceStandardError() {
    const int saved = _dup(2);
    const int null = _open("NUL", _O_WRONLY);
    _dup2(null, 2);
    _close(null);
    return saved;
}

void restoreStandardError(int saved) {
    _dup2(saved, 2);
    _close(saved);
}

void pointUserFoldersAt(const std::filesystem::path& home) {
    setEnv("HOME", narrow(home.wstring()));
    setEnv("XDG_CONFIG_HOME", narrow((home / ".config").wstring()));
    FilePath::overrideUserFoldersForTests(home.wstring(), (home / ".config").wstring());
}

void pointSettingsFolderAt(const std::filesystem::path& folder) {
    setEnv("XDG_CONFIG_HOME", narrow(folder.wstring()));
    // The override takes both folders together, so the current home is passed back in to stay as
    // it is.
    FilePath::overrideUserFoldersForTests(FilePath::getHomeDir(), folder.wstring());
}

}  // namespace testsupport
