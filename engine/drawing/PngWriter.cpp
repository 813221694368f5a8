/*
 * Writes an RGB picture with optional text chunks as a PNG file. PngWriter::write checks the
 * input, builds tables that point into the caller's pixels and strings, and lets encode run libpng
 * on a temporary ".part" file, which takes the final name only after encoding and closing have
 * both succeeded. Failures inside libpng travel by longjmp back into encode, with the message left
 * in a string owned by write.
 */
#include "engine/drawing/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/helper/NativeFile.h"
#include "engine/helper/UTF8File.h"

namespace {

// libpng's message for the failure; its error pointer is the caller's string.
void onPngError(png_structp png, png_const_charp message) {
    if (auto* error = static_cast<std::string*>(png_get_error_ptr(png))) {
        *error = message;
    }
    // libpng requires that an error handler does not return, so control jumps to the setjmp in
    // encode, which frees both structs.
    png_longjmp(png, 1);
}

// Passing a handler that does nothing keeps libpng from printing warnings to stderr, as its
// default one does.
void onPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

std::wstring widen(const std::string& text) {
    std::wstring wide;
    UTF8File::charToWstring(text, wide);
    return wide;
}

// Everything between setjmp and the end lives in C objects made before it: a libpng error
// jumps back past no destructor.
bool encode(std::FILE* file, png_bytep* rows, int width, int height, png_text* texts, int textCount,
            std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0) {
        png_set_text(png, info, texts, textCount);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool PngWriter::write(const std::wstring& path, const std::vector<unsigned char>& rgb, int width, int height,
                      bool bottomUp, const std::vector<TextChunk>& texts, std::wstring* why) {
    auto failed = [why](const std::wstring& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    // Widening to size_t before multiplying avoids int overflow. A 2 x 2 picture needs exactly 12
    // bytes, with no padding between rows.
    if (width < 1 || height < 1 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        return failed(std::to_wstring(rgb.size()) + L" bytes are no " + std::to_wstring(width) + L"x" +
                      std::to_wstring(height) + L" RGB picture");
    }
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].first.empty() || texts[i].first.size() > 79) {
            return failed(L"a text keyword must have 1 to 79 bytes");
        }
        // The chunk borrows the strings in `texts`, which must stay unchanged until encode
        // returns.
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(texts[i].first.c_str());
        chunks[i].text = const_cast<char*>(texts[i].second.c_str());
        chunks[i].text_length = texts[i].second.size();
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        // Only the row pointers are reordered; no pixels are copied. With height 3 and bottomUp,
        // output rows 0, 1, 2 come from source rows 2, 1, 0.
        const int source = bottomUp ? height - 1 - y : y;
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgb.data() + static_cast<size_t>(source) * stride);
    }

    const std::wstring partial = path + L".part";
    std::FILE* file = NativeFile::open(partial, "wb");
    if (file == nullptr) {
        return failed(L"cannot open " + path + L".part: " + widen(std::strerror(errno)));
    }
    // Stays as the reason when encode fails before libpng reports a message, such as when a struct
    // cannot be created.
    std::string error = "libpng could not encode it";
    bool written =
        encode(file, rows.data(), width, height, chunks.data(), static_cast<int>(chunks.size()), &error);
    // fclose comes first in the condition so that it runs even after a failed encode. It also
    // flushes buffered data, so a full disk may show up only here; testing `written` keeps an
    // earlier libpng message from being overwritten.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written && !NativeFile::replace(partial, path)) {
        written = false;
        error = std::strerror(errno);
    }
    if (!written) {
        // The reason is already held in `error`, so a change of errno during the removal cannot
        // alter it.
        NativeFile::remove(partial);
        return failed(widen(error));
    }
    return true;
}
