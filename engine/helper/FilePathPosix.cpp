// FilePath's questions to a POSIX system: the user's folders by the XDG rules, the program's
// own file from /proc, and the file system through stat, mkdir and readdir.
#include "engine/helper/FilePath.h"
#include "engine/helper/FilePathPlatform.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"

namespace {

std::string toNarrow(const std::wstring& path) {
    std::string narrow;
    if (!path.empty()) {
        UTF8File::wstringToChar(path, narrow);
    }
    return narrow;
}

std::wstring toWide(const std::string& narrow) {
    std::wstring wide;
    UTF8File::charToWstring(narrow, wide);
    return wide;
}

std::wstring withoutTrailingSeparators(std::wstring path) {
    // The size check keeps the root: "/home/u//" becomes "/home/u", but "/" stays "/".
    while (path.size() > 1 && path.back() == FilePath::separator) {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::vector<std::string> filepath::readDirectory(const std::wstring& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(toNarrow(path).c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        // Copied at once, because the next readdir() may overwrite the entry.
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

std::wstring filepath::homeDir() {
    // A HOME that is set but empty counts as unset, and the user database is asked instead.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return withoutTrailingSeparators(toWide(home));
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return withoutTrailingSeparators(toWide(entry->pw_dir));
    }
    return L"";
}

std::wstring filepath::appDataDir() {
    std::wstring dir;
    // A relative XDG_CONFIG_HOME is ignored, since it would depend on the current folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        dir = withoutTrailingSeparators(toWide(config));
    } else {
        const std::wstring home = FilePath::getHomeDir();
        if (home.empty()) {
            return L"";
        }
        // For a home of "/" the empty first part gives "/.config" instead of "//.config".
        dir = FilePath::join(home == L"/" ? L"" : home, L".config");
    }
    // The folder is there on every desktop, but a fresh account may not have it yet; callers
    // create only their own folder inside it, so make it here (private, as XDG asks).
    const std::string narrow = toNarrow(dir);
    struct stat info {};
    if (stat(narrow.c_str(), &info) != 0) {
        // Makes one level only, and its result is not looked at: the path is returned whether or
        // not the folder could be made.
        mkdir(narrow.c_str(), 0700);
    }
    return dir;
}

std::wstring FilePath::getExeDir() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return L"";
    }
    // readlink() writes no terminating zero, so the string must be built from the returned length.
    std::wstring exePath = toWide(std::string(buffer, static_cast<size_t>(length)));
    const size_t cut = exePath.rfind(separator);
    if (cut == std::wstring::npos) {
        return L"";
    }
    // A program directly in the root gives "", as the only separator is at position 0.
    return exePath.substr(0, cut);
}

std::wstring filepath::userDir(const std::wstring& kind, const std::wstring& fallbackName) {
    const std::wstring home = FilePath::getHomeDir();
    const std::wstring fallback = home.empty() ? L"" : FilePath::join(home, fallbackName);
    const std::wstring dirsFile = FilePath::join(FilePath::getAppDataDir(), L"user-dirs.dirs");
    if (!FilePath(dirsFile).exists()) {
        return fallback;
    }
    // Lines of the form XDG_MUSIC_DIR="$HOME/Music" or XDG_MUSIC_DIR="/absolute/folder";
    // the last one for the kind counts, as when the shell reads the file.
    const std::wstring key = L"XDG_" + kind + L"_DIR=";
    std::wstring found;
    UTF8File file(dirsFile);
    std::wstring line;
    bool atEnd = false;
    while (!atEnd) {
        atEnd = file.readLine(line);
        const size_t start = line.find_first_not_of(L" \t");
        // The key must be the first thing after the blanks, so a line commented out with "#" does
        // not match.
        if (start == std::wstring::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::wstring value = line.substr(start + key.size());
        // Blanks at the end go first, so that the closing quote is the last character when the
        // quotes are tested.
        while (!value.empty() && (value.back() == L' ' || value.back() == L'\t')) {
            value.pop_back();
        }
        // At least two characters, or a lone quote would pass as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
            value = value.substr(1, value.size() - 2);
        }
        // With home "/home/u", "$HOME/Music" becomes "/home/u" + "/Music". The character after
        // "$HOME" is checked so that "$HOMER/x" is not substituted; it then fails the test for an
        // absolute path below and the fallback is used.
        if (value.compare(0, 5, L"$HOME") == 0 && (value.size() == 5 || value[5] == FilePath::separator)) {
            value = home.empty() ? L"" : home + value.substr(5);
        }
        // Taken even when unusable: a later relative or empty value leads to the fallback, not
        // back to an earlier good line.
        found = value;
    }
    if (found.empty() || found.front() != FilePath::separator) {
        return fallback;
    }
    return withoutTrailingSeparators(found);
}

bool FilePath::exists() const {
    if (path.empty()) {
        return false;
    }
    struct stat info {};
    // stat() follows symbolic links, so a link whose target is gone counts as missing.
    return stat(toNarrow(path).c_str(), &info) == 0;
}

bool FilePath::isDirectory() const {
    if (path.empty()) {
        return false;
    }
    struct stat info {};
    if (stat(toNarrow(path).c_str(), &info) != 0) {
        // Turned into text before anything is logged, because the logging calls can change errno.
        const std::string reason = std::strerror(errno);
        LOG(L"FilePath::isDirectory() error: " << toWide(reason));
        // A missing path is logged as an error too, which is why createDirectories() asks exists()
        // first.
        return false;
    }
    return S_ISDIR(info.st_mode);
}

bool FilePath::createDirectory() const {
    if (path.empty()) {
        return false;
    }
    // The process's umask narrows these permissions, commonly to 0755, unlike the private 0700 of
    // the settings folder.
    return mkdir(toNarrow(path).c_str(), 0777) == 0;
}
