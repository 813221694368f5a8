// FilePath's string arithmetic and what it builds on the platform's answers (FilePathPosix.cpp,
// FilePathWindows.cpp).
#include "engine/helper/FilePath.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "engine/helper/FilePathPlatform.h"
#include "engine/helper/UTF8File.h"

namespace {

std::wstring toWide(const std::string& narrow) {
    std::wstring wide;
    UTF8File::charToWstring(narrow, wide);
    return wide;
}

// The folder's names without "." and "..", sorted by their UTF-8 bytes, so that a folder lists in
// the same order on every platform and everything loaded from it loads in a stable order.
std::vector<std::string> listDirectory(const std::wstring& path) {
    // The Windows readDirectory() appends a separator and "*", so an empty path would list the
    // root of the current drive.
    if (path.empty()) {
        return {};
    }
    std::vector<std::string> names = filepath::readDirectory(path);
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    // Sorted before widening: as UTF-16 on Windows, characters beyond U+FFFF, whose surrogates
    // start at D800, would come before U+E000.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

namespace {

// The folders a test program put in place of the user's (home empty: none).
struct TestFolders {
    std::wstring home;
    std::wstring appData;
};

// Built at the first call, so that even code run during static initialisation finds it ready.
TestFolders& testFolders() {
    static TestFolders folders;
    return folders;
}

}  // namespace

void FilePath::overrideUserFoldersForTests(const std::wstring& home, const std::wstring& appData) {
    // The home folder alone is the switch, so an empty one drops appData as well.
    testFolders() = {home, home.empty() ? L"" : appData};
}

std::wstring FilePath::getHomeDir() {
    return testFolders().home.empty() ? filepath::homeDir() : testFolders().home;
}

std::wstring FilePath::getAppDataDir() {
    if (testFolders().home.empty()) {
        return filepath::appDataDir();
    }
    // Repeated at each call, so the folder comes back if a test has deleted it in between.
    FilePath(testFolders().appData).createDirectories();
    return testFolders().appData;
}

std::wstring FilePath::getUserDir(const std::wstring& kind, const std::wstring& fallbackName) {
    if (testFolders().home.empty()) {
        return filepath::userDir(kind, fallbackName);
    }
    return join(testFolders().home, fallbackName);
}

// Trims nothing: "a/" and "b" give "a//b", and an empty first part gives "/b", a path from the
// root.
std::wstring FilePath::join(const std::wstring& a, const std::wstring& b) {
    std::wstring joined;
    joined.reserve(a.size() + 1 + b.size());
    joined += a;
    joined += separator;
    joined += b;
    return joined;
}

bool FilePath::createDirectories() const {
    if (path.empty()) {
        return false;
    }
    // A file already standing at the path gives false here; nothing is replaced.
    if (exists()) {
        return isDirectory();
    }
    // For "a/b/c" with only "a" present, the recursion makes "a/b" first. getParent() gives "" for
    // "/x" but "x" itself for "x", and without the comparison with path that second case would
    // recurse without end.
    const std::wstring parent = getParent();
    // The root and a bare name have no parent of their own to make.
    if (!parent.empty() && parent != path && !FilePath(parent).exists()) {
        FilePath(parent).createDirectories();
    }
    createDirectory();
    // The result of createDirectory() is not used: another program may have made the folder first,
    // and what counts is that it is there now.
    return exists() && isDirectory();
}

// "/a/b" gives "/a", "/a" gives "" and "a/b/" gives "a/b".
std::wstring FilePath::getParent() const {
    const size_t cut = path.rfind(separator);
    if (cut == std::wstring::npos) {
        return path;
    }
    return path.substr(0, cut);
}

std::wstring FilePath::getFileName() const {
    const size_t cut = path.rfind(separator);
    if (cut == std::wstring::npos) {
        return path;
    }
    return path.substr(cut + 1);
}

// Only the last dot cuts: "a.tar.gz" gives "a.tar", and ".hidden" gives "".
std::wstring FilePath::getBaseName() const {
    std::wstring name = getFileName();
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        return name;
    }
    return name.substr(0, dot);
}

std::wstring FilePath::getExtension() const {
    if (path.empty() || isDirectory()) {
        return L"";
    }
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return path;
    }
    return path.substr(dot + 1);
}

bool FilePath::hasExtension(const std::wstring& extension) const {
    const std::wstring name = getFileName();
    const size_t dot = name.rfind(L'.');
    // The equal length is what keeps std::equal below inside the name: for "PITCHES.TXT" the dot
    // is at 7, so 11 - 7 - 1 = 3 characters must match. isDirectory() stands last so that the file
    // system is asked only when the length fits.
    if (dot == std::wstring::npos || name.size() - dot - 1 != extension.size() || isDirectory()) {
        return false;
    }
    const auto folded = [](wchar_t c) {
        return namesIgnoreCase ? static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))) : c;
    };
    return std::equal(extension.begin(), extension.end(), name.begin() + static_cast<std::ptrdiff_t>(dot + 1),
                      [&](wchar_t a, wchar_t b) { return folded(a) == folded(b); });
}

std::vector<std::wstring> FilePath::getEntries() const {
    std::vector<std::wstring> entries;
    for (const std::string& name : listDirectory(path)) {
        entries.push_back(join(path, toWide(name)));
    }
    return entries;
}

int FilePath::getNumEntries() const {
    return static_cast<int>(listDirectory(path).size());
}

// Reads and sorts the folder anew at each call, so an index means the same entry only while the
// folder's contents do not change.
std::wstring FilePath::getEntry(int index) const {
    const std::vector<std::string> names = listDirectory(path);
    if (index < 0 || static_cast<size_t>(index) >= names.size()) {
        return L"";
    }
    return join(path, toWide(names[static_cast<size_t>(index)]));
}
