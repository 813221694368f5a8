#pragma once

// Reads a PNG file back for the tests, independently of the writer: the pixels through
// SDL_image, the text chunks by walking the file's chunks.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;            // top row first, 3 bytes per pixel
    std::map<std::string, std::string> texts;  // tEXt keyword → text
};

inline std::uint32_t bigEndian32(const std::string& bytes, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Width 0 when the file is missing or is no PNG.
inline DecodedPng decodePng(const std::filesystem::path& file) {
    DecodedPng decoded;
    const std::string bytes = readBytes(file);
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return decoded;
    }
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) {
            break;
        }
        if (type == "tEXt") {
            const std::string data = bytes.substr(at + 8, length);
            const size_t zero = data.find('\0');
            if (zero != std::string::npos) {
                decoded.texts[data.substr(0, zero)] = data.substr(zero + 1);
            }
        }
        at += 12 + length;
    }

    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) {
        return decoded;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) {
        return decoded;
    }
    decoded.width = rgb->w;
    decoded.height = rgb->h;
    const auto* pixels = static_cast<const unsigned char*>(rgb->pixels);
    for (int y = 0; y < rgb->h; ++y) {
        decoded.rgb.insert(decoded.rgb.end(), pixels + y * rgb->pitch, pixels + y * rgb->pitch + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return decoded;
}

// Rows of a bottom-up RGB picture (Drawer::readPixels) in top-down order.
inline std::vector<unsigned char> flipRows(const std::vector<unsigned char>& rgb, int width, int height) {
    std::vector<unsigned char> flipped;
    flipped.reserve(rgb.size());
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = height - 1; y >= 0; --y) {
        flipped.insert(flipped.end(), rgb.begin() + static_cast<long>(y * stride),
                       rgb.begin() + static_cast<long>((y + 1) * stride));
    }
    return flipped;
}

}  // namespace testsupport
