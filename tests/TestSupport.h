#pragma once

// Small helpers shared by the test suites.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/helper/DebugLog.h"

namespace testsupport {

// Creates a new, empty folder under the system's temporary folder.
inline std::filesystem::path makeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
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
