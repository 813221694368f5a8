#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Decoded pixels: width × height × 4 bytes, R G B A, rows from the top; colour premultiplied
// by alpha for sources with an alpha channel. Empty (null, 0 × 0) when decoding failed.
struct LoadedImage {
    std::unique_ptr<unsigned char[]> pixels;
    uint32_t width = 0;
    uint32_t height = 0;

    // Hands the pixels over as a new[] array, for the renderer's loadSingleImage and
    // loadTextureAtlas, which free it.
    unsigned char* release() { return pixels.release(); }
};

// Decodes images with SDL_image. PNG, JPEG, BMP and GIF headers are read first: a damaged PNG
// chunk structure or GIF block structure, a header cut short and a declared side (a GIF's
// frames' included) of 0 or above 16384 are refused with a log line. Palette images (GIF always,
// never decoded) are refused as well, and so are grey and palette PNGs, told by their headers;
// an RGB PNG loads as 24-bit, also with a transparent colour. Other formats go to SDL_image
// unchecked. Main thread only; SDL_image should be initialised (IMG_Init) for PNG and JPEG.
class SDL2_0ImageLoader {
public:
    LoadedImage loadFromFile(const std::wstring& path);
    LoadedImage loadFromMemory(const unsigned char* data, int size);
};
