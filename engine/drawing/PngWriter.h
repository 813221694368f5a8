#pragma once

#include <string>
#include <utility>
#include <vector>

// Writes 8-bit RGB pixels as a PNG file (libpng), with text chunks (tEXt) of keyword and
// Latin-1 text. The file is written under a temporary name beside the target and renamed when
// complete, so a file under the target name is always whole. Any thread: it shares nothing and
// does not log (the log is the main thread's); failures come back as text.
class PngWriter {
public:
    using TextChunk = std::pair<std::string, std::string>;  // keyword (1 to 79 bytes), text

    // `rgb`: width × height pixels of 3 bytes, rows tightly packed; `bottomUp` when the first
    // row is the picture's bottom one (as Drawer::readPixels gives them). False, with the
    // reason in `why` when given, when the pixels do not fit the size, a keyword is unusable or
    // the file cannot be written; no file is left behind then.
    static bool write(const std::wstring& path, const std::vector<unsigned char>& rgb, int width, int height,
                      bool bottomUp, const std::vector<TextChunk>& texts, std::wstring* why = nullptr);
};
