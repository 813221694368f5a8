#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "engine/helper/UTF8File.h"

// The process-wide debug log. Off until the debug flag switches it on; then every message is
// appended to $HOME/QuorlDebugFile-<seconds since 1970>.txt (UTF-8 with a byte-order mark)
// and flushed at once. Main thread only: the audio thread never logs.
//
// Log through the LOG macro, which adds the source location:
//     LOG(L"GLESDrawer: Loading shader " << name);
class DebugLog {
public:
    // Receives each message's text (without the location line); tests use it to see what a
    // class logged without reading the file.
    using Listener = std::function<void(const std::wstring& message)>;

    static DebugLog& instance();

    std::wostream& stream() { return buffer; }
    // Hands the buffered text to the file when enabled and the file has not failed; empties
    // the buffer in every case.
    void flush();
    void setEnabled(bool enable) { enabled = enable; }
    [[nodiscard]] bool isEnabled() const { return enabled; }

    // True when a message would go anywhere; the macro skips formatting otherwise.
    [[nodiscard]] bool acceptsMessages() const {
        return !writing && ((enabled && !file.hasFailed()) || listener);
    }

    // `text` cut after maxCharacters characters, with "..." after it when it was cut, for
    // naming long input in a message. A surrogate pair counts as one character and is never
    // split.
    [[nodiscard]] static std::wstring shortened(const std::wstring& text, size_t maxCharacters);

    // One complete record: message, location line, empty line.
    void write(const std::wstring& message, const char* sourceFile, int line);

    void setListener(Listener newListener) { listener = std::move(newListener); }
    [[nodiscard]] const Listener& getListener() const { return listener; }
    [[nodiscard]] const std::wstring& getFilePath() const { return file.getFilePath(); }

    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

private:
    DebugLog();

    UTF8File file;
    std::wostringstream buffer;
    bool enabled = false;
    // Set while the log's own file operations run; what they log is discarded.
    bool writing = false;
    Listener listener;
};

#define LOG(message)                                                  \
    do {                                                              \
        DebugLog& debugLog_ = DebugLog::instance();                   \
        if (debugLog_.acceptsMessages()) {                            \
            std::wostringstream debugMessage_;                        \
            debugMessage_ << message;                                 \
            debugLog_.write(debugMessage_.str(), __FILE__, __LINE__); \
        }                                                             \
    } while (false)
