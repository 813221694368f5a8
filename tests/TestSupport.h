#pragma once

// Small helpers shared by the test suites.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/helper/DebugLog.h"

namespace testsupport {

// A path's name as UTF-8, for the C libraries (SDL, libpng...) that take UTF-8 file names;
// path::string() would give the ANSI code page's bytes on Windows.
inline std::string utf8(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

inline std::filesystem::path fromUtf8(const std::string& name) {
    return std::u8string(name.begin(), name.end());
}

// Makes a new, empty folder in `parent` named prefix-<random>, that only its owner may enter;
// an empty path when that fails.
inline std::filesystem::path makeUniqueDir(const std::filesystem::path& parent, const std::string& prefix) {
    static std::mt19937_64 draws(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[17];
        std::snprintf(name, sizeof(name), "%016llx", static_cast<unsigned long long>(draws()));
        const std::filesystem::path folder = parent / (prefix + "-" + name);
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return folder;
        }
        if (error && !std::filesystem::is_directory(parent, error)) {
            break;
        }
    }
    return {};
}

// Creates a new, empty folder under the system's temporary folder (see makeUniqueDir).
inline std::filesystem::path makeTempDir(const std::string& prefix) {
    std::filesystem::path folder = makeUniqueDir(std::filesystem::temp_directory_path(), prefix);
    if (folder.empty()) {
        std::abort();
    }
    return folder;
}

// The test program's own HOME, which lives for the whole run (each test has another HOME of
// its own, see TestIsolation.h). The debug log names its file there.
inline std::filesystem::path& programHome() {
    static std::filesystem::path home;
    return home;
}

// A temporary folder removed with the fixture.
class TempDir {
public:
    TempDir() : path(makeTempDir("lunnet-test")) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& get() const { return path; }
    [[nodiscard]] std::wstring wide() const { return path.wstring(); }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Collects the messages logged while it lives.
class LogCapture {
public:
    LogCapture() {
        DebugLog::instance().setListener(
            [this](const std::wstring& message) { messages.push_back(message); });
    }
    ~LogCapture() { DebugLog::instance().setListener(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] bool contains(const std::wstring& message) const {
        for (const std::wstring& m : messages) {
            if (m == message) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] bool containsPrefix(const std::wstring& prefix) const {
        for (const std::wstring& m : messages) {
            if (m.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::wstring> messages;
};

}  // namespace testsupport
