// NativeFile on Windows: the wide name reaches the C runtime's and the system's wide calls
// (_wfopen, _wopen, MoveFileExW), never a narrow name in the ANSI code page; offsets go through
// _fseeki64 and _ftelli64, as fseek's long has 32 bits here.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "engine/helper/NativeFile.h"

namespace {

std::wstring wideMode(const char* mode) {
    std::wstring wide;
    for (const char* c = mode; *c != '\0'; ++c) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return wide;
}

// errno for the last system error of a wide call that sets none.
void setErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
            break;
    }
}

}  // namespace

std::filesystem::path NativeFile::toPath(const std::wstring& name) {
    return std::filesystem::path(name);
}

std::FILE* NativeFile::open(const std::wstring& name, const char* mode) {
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(name.c_str(), wideMode(mode).c_str());
}

std::FILE* NativeFile::createNew(const std::wstring& name) {
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // fopen's "x" mode is not known to every C runtime: the old msvcrt ignores it and replaces
    // the file.
    const int descriptor =
        _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(descriptor);
        errno = error;
    }
    return file;
}

bool NativeFile::seek(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin) == 0;
}

std::int64_t NativeFile::tell(std::FILE* file) {
    return _ftelli64(file);
}

bool NativeFile::remove(const std::wstring& name) {
    return !name.empty() && _wremove(name.c_str()) == 0;
}

bool NativeFile::replace(const std::wstring& from, const std::wstring& to) {
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    // rename refuses to replace a file here.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        setErrnoFromLastError();
        return false;
    }
    return true;
}
