#pragma once

// What the recorder's tests share: the recorder's own log lines, and waiting for its writer.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// Messages of the recorder that a capture saw.
inline std::vector<std::wstring> recorderLines(const LogCapture& log) {
    std::vector<std::wstring> lines;
    for (const std::wstring& message : log.messages) {
        if (message.rfind(L"AudioRecorder: ", 0) == 0) {
            lines.push_back(message);
        }
    }
    return lines;
}

// Waits up to `seconds` for `done`.
template <typename Condition>
bool waitFor(Condition done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testsupport
