// Decodes images with SDL_image into packed, premultiplied RGBA. For PNG, JPEG, BMP and GIF the
// header is read first (ImageHeader) and decoding is refused, with a log line, for PNG data
// whose chunks run past its end (SDL_image's PNG reader ignores short reads, and libpng then
// loops on stale bytes for good) and for a declared side of 0 or above 16384 (the decoders
// allocate the declared size up front: 3 × 654311426 pixels in a 162-byte BMP asked for
// 7.4 GB; a GIF declares a size for every frame besides its screen's, and a 123-byte one whose
// frame declared 50372 × 50372 asked for 2.5 GB). A GIF is a palette image, which the loader
// refuses like every image of fewer than 24 bits; it is refused without decoding, as SDL_image's
// GIF decoder writes past its LZW stack on crafted data (151 bytes found by fuzzing). Tests:
// SDL2_0ImageLoaderTest.
//
// Faults that remain inside the libraries: other formats SDL_image reads (TGA, TIFF, WebP, ...)
// reach it unchecked; an image within the limits still costs its full size to decode (16384 ×
// 16384 is 1 GiB, and the copy here as much again); corrupt compressed data inside sound PNG
// chunks or a JPEG's scans is left to libpng's and libjpeg's own checks, and a progressive JPEG
// with very many scans can take long to decode.
#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

#include "engine/SDL2.0Backend/ImageHeader.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/NativeFile.h"
#include "engine/helper/UTF8File.h"

namespace {

// Largest texture side the renderers count on; larger images load but are warned about.
constexpr uint32_t kLargestTextureSide = 1024;
constexpr uint32_t kLargestDecodedSide = ImageHeader::kLargestSide;

const wchar_t* const kNotTrueColour =
    L"SDL2.0ImageLoader: Could not load image. Image neither 32- or 24-bits.";

// a = A / 255 in single precision; each colour byte becomes trunc((value / 255) * a * 255).
inline unsigned char premultiplied(unsigned char value, float alpha) {
    return static_cast<unsigned char>((value / 255.0) * alpha * 255);
}

// Brings a 3- or 4-byte surface into R, G, B(, A) byte order (SDL_PIXELFORMAT_RGB24 /
// SDL_PIXELFORMAT_RGBA32), whatever channel order the decoder produced. Takes ownership of
// `surface`; returns null (with the surface freed) when SDL cannot convert it. Other depths
// are returned untouched for the caller to reject.
SDL_Surface* toByteOrderRGB(SDL_Surface* surface) {
    const int bytesPerPixel = surface->format->BytesPerPixel;
    Uint32 wanted;
    if (bytesPerPixel == 4) {
        wanted = SDL_PIXELFORMAT_RGBA32;
    } else if (bytesPerPixel == 3) {
        wanted = SDL_PIXELFORMAT_RGB24;
    } else {
        return surface;
    }
    if (surface->format->format == wanted) {
        return surface;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, wanted, 0);
    if (converted == nullptr) {
        LOG(L"SDL2.0ImageLoader: Could not convert image to RGB byte order: " << SDL_GetError());
    }
    SDL_FreeSurface(surface);
    return converted;
}

// Copies a locked 3- or 4-byte surface row by row (honouring its pitch) into packed RGBA.
// `opaque`: a 4-byte surface's fourth byte is no alpha of the source's (see decode), so its
// colour is taken as it is and A set to 255, as for 3 bytes.
LoadedImage copyPixels(const SDL_Surface* surface, bool opaque) {
    LoadedImage image;
    const uint32_t width = static_cast<uint32_t>(surface->w);
    const uint32_t height = static_cast<uint32_t>(surface->h);
    const int bytesPerPixel = surface->format->BytesPerPixel;
    image.pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(width) * height * 4);
    image.width = width;
    image.height = height;

    const auto* source = static_cast<const unsigned char*>(surface->pixels);
    unsigned char* target = image.pixels.get();
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = source + static_cast<size_t>(y) * surface->pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* pixel = row + static_cast<size_t>(x) * bytesPerPixel;
            if (bytesPerPixel == 4 && !opaque) {
                const float alpha = pixel[3] / 255.0f;
                target[0] = premultiplied(pixel[0], alpha);
                target[1] = premultiplied(pixel[1], alpha);
                target[2] = premultiplied(pixel[2], alpha);
                target[3] = pixel[3];
            } else {
                target[0] = pixel[0];
                target[1] = pixel[1];
                target[2] = pixel[2];
                target[3] = 255;
            }
            target += 4;
        }
    }
    return image;
}

// Turns a decoded surface (owned, may be null) into the result; logs as the callers' messages
// say. `loadedMessage` and `failedMessage` name the source (file or memory). `opaque`: the source
// is 24-bit whatever the surface's depth (see decode).
LoadedImage convertSurface(SDL_Surface* surface, bool opaque, const wchar_t* loadedMessage,
                           const wchar_t* failedMessage) {
    if (surface == nullptr) {
        LOG(failedMessage);
        return {};
    }
    surface = toByteOrderRGB(surface);
    if (surface == nullptr) {
        LOG(failedMessage);
        return {};
    }

    SDL_LockSurface(surface);
    const int bytesPerPixel = surface->format->BytesPerPixel;
    if (bytesPerPixel != 4 && bytesPerPixel != 3) {
        LOG(kNotTrueColour);
        LOG(failedMessage);
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
        return {};
    }
    opaque = opaque || bytesPerPixel == 3;
    if (opaque) {
        LOG(L"SDL2.0ImageLoader: Image 24bit.  Assuming 24bit RGB format.");
    }
    LoadedImage image = copyPixels(surface, opaque);
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    LOG(loadedMessage);
    return image;
}

// Decodes a stream (owned, closed here; may be null) after its header has been read: data whose
// PNG chunks run past its end, or that declares a side of 0 or above kLargestDecodedSide, never
// reaches SDL_image (one log line says why). `type` is SDL_image's format hint (a file's
// extension, as IMG_Load gives it), or null. `opaque` is set when the source is 24-bit even
// though the decoder may hand over 4 bytes a pixel.
//
// SDL_image's PNG reader is libpng in one build and stb_image in another (Windows), and they
// differ in what they make of a PNG's colour type; the header's colour type decides instead, so
// every build loads or refuses a PNG alike. Grey and palette PNGs are 8-bit images, which libpng
// hands over as such and stb_image expands to RGB or RGBA (also with a tRNS chunk's alpha):
// refused before decoding, like a GIF. An RGB PNG with a tRNS chunk (one transparent colour) is
// 24-bit with a colour key from libpng and RGBA from stb_image: loaded as 24-bit either way.
// The same goes for JPEG (libjpeg or stb_image).
SDL_Surface* decode(SDL_RWops* stream, const char* type, bool& opaque) {
    opaque = false;
    if (stream == nullptr) {
        return nullptr;
    }
    const ImageHeader header = ImageHeader::read(stream);
    if (!header.problem.empty()) {
        LOG(L"SDL2.0ImageLoader: " << header.problem << L"; not decoded.");
        SDL_RWclose(stream);
        return nullptr;
    }
    if (header.format != ImageHeader::Format::Unknown &&
        (header.width == 0 || header.height == 0 || header.width > kLargestDecodedSide ||
         header.height > kLargestDecodedSide)) {
        LOG(L"SDL2.0ImageLoader: Image declares " << header.width << L"x" << header.height
                                                  << L" pixels, outside 1 to " << kLargestDecodedSide
                                                  << L" on a side; not decoded.");
        SDL_RWclose(stream);
        return nullptr;
    }
    if (header.format == ImageHeader::Format::Gif) {
        // SDL_image decodes a GIF into a palette surface, which is refused below in any case,
        // and its LZW decoder writes past its stack on crafted data; a GIF is not decoded.
        LOG(kNotTrueColour);
        SDL_RWclose(stream);
        return nullptr;
    }
    constexpr int kPngGrey = 0;
    constexpr int kPngRgb = 2;
    constexpr int kPngPalette = 3;
    if (header.pngColourType == kPngGrey || header.pngColourType == kPngPalette) {
        LOG(kNotTrueColour);
        SDL_RWclose(stream);
        return nullptr;
    }
    opaque = header.pngColourType == kPngRgb;
    // SDL_image closes the stream (freesrc = 1), also when decoding fails.
    SDL_Surface* surface = IMG_LoadTyped_RW(stream, 1, type);
    if (surface != nullptr && header.format == ImageHeader::Format::Jpeg &&
        surface->format->BytesPerPixel == 1) {
        // A grey JPEG: libjpeg hands it over as RGB, stb_image as 8-bit grey levels; RGB on every
        // build.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(surface);
        surface = rgb;
    }
    return surface;
}

// An SDL stream over a file opened by its wide name, like every file the program opens. The
// stream owns the file and closes it with itself; null when the file cannot be opened.
SDL_RWops* openFileStream(const std::wstring& path) {
    std::FILE* file = NativeFile::open(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    SDL_RWops* stream = SDL_AllocRW();
    if (stream == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = file;
    stream->size = [](SDL_RWops* context) -> Sint64 {
        auto* f = static_cast<std::FILE*>(context->hidden.unknown.data1);
        const std::int64_t here = NativeFile::tell(f);
        if (here < 0 || !NativeFile::seek(f, 0, SEEK_END)) {
            return -1;
        }
        const std::int64_t size = NativeFile::tell(f);
        return NativeFile::seek(f, here, SEEK_SET) ? size : -1;
    };
    stream->seek = [](SDL_RWops* context, Sint64 offset, int whence) -> Sint64 {
        auto* f = static_cast<std::FILE*>(context->hidden.unknown.data1);
        // SDL's RW_SEEK_* are the C library's SEEK_* values.
        if (!NativeFile::seek(f, offset, whence)) {
            return SDL_SetError("Could not seek in the image file");
        }
        return NativeFile::tell(f);
    };
    stream->read = [](SDL_RWops* context, void* buffer, size_t size, size_t count) -> size_t {
        auto* f = static_cast<std::FILE*>(context->hidden.unknown.data1);
        const size_t got = std::fread(buffer, size, count, f);
        if (got == 0 && std::ferror(f) != 0) {
            SDL_SetError("Could not read the image file");
        }
        return got;
    };
    stream->write = [](SDL_RWops* /*context*/, const void* /*buffer*/, size_t /*size*/,
                       size_t /*count*/) -> size_t {
        SDL_SetError("The image file is open for reading");
        return 0;
    };
    stream->close = [](SDL_RWops* context) -> int {
        const int result = std::fclose(static_cast<std::FILE*>(context->hidden.unknown.data1));
        SDL_FreeRW(context);
        return result == 0 ? 0 : SDL_SetError("Could not close the image file");
    };
    return stream;
}

bool isLargerThanTextures(const LoadedImage& image) {
    return image.width > kLargestTextureSide || image.height > kLargestTextureSide;
}

}  // namespace

LoadedImage SDL2_0ImageLoader::loadFromFile(const std::wstring& path) {
    SDL_RWops* stream = openFileStream(path);
    LOG(L"SDL2.0ImageLoader: Loading image from file: " << path);

    // The extension is SDL_image's hint for formats without a signature (TGA), as IMG_Load uses
    // it; SDL_image compares it ignoring case.
    const std::wstring wideName = FilePath(path).getFileName();
    const size_t dot = wideName.rfind(L'.');
    std::string extension;
    if (dot != std::wstring::npos && dot + 1 < wideName.size()) {
        UTF8File::wstringToChar(wideName.substr(dot + 1), extension);
    }
    bool opaque = false;
    SDL_Surface* surface = decode(stream, extension.c_str(), opaque);
    LoadedImage image = convertSurface(surface, opaque, L"SDL2.0ImageLoader: Image loaded from file.",
                                       L"SDL2.0ImageLoader: Could not load image from file.");
    if (isLargerThanTextures(image)) {
        LOG(L"SDL2.0ImageLoader: Warning: image (" << path << L") dimensions greater than 1024 ("
                                                   << image.width << L"x" << image.height << L")");
    }
    return image;
}

LoadedImage SDL2_0ImageLoader::loadFromMemory(const unsigned char* data, int size) {
    SDL_RWops* stream = (data != nullptr && size > 0) ? SDL_RWFromConstMem(data, size) : nullptr;
    LOG(L"SDL2.0ImageLoader: Loading image from memory.");

    bool opaque = false;
    SDL_Surface* surface = decode(stream, nullptr, opaque);
    LoadedImage image = convertSurface(surface, opaque, L"SDL2.0ImageLoader: Image loaded from memory.",
                                       L"SDL2.0ImageLoader: Could not load image from memory.");
    if (isLargerThanTextures(image)) {
        LOG(L"SDL2.0ImageLoader: Warning: image dimensions greater than 1024 (" << image.width << L"x"
                                                                                << image.height << L")");
    }
    return image;
}
