#include "engine/helper/UTF8File.h"

#include <cstring>
#include <limits>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

void appendUtf8(char32_t c, std::string& out) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence starting at bytes[i], advancing i. Malformed, overlong and
// surrogate sequences give U+FFFD and consume the longest valid prefix (at least one byte),
// as the WHATWG and Unicode "maximal subpart" practice does.
char32_t decodeUtf8(const unsigned char* bytes, size_t length, size_t& i) {
    const unsigned char lead = bytes[i++];
    if (lead < 0x80) {
        return lead;
    }
    int continuation;
    char32_t c;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) {
            lower = 0xA0;
        }
        if (lead == 0xED) {
            upper = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        c = lead & 0x07;
        if (lead == 0xF0) {
            lower = 0x90;
        }
        if (lead == 0xF4) {
            upper = 0x8F;
        }
    } else {
        return kReplacement;
    }
    for (int k = 0; k < continuation; ++k) {
        if (i >= length || bytes[i] < lower || bytes[i] > upper) {
            return kReplacement;
        }
        c = (c << 6) | (bytes[i++] & 0x3F);
        lower = 0x80;
        upper = 0xBF;
    }
    return c;
}

}  // namespace

void UTF8File::wstringToChar(const std::wstring& in, std::string& out) {
    std::string converted;
    converted.reserve(in.size());
    for (wchar_t c : in) {
        appendUtf8(static_cast<char32_t>(c), converted);
    }
    if (converted.empty()) {
        LOG(L"UTF8File: wstringToChar(); string is empty");
        return;
    }
    out = std::move(converted);
}

void UTF8File::charToWstring(const char* in, std::wstring& out) {
    const size_t length = in == nullptr ? 0 : std::strlen(in);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    std::wstring converted;
    converted.reserve(length);
    size_t i = 0;
    while (i < length) {
        converted += static_cast<wchar_t>(decodeUtf8(bytes, length, i));
    }
    out = std::move(converted);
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

    std::string narrowPath;
    wstringToChar(filePath, narrowPath);
    if (narrowPath.empty()) {
        failed = true;
        LOG(L"UTF8File: initStream(), filePath is empty");
        return;
    }

    if (direction == Direction::Read) {
        stream.open(narrowPath, std::ios::in | std::ios::binary);
        if (stream.is_open()) {
            char head[3] = {};
            stream.read(head, 3);
            if (stream.gcount() != 3 || std::memcmp(head, kByteOrderMark, 3) != 0) {
                stream.clear();
                stream.seekg(0);
            }
        }
    } else {
        stream.open(narrowPath, std::ios::out | std::ios::trunc | std::ios::binary);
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
    size_t bytes = 0;
    for (wchar_t c : text) {
        const auto code = static_cast<char32_t>(c);
        if (code < 0x80) {
            bytes += 1;
        } else if (code < 0x800) {
            bytes += 2;
        } else if (code < 0x10000 || code > 0x10FFFF) {
            bytes += 3;  // code points UTF-8 cannot carry are written as U+FFFD
        } else {
            bytes += 4;
        }
    }
    return bytes;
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
