/*
 * Gives each message to the listener and, through a buffer shared with stream(), to a file whose
 * name is fixed from the clock when the log is first used. Text left in stream() goes out ahead of
 * the next record.
 */
#include "engine/helper/DebugLog.h"

#include <ctime>

#include "engine/helper/CodePoints.h"
#include "engine/helper/FilePath.h"

DebugLog& DebugLog::instance() {
    static DebugLog log;
    return log;
}

DebugLog::DebugLog() {
    const long long seconds = static_cast<long long>(std::time(nullptr));
    file.setFilePath(
        FilePath::join(FilePath::getHomeDir(), L"QuorlDebugFile-" + std::to_wstring(seconds) + L".txt"));
}

std::wstring DebugLog::shortened(const std::wstring& text, size_t maxCharacters) {
    const size_t units = WideCodePoints::prefixUnits(text, maxCharacters);
    return units == text.size() ? text : text.substr(0, units) + L"...";
}

void DebugLog::write(const std::wstring& message, const char* sourceFile, int line) {
    if (listener) {
        listener(message);
    }
    buffer << message << L'\n';
    buffer << L"\t\t\t\t\t\t\t\t\t\t(" << sourceFile << L"  line:" << line << L")\n\n";
    flush();
}

void DebugLog::flush() {
    // UTF8File may log while it writes; acceptsMessages() refuses while the flag is set, so that
    // cannot recurse into here.
    if (enabled && !file.hasFailed() && !writing) {
        writing = true;
        file.write(buffer.str(), true);
        writing = false;
    }
    buffer.str(std::wstring());
    buffer.clear();
}
