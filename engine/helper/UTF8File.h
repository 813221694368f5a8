#pragma once

#include <fstream>
#include <string>

// A UTF-8 text file read or written line by line from wide strings. The file opens lazily,
// once, in the direction of its first use; every failure is a log line and the failed flag,
// and a failed file reads as an immediate end of file.
class UTF8File {
public:
    // Longest line readLine accepts, in bytes without its line end; a longer line is skipped
    // (logged) and reading goes on with the next one. Writers that want their lines read back
    // keep each line within it (utf8Size).
    static constexpr size_t kMaxLineBytes = 16383;

    UTF8File() = default;
    explicit UTF8File(std::wstring path) : filePath(std::move(path)) {}
    UTF8File(const UTF8File&) = delete;
    UTF8File& operator=(const UTF8File&) = delete;

    // Whole string, embedded zeros included; a surrogate pair is one code point. Unpaired
    // surrogates and values that are no code point become U+FFFD. An empty result leaves
    // `out` unchanged and logs.
    static void wstringToChar(const std::wstring& in, std::string& out);
    // Up to the first zero byte. Invalid bytes become U+FFFD; a code point above U+FFFF
    // becomes a surrogate pair where wchar_t has 16 bits.
    static void charToWstring(const std::string& in, std::wstring& out);
    static void charToWstring(const char* in, std::wstring& out);
    // Bytes the text takes in UTF-8, as wstringToChar and write produce it (a surrogate pair
    // takes four).
    [[nodiscard]] static size_t utf8Size(const std::wstring& text);
    // Whether this text, written as one line, reads back as the same line: no line feed or
    // zero character in it, no carriage return at its end, and at most kMaxLineBytes in UTF-8.
    [[nodiscard]] static bool readsBackAsOneLine(const std::wstring& line);

    void setFilePath(const std::wstring& path);
    [[nodiscard]] const std::wstring& getFilePath() const { return filePath; }

    // Writes the text as UTF-8; the text carries its own line ends.
    void write(const std::wstring& text, bool flush);
    // Reads the next line without its line end (LF, CR LF, or CR … CR LF), skipping lines
    // longer than kMaxLineBytes. Returns true when this read reached the end of the file (the
    // output then holds a last line that had no line end, or nothing).
    bool readLine(std::wstring& out);

    [[nodiscard]] bool hasFailed() const { return failed; }

private:
    enum class Direction { Read, Write };

    void initStream(Direction direction);
    void checkParentDir();

    std::wstring filePath;
    std::fstream stream;
    bool failed = false;
    // Lines read so far, for the log.
    size_t lineNumber = 0;
};
