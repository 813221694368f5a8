// Runs programs with CreateProcessW; output goes to files in a folder of the process object's
// own. The time limit is kept by the waits: a program still running when a wait reaches it is
// ended with exit code 124, as `timeout` reports a program it stopped.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProcessRunner.h"
#include "TestPlatform.h"

namespace testsupport {

namespace {

constexpr DWORD kTimedOut = 124;

std::wstring wide(const std::string& utf8) {
    return fromUtf8(utf8).wstring();
}

// One argument as the C runtime's command-line parser (CommandLineToArgvW) reads it back.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument needs the quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        // Backslashes are held back until the next character is known, since they are special to
        // the parser only in front of a quote.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

// Variable names are compared without case on Windows; the block is sorted so.
struct IgnoringCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
            return std::towupper(static_cast<wint_t>(x)) < std::towupper(static_cast<wint_t>(y));
        });
    }
};

// Builds the block CreateProcessW takes: name=value entries, each ended by a null, and one more
// null after the last. The changes go over the current variables, and an empty value removes one.
// As the map ignores case, a change to PATH replaces the value of an existing Path and keeps that
// spelling.
std::wstring environmentBlock(const std::map<std::string, std::string>& changes) {
    std::map<std::wstring, std::wstring, IgnoringCase> variables;
    for (const auto& [name, value] : environmentNow()) {
        variables[wide(name)] = wide(value);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            variables.erase(wide(name));
        } else {
            variables[wide(name)] = wide(value);
        }
    }
    std::wstring block;
    for (const auto& [name, value] : variables) {
        block += name + L"=" + value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The handle is made inheritable because the child can use only handles it inherits. The sharing
// flags let others read, write or delete the file while the program has it open.
HANDLE inheritableFile(const std::filesystem::path& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(file.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns TRUE even after a match, so that the enumeration goes on and each top-level window of
// the process is asked to close. The message is posted, so a hung window does not block the
// caller.
BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

}  // namespace

struct BackgroundProcess::Platform {
    // A null hProcess means that nothing was started, and the other methods test for it before
    // using the handle.
    PROCESS_INFORMATION process{};
    // Fixed once at construction, so that several waits share one limit instead of each starting a
    // new one.
    std::chrono::steady_clock::time_point deadline;
};

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& command,
                                     const std::map<std::string, std::string>& environment,
                                     int timeoutSeconds, int passFd)
    : platform(std::make_unique<Platform>()) {
    platform->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // No process is made here, but the caller sees an ordinary failure: status -1 and the reason
    // in the error file.
    if (command.empty() || passFd != -1) {
        writeBytes(errFile(),
                   "BackgroundProcess: no program, or a descriptor to pass, which Windows cannot\n");
        exitStatus = -1;
        return;
    }
    std::wstring commandLine;
    for (const std::string& argument : command) {
        commandLine += (commandLine.empty() ? L"" : L" ") + quoted(wide(argument));
    }
    std::wstring block = environmentBlock(environment);

    const HANDLE input = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE output = inheritableFile(outFile(), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE error = inheritableFile(errFile(), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    // The program is named apart from the command line, so no search path is used; the command
    // line still repeats it as the first argument.
    const std::wstring program = wide(command.front());
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr, &startup,
                       &platform->process) == 0) {
        // The error code is read before the handles are closed, because later system calls may
        // replace it.
        const std::string reason = "BackgroundProcess: could not start " + command.front() + " (error " +
                                   std::to_string(GetLastError()) + ")\n";
        platform->process = {};
        exitStatus = -1;
        CloseHandle(output);
        CloseHandle(error);
        writeBytes(errFile(), reason);
    } else {
        // The child has its own inherited copies of the file handles, so this process's can go at
        // once; only the process handle is kept, for waiting and ending.
        CloseHandle(platform->process.hThread);
        platform->process.hThread = nullptr;
        CloseHandle(output);
        CloseHandle(error);
    }
    CloseHandle(input);
}

BackgroundProcess::~BackgroundProcess() {
    if (platform->process.hProcess == nullptr) {
        return;
    }
    // Asks first and allows ten seconds, then ends the process by force. The handle is closed
    // last, since each of these steps needs it.
    if (!exitStatus && !terminate(10.0)) {
        TerminateProcess(platform->process.hProcess, 1);
        WaitForSingleObject(platform->process.hProcess, INFINITE);
    }
    CloseHandle(platform->process.hProcess);
}

std::optional<int> BackgroundProcess::waitForExit(double seconds) {
    const HANDLE process = platform->process.hProcess;
    if (exitStatus || process == nullptr) {
        return exitStatus ? exitStatus : std::optional<int>(-1);
    }
    const auto now = std::chrono::steady_clock::now();
    const auto untilLimit = std::chrono::duration_cast<std::chrono::milliseconds>(platform->deadline - now);
    const double waitMs = std::max<double>(0.0, static_cast<double>(untilLimit.count()));
    // The wait is cut at the time limit. With 2 seconds left, a call with 5 waits 2000 ms and then
    // ends the program; a call with 1 waits 1000 ms and returns nothing if it still runs. A
    // negative time means until the limit, not forever.
    const bool atLimit = seconds < 0.0 || seconds * 1000.0 >= waitMs;
    const DWORD wait = static_cast<DWORD>(atLimit ? waitMs : seconds * 1000.0);
    if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
        if (!atLimit) {
            return std::nullopt;
        }
        TerminateProcess(process, kTimedOut);
        // TerminateProcess only begins the ending; without this wait the exit code could still
        // read as that of a running process.
        WaitForSingleObject(process, INFINITE);
    }
    DWORD code = 0;
    exitStatus = GetExitCodeProcess(process, &code) != 0 ? static_cast<int>(code) : -1;
    return exitStatus;
}

// The polite request is WM_CLOSE to the program's top-level windows. A program without one is not
// told anything and simply has the given time to finish.
std::optional<int> BackgroundProcess::terminate(double seconds) {
    if (!exitStatus && platform->process.hProcess != nullptr) {
        EnumWindows(closeWindowOf, static_cast<LPARAM>(platform->process.dwProcessId));
    }
    return waitForExit(seconds);
}

bool BackgroundProcess::killProgram() {
    if (exitStatus || platform->process.hProcess == nullptr) {
        return false;
    }
    // The program is the direct child here, so its own handle is enough. exitStatus stays unset
    // until a later waitForExit reads the code.
    return TerminateProcess(platform->process.hProcess, 1) != 0;
}

}  // namespace testsupport
