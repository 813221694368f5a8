// UTF-8 files and conversions. The input is read as a file line by line; the lines written
// back through UTF8File must read back the same, but for those that have grown past the
// reader's limit on the way (each invalid byte becomes U+FFFD, three bytes), which are
// skipped. The conversions must agree with each other: decoding, encoding and decoding again
// changes nothing, valid UTF-8 passes unchanged, and wide text encodes to UTF-8 that decodes
// to the same code points (U+FFFD for those UTF-8 cannot carry).
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/helper/UTF8File.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool isScalarValue(wchar_t c) {
    const auto value = static_cast<uint32_t>(c);
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

void checkConversions(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::wstring decoded;
    UTF8File::charToWstring(bytes, decoded);
    const std::string beforeZero = bytes.substr(0, bytes.find('\0'));
    FUZZ_CHECK(decoded.size() <= beforeZero.size());
    for (wchar_t c : decoded) {
        FUZZ_CHECK(c != 0 && isScalarValue(c));
    }
    if (!decoded.empty()) {
        std::string encoded;
        UTF8File::wstringToChar(decoded, encoded);
        if (decoded.find(kReplacement) == std::wstring::npos) {
            FUZZ_CHECK(encoded == beforeZero);
        }
        std::wstring again;
        UTF8File::charToWstring(encoded, again);
        FUZZ_CHECK(again == decoded);
    }

    // The same bytes as 32-bit code units, up to the first zero.
    std::wstring wide;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t unit = 0;
        std::memcpy(&unit, data + i, 4);
        if (unit == 0) {
            break;
        }
        wide += static_cast<wchar_t>(unit);
    }
    if (!wide.empty()) {
        std::string encoded;
        UTF8File::wstringToChar(wide, encoded);
        std::wstring back;
        UTF8File::charToWstring(encoded, back);
        FUZZ_CHECK(back.size() == wide.size());
        for (size_t i = 0; i < wide.size(); ++i) {
            FUZZ_CHECK(back[i] == (isScalarValue(wide[i]) ? wide[i] : kReplacement));
        }
    }
}

std::vector<std::wstring> readLines(const std::filesystem::path& path, size_t maxLines) {
    UTF8File file(path.wstring());
    std::vector<std::wstring> lines;
    bool atEnd = false;
    while (!atEnd) {
        // Every read consumes at least one byte or ends the file.
        FUZZ_CHECK(lines.size() < maxLines);
        std::wstring line;
        atEnd = file.readLine(line);
        FUZZ_CHECK(line.find(L'\n') == std::wstring::npos);
        lines.push_back(line);
    }
    return lines;
}

// What reading the lines back gives once they are written: a line longer than the reader's
// limit in UTF-8 is skipped and reading goes on with the next; skipping the last one leaves
// an empty last line, as a line end at the very end does.
std::vector<std::wstring> readableLines(const std::vector<std::wstring>& lines) {
    std::vector<std::wstring> readable;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (UTF8File::utf8Size(lines[i]) <= UTF8File::kMaxLineBytes) {
            readable.push_back(lines[i]);
        } else if (i + 1 == lines.size()) {
            readable.emplace_back();
        }
    }
    return readable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkConversions(data, size);

    const std::filesystem::path path = fuzzsupport::writeScratchFile("text.txt", data, size);
    const std::vector<std::wstring> lines = readLines(path, size + 2);

    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size()) {
            text += L'\n';
        }
    }
    const std::filesystem::path copy = fuzzsupport::scratchDir() / "copy.txt";
    {
        UTF8File file(copy.wstring());
        file.write(text, true);
        FUZZ_CHECK(!file.hasFailed());
    }
    const std::string written = fuzzsupport::readFile(copy);
    FUZZ_CHECK(readLines(copy, written.size() + 2) == readableLines(lines));
    return 0;
}
