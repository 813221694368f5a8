#include "engine/helper/UTF8File.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "engine/helper/CodePoints.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/NativeFile.h"

namespace {

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

}  // namespace

void UTF8File::wstringToChar(const std::wstring& in, std::string& out) {
    std::string converted = WideCodePoints::toUtf8(in);
    if (converted.empty()) {
        LOG(L"UTF8File: wstringToChar(); string is empty");
        return;
    }
    out = std::move(converted);
}

void UTF8File::charToWstring(const char* in, std::wstring& out) {
    out = in == nullptr ? std::wstring() : WideCodePoints::fromUtf8(std::string_view(in, std::strlen(in)));
}

void UTF8File::charToWstring(const std::string& in, std::wstring& out) {
    charToWstring(in.c_str(), out);
}

void UTF8File::setFilePath(const std::wstring& path) {
    if (!filePath.empty()) {
        LOG(L"UTF8File::setFilePath(): filePath is not empty. Are you sure you haven't already started "
            L"writing to a file?");
    }
    filePath = path;
}

void UTF8File::checkParentDir() {
    const FilePath parent(FilePath(filePath).getParent());
    if (parent.exists()) {
        return;
    }
    LOG(L"UTF8File: !filePath.getParent().exists()");
    if (parent.createDirectory()) {
        LOG(L"UTF8File: Created parent dir: " << parent.getPath());
    } else {
        LOG(L"UTF8File: checkParentDir() could not create parent dir: " << parent.getPath());
    }
}

void UTF8File::initStream(Direction direction) {
    if (failed) {
        return;
    }
    checkParentDir();

    // The file opens by its wide name; the conversion only logs an empty one.
    std::string utf8Path;
    wstringToChar(filePath, utf8Path);
    if (utf8Path.empty()) {
        failed = true;
        LOG(L"UTF8File: initStream(), filePath is empty");
        return;
    }

    if (direction == Direction::Read) {
        stream.open(NativeFile::toPath(filePath), std::ios::in | std::ios::binary);
        if (stream.is_open()) {
            char head[3] = {};
            stream.read(head, 3);
            if (stream.gcount() != 3 || std::memcmp(head, kByteOrderMark, 3) != 0) {
                stream.clear();
                stream.seekg(0);
            }
        }
    } else {
        stream.open(NativeFile::toPath(filePath), std::ios::out | std::ios::trunc | std::ios::binary);
        if (stream.is_open()) {
            stream.write(reinterpret_cast<const char*>(kByteOrderMark), 3);
        }
    }

    if (!stream.is_open() || !stream.good()) {
        failed = true;
        stream.close();
        LOG(L"UTF8File: Could not open file: " << filePath);
    }
}

void UTF8File::write(const std::wstring& text, bool flush) {
    if (!stream.is_open()) {
        initStream(Direction::Write);
    }
    if (failed || !stream.is_open()) {
        return;
    }
    std::string bytes;
    wstringToChar(text, bytes);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (flush) {
        stream.flush();
    }
}

size_t UTF8File::utf8Size(const std::wstring& text) {
    return WideCodePoints::utf8Size(text);
}

bool UTF8File::readsBackAsOneLine(const std::wstring& line) {
    // readLine splits at line feeds, drops a carriage return before one and stops a line's text
    // at a zero byte.
    return line.find_first_of(std::wstring(L"\n\0", 2)) == std::wstring::npos &&
           (line.empty() || line.back() != L'\r') && utf8Size(line) <= kMaxLineBytes;
}

bool UTF8File::readLine(std::wstring& out) {
    if (!stream.is_open()) {
        initStream(Direction::Read);
    }
    if (failed || !stream.is_open()) {
        return true;
    }
    char buffer[kMaxLineBytes + 1];
    for (;;) {
        stream.getline(buffer, sizeof(buffer));
        ++lineNumber;
        const std::streamsize extracted = stream.gcount();
        if (!stream.fail() || stream.eof() || extracted < static_cast<std::streamsize>(kMaxLineBytes)) {
            break;
        }
        // The line does not fit the buffer: skip the rest of it, however long, and go on with
        // the next one.
        stream.clear();
        stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        LOG(L"UTF8File: Line " << lineNumber << L" is longer than " << kMaxLineBytes
                               << L" bytes and was skipped: " << filePath);
        if (stream.eof()) {
            out.clear();
            return true;
        }
    }
    size_t length = std::strlen(buffer);
    // A line written with a CR LF line end reads the same as one written here, also when the
    // line end was converted twice (CR CR LF): a line read never ends in CR, so writing it
    // back and reading it again gives the same line.
    while (length > 0 && buffer[length - 1] == '\r') {
        buffer[--length] = '\0';
    }
    charToWstring(std::string(buffer, length), out);
    return stream.eof() || stream.fail();
}
