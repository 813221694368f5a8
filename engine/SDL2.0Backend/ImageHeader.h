#pragma once

#include <cstdint>
#include <string>

struct SDL_RWops;

// What an encoded image says about itself, read before any decoder sees it: the format (PNG,
// JPEG, BMP or GIF, told by their signatures), the declared width and height, for PNG whether
// every chunk up to IEND lies inside the data, and for GIF whether every block does and every
// frame fits (a frame that does not is the size given). Other formats are Unknown, with no
// size. Lets the image loader refuse what would make the decoding libraries allocate without
// bound or read past the end of the data.
struct ImageHeader {
    enum class Format { Unknown, Png, Jpeg, Bmp, Gif };

    // Largest side decoded at all: beyond what OpenGL implementations offer for a texture, so a
    // header declaring more is damaged or hostile (the decoders allocate the whole image up
    // front).
    static constexpr uint32_t kLargestSide = 16384;

    Format format = Format::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
    // A PNG's colour type from IHDR (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA); -1 for
    // other formats. Tells what the source holds whatever the decoder turns it into.
    int pngColourType = -1;
    // Why the data cannot be decoded safely ("Damaged PNG (...)"); empty when the header is sound.
    std::wstring problem;

    // Reads the header from the stream's start (seeking as it needs) and leaves the stream
    // at its start again. The stream must know its size (memory and regular files do).
    static ImageHeader read(SDL_RWops* stream);
};
