#include "engine/helper/NativeFile.h"

#include <cerrno>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool NativeFile::readAll(const std::wstring& name, std::vector<unsigned char>& bytes, std::size_t maxBytes) {
    bytes.clear();
    const std::unique_ptr<std::FILE, FileCloser> file(open(name, "rb"));
    if (file == nullptr) {
        return false;
    }
    // Read in pieces rather than by the size the system reports: the size of a pipe or of a
    // file that is still growing is no promise.
    unsigned char piece[65536];
    for (;;) {
        const std::size_t got = std::fread(piece, 1, sizeof piece, file.get());
        if (got > maxBytes - bytes.size()) {
            bytes.clear();
            errno = EFBIG;
            return false;
        }
        bytes.insert(bytes.end(), piece, piece + got);
        if (got < sizeof piece) {
            break;
        }
    }
    if (std::ferror(file.get()) != 0) {
        bytes.clear();
        if (errno == 0) {
            errno = EIO;
        }
        return false;
    }
    return true;
}
