#pragma once

// What the fuzz targets share: a scratch folder of the process's own for the readers that take
// a path, a home folder inside it, and the check that stops the run on a broken invariant.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/helper/UTF8File.h"

// Aborts the run (libFuzzer keeps the input) when an invariant does not hold.
#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            __builtin_trap();                                                                        \
        }                                                                                            \
    } while (false)

namespace fuzzsupport {

// Removes the scratch folder when the process ends normally.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lunnet-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
        // Nothing a target runs may reach the real settings folders.
        const std::filesystem::path home = path / "home";
        std::filesystem::create_directories(home / ".config");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path path;
};

// The process's scratch folder; made (and HOME pointed into it) on first use.
inline const std::filesystem::path& scratchDir() {
    static ScratchDir dir;
    return dir.path;
}

inline void writeFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Writes the input to `name` in the scratch folder (the same file for every input) and
// returns its path.
inline std::filesystem::path writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path file = scratchDir() / name;
    writeFile(file, data, size);
    return file;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file the program wrote through UTF8File, without the byte-order mark it starts with (the
// reader drops it too).
inline std::string readWrittenText(const std::filesystem::path& file) {
    std::string text = readFile(file);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    return text;
}

// The input cut at every byte equal to `separator` (a trailing separator gives an empty last part).
inline std::vector<std::string> split(const uint8_t* data, size_t size, char separator) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<char>(data[i]) == separator) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    return parts;
}

// Whether a line the program writes into a settings or key file reads back whole, by the
// reader's rules: no line feed or zero in it, no carriage return at its end (the reader drops
// those as part of a CR LF line end), and not longer in UTF-8 than the reader's limit. The
// writers leave out the lines that are not, so the round-trip checks cover exactly the others.
inline bool isStorableLine(const std::wstring& line) {
    if (line.find_first_of(std::wstring(L"\n\0", 2)) != std::wstring::npos ||
        (!line.empty() && line.back() == L'\r')) {
        return false;
    }
    std::string bytes;
    UTF8File::wstringToChar(line, bytes);
    return bytes.size() <= UTF8File::kMaxLineBytes;
}

// Whether some line of the text (split at '\n') is longer than `limit` bytes.
inline bool hasLineLongerThan(const std::string& text, size_t limit) {
    size_t length = 0;
    for (char c : text) {
        length = c == '\n' ? 0 : length + 1;
        if (length > limit) {
            return true;
        }
    }
    return false;
}

}  // namespace fuzzsupport
