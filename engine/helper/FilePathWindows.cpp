// FilePath's questions to Windows: the user's folders from the shell, the program's own file
// from its module, and the file system through the wide-character calls, so that a folder
// named in any script (C:\Users\Zoë, C:\Users\山田) works.
// windows.h before the shell's headers, which build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/FilePathPlatform.h"
#include "engine/helper/UTF8File.h"

namespace {

// Without trailing backslashes, but a drive's root keeps its own ("C:\").
std::wstring withoutTrailingSeparators(std::wstring path) {
    while (path.size() > 1 && path.back() == FilePath::separator && !(path.size() == 3 && path[1] == L':')) {
        path.pop_back();
    }
    return path;
}

std::wstring shellFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        return L"";
    }
    return withoutTrailingSeparators(buffer);
}

std::wstring knownFolder(const KNOWNFOLDERID& id) {
    PWSTR found = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &found)) && found != nullptr) {
        folder = withoutTrailingSeparators(found);
    }
    CoTaskMemFree(found);
    return folder;
}

// The system's text for an error code, at most 260 characters, without the line break.
std::wstring systemMessage(DWORD code) {
    wchar_t buffer[261] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 260, nullptr);
    std::wstring text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::vector<std::string> filepath::readDirectory(const std::wstring& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(FilePath::join(path, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::string name;
        UTF8File::wstringToChar(found.cFileName, name);
        names.push_back(std::move(name));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return names;
}

std::wstring filepath::homeDir() {
    return shellFolder(CSIDL_PROFILE);
}

std::wstring filepath::appDataDir() {
    return shellFolder(CSIDL_APPDATA);
}

std::wstring FilePath::getExeDir() {
    // Grown until the whole name fits: a program may live deeper than MAX_PATH.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return L"";
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32768) {
            return L"";
        }
        buffer.resize(buffer.size() * 2);
    }
    const size_t cut = buffer.rfind(separator);
    if (cut == std::wstring::npos) {
        return L"";
    }
    return buffer.substr(0, cut);
}

// The known folder of a kind ("MUSIC", "PICTURES", ...); else <home>\<fallbackName>.
std::wstring filepath::userDir(const std::wstring& kind, const std::wstring& fallbackName) {
    const struct {
        const wchar_t* kind;
        const KNOWNFOLDERID* id;
    } kinds[] = {
        {L"MUSIC", &FOLDERID_Music},     {L"PICTURES", &FOLDERID_Pictures},
        {L"VIDEOS", &FOLDERID_Videos},   {L"DOCUMENTS", &FOLDERID_Documents},
        {L"DESKTOP", &FOLDERID_Desktop}, {L"DOWNLOAD", &FOLDERID_Downloads},
    };
    for (const auto& entry : kinds) {
        if (kind == entry.kind) {
            const std::wstring folder = knownFolder(*entry.id);
            if (!folder.empty()) {
                return folder;
            }
        }
    }
    const std::wstring home = FilePath::getHomeDir();
    return home.empty() ? L"" : FilePath::join(home, fallbackName);
}

std::vector<std::wstring> FilePath::getFontDirs() {
    const wchar_t* drive = _wgetenv(L"SystemDrive");
    if (drive == nullptr) {
        LOG(L"FilePath: Could not find SystemDrive environment variable.");
        return {L"\\Windows\\Fonts"};
    }
    return {std::wstring(drive) + L"\\Windows\\Fonts"};
}

bool FilePath::exists() const {
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FilePath::isDirectory() const {
    if (path.empty()) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        LOG(L"FilePath::isDirectory() error: " << systemMessage(GetLastError()));
        return false;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FilePath::createDirectory() const {
    return !path.empty() && CreateDirectoryW(path.c_str(), nullptr) != 0;
}
