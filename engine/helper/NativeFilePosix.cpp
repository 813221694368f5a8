// NativeFile where names are bytes: the wide name goes to the system as UTF-8; offsets are
// off_t, 64 bits also on a 32-bit system with the definition below.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/helper/NativeFile.h"
#include "engine/helper/UTF8File.h"

namespace {

std::string utf8Name(const std::wstring& name) {
    std::string bytes;
    UTF8File::wstringToChar(name, bytes);
    return bytes;
}

}  // namespace

std::filesystem::path NativeFile::toPath(const std::wstring& name) {
    // Not path(name): libstdc++ would convert the wide name in the "C" locale, which refuses
    // every character outside ASCII.
    return std::filesystem::path(utf8Name(name));
}

std::FILE* NativeFile::open(const std::wstring& name, const char* mode) {
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(utf8Name(name).c_str(), mode);
}

std::FILE* NativeFile::createNew(const std::wstring& name) {
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    const int descriptor = ::open(utf8Name(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
}

bool NativeFile::seek(std::FILE* file, std::int64_t offset, int origin) {
    if (static_cast<std::int64_t>(static_cast<off_t>(offset)) != offset) {
        errno = EOVERFLOW;
        return false;
    }
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t NativeFile::tell(std::FILE* file) {
    return static_cast<std::int64_t>(::ftello(file));
}

bool NativeFile::remove(const std::wstring& name) {
    return !name.empty() && std::remove(utf8Name(name).c_str()) == 0;
}

bool NativeFile::replace(const std::wstring& from, const std::wstring& to) {
    return !from.empty() && !to.empty() && std::rename(utf8Name(from).c_str(), utf8Name(to).c_str()) == 0;
}
