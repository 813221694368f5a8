// The icon file writer, read back by a small reader of its own here (header, directory, 32-bit
// bitmaps with their masks, PNG entries), and the committed Windows icon checked against the
// committed desktop icons it is drawn with.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/IconFile.h"

namespace {

using iconfile::encodeIco;
using iconfile::IconImage;
using Bytes = std::vector<unsigned char>;

std::uint32_t little16(const Bytes& bytes, size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at)) | static_cast<std::uint32_t>(bytes.at(at + 1)) << 8;
}

std::uint32_t little32(const Bytes& bytes, size_t at) {
    return little16(bytes, at) | little16(bytes, at + 2) << 16;
}

struct IcoEntry {
    int width = 0;
    int height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    Bytes data;
};

// The entries of an icon file; fails the test when the header or directory is wrong or an
// entry lies outside the file or over another.
std::vector<IcoEntry> readIco(const Bytes& ico) {
    std::vector<IcoEntry> entries;
    EXPECT_GE(ico.size(), 6u);
    if (ico.size() < 6) {
        return entries;
    }
    EXPECT_EQ(little16(ico, 0), 0u);
    EXPECT_EQ(little16(ico, 2), 1u) << "type 1 is an icon";
    const std::uint32_t count = little16(ico, 4);
    EXPECT_GE(ico.size(), 6 + 16 * count);
    if (ico.size() < 6 + 16 * count) {
        return entries;
    }
    size_t expectedOffset = 6 + 16 * count;  // the images follow the directory, in its order
    for (std::uint32_t i = 0; i < count; ++i) {
        const size_t at = 6 + 16 * i;
        IcoEntry entry;
        entry.width = ico[at] == 0 ? 256 : ico[at];
        entry.height = ico[at + 1] == 0 ? 256 : ico[at + 1];
        EXPECT_EQ(ico[at + 2], 0) << "no palette";
        EXPECT_EQ(ico[at + 3], 0) << "reserved";
        entry.planes = little16(ico, at + 4);
        entry.bitsPerPixel = little16(ico, at + 6);
        const std::uint32_t length = little32(ico, at + 8);
        const std::uint32_t offset = little32(ico, at + 12);
        EXPECT_EQ(offset, expectedOffset) << "entry " << i;
        EXPECT_LE(static_cast<size_t>(offset) + length, ico.size()) << "entry " << i;
        if (static_cast<size_t>(offset) + length > ico.size()) {
            return {};
        }
        entry.data.assign(ico.begin() + offset, ico.begin() + offset + length);
        expectedOffset = offset + length;
        entries.push_back(entry);
    }
    EXPECT_EQ(expectedOffset, ico.size()) << "nothing after the last image";
    return entries;
}

bool isPng(const Bytes& data) {
    return data.size() >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

// The RGBA pixels of a bitmap entry, top row first, after checking its header and that its mask
// marks exactly the fully transparent pixels.
Bytes bitmapPixels(const IcoEntry& entry) {
    const Bytes& data = entry.data;
    const auto size = static_cast<std::uint32_t>(entry.width);
    const std::uint32_t maskStride = (size + 31) / 32 * 4;
    EXPECT_EQ(data.size(), 40 + size * size * 4 + maskStride * size);
    if (data.size() != 40 + size * size * 4 + maskStride * size) {
        return {};
    }
    EXPECT_EQ(little32(data, 0), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(little32(data, 4), size);
    EXPECT_EQ(little32(data, 8), size * 2) << "picture and mask";
    EXPECT_EQ(little16(data, 12), 1u);
    EXPECT_EQ(little16(data, 14), 32u);
    EXPECT_EQ(little32(data, 16), 0u) << "uncompressed";
    Bytes rgba(size * size * 4);
    for (std::uint32_t y = 0; y < size; ++y) {
        const size_t row = 40 + static_cast<size_t>(size - 1 - y) * size * 4;  // bottom-up
        const size_t maskRow = 40 + static_cast<size_t>(size) * size * 4 + (size - 1 - y) * maskStride;
        for (std::uint32_t x = 0; x < size; ++x) {
            unsigned char* pixel = &rgba[(y * size + x) * 4];
            pixel[0] = data[row + x * 4 + 2];
            pixel[1] = data[row + x * 4 + 1];
            pixel[2] = data[row + x * 4 + 0];
            pixel[3] = data[row + x * 4 + 3];
            const bool masked = (data[maskRow + x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(masked, pixel[3] == 0) << "mask at " << x << "," << y;
        }
        for (std::uint32_t x = size; x < maskStride * 8; ++x) {
            EXPECT_EQ((data[maskRow + x / 8] >> (7 - x % 8)) & 1, 0) << "padding at " << x << "," << y;
        }
    }
    return rgba;
}

// RGBA pixels of PNG bytes through SDL_image; empty when they do not decode.
Bytes decodePng(const Bytes& png, int& width, int& height) {
    SDL_RWops* source = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* loaded = IMG_Load_RW(source, 1);
    if (loaded == nullptr) {
        return {};
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) {
        return {};
    }
    width = converted->w;
    height = converted->h;
    Bytes rgba;
    for (int y = 0; y < converted->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(converted->pixels) + y * converted->pitch;
        rgba.insert(rgba.end(), row, row + converted->w * 4);
    }
    SDL_FreeSurface(converted);
    return rgba;
}

// A file of the repository; empty when it cannot be read.
Bytes readFile(const std::string& relative) {
    std::ifstream in(std::string(LUNNET_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A size × size picture in which every pixel differs from its neighbours in every channel, with
// fully transparent, half transparent and opaque pixels.
Bytes patternPixels(int size) {
    Bytes rgba;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int alphas[] = {0, 128, 255, 255, 0, 1};
            rgba.insert(rgba.end(), {static_cast<unsigned char>(x * 7 + y), static_cast<unsigned char>(y * 13 + x),
                                     static_cast<unsigned char>(x ^ y), static_cast<unsigned char>(alphas[(x + 2 * y) % 6])});
        }
    }
    return rgba;
}

TEST(EncodeIco, BitmapEntriesKeepEveryPixelAndMaskTheClearOnes) {
    // 1 and 33 pixels need mask rows padded; 255 is the largest size a directory byte states.
    for (const int size : {1, 7, 16, 32, 33, 255}) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::string error;
        const Bytes ico = encodeIco({{size, patternPixels(size), {}}}, error);
        EXPECT_EQ(error, "");
        const std::vector<IcoEntry> entries = readIco(ico);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].width, size);
        EXPECT_EQ(entries[0].height, size);
        EXPECT_EQ(entries[0].planes, 1u);
        EXPECT_EQ(entries[0].bitsPerPixel, 32u);
        EXPECT_FALSE(isPng(entries[0].data));
        EXPECT_EQ(bitmapPixels(entries[0]), patternPixels(size));
    }
}

TEST(EncodeIco, PngEntriesAreStoredAsGivenBesideBitmaps) {
    const Bytes png = readFile("packaging/icons/lunnet-256.png");
    ASSERT_FALSE(png.empty());
    std::string error;
    const Bytes ico = encodeIco({{16, patternPixels(16), {}}, {256, {}, png}, {24, patternPixels(24), {}}}, error);
    EXPECT_EQ(error, "");
    const std::vector<IcoEntry> entries = readIco(ico);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].width, 16);
    EXPECT_EQ(bitmapPixels(entries[0]), patternPixels(16));
    EXPECT_EQ(entries[1].width, 256) << "0 in the directory";
    EXPECT_EQ(entries[1].height, 256);
    EXPECT_EQ(entries[1].bitsPerPixel, 32u);
    EXPECT_EQ(entries[1].data, png);
    EXPECT_EQ(entries[2].width, 24);
    EXPECT_EQ(bitmapPixels(entries[2]), patternPixels(24));
}

TEST(EncodeIco, RefusesWhatNoIconFileCanHold) {
    const Bytes png48 = readFile("packaging/icons/lunnet-48.png");
    ASSERT_FALSE(png48.empty());
    Bytes truncatedPng(png48.begin(), png48.begin() + 20);
    Bytes notPng = png48;
    notPng[1] = 'X';
    struct Case {
        const char* what;
        std::vector<IconImage> images;
        const char* errorPart;
    };
    const Case cases[] = {
        {"no images", {}, "1 to 65535 images, not 0"},
        {"size 0", {{0, {}, {}}}, "image 1 (0 px)"},
        {"size 257", {{16, patternPixels(16), {}}, {257, Bytes(257 * 257 * 4), {}}}, "image 2 (257 px)"},
        {"negative size", {{-4, {}, {}}}, "1 to 256 pixels"},
        {"pixels short by a byte", {{16, Bytes(16 * 16 * 4 - 1), {}}}, "1023 bytes of pixels instead of 1024"},
        {"pixels for another size", {{16, patternPixels(17), {}}}, "instead of 1024"},
        {"PNG of another size", {{64, {}, png48}}, "its PNG is 48 × 48 pixels"},
        {"PNG cut short", {{48, {}, truncatedPng}}, "no PNG file"},
        {"no PNG signature", {{48, {}, notPng}}, "no PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_TRUE(encodeIco(c.images, error).empty());
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    // An error from an earlier call does not stay.
    std::string error = "left over";
    EXPECT_FALSE(encodeIco({{48, {}, png48}}, error).empty());
    EXPECT_EQ(error, "");
}

// The committed Windows icon holds the sizes Windows asks for, its large entries are the desktop
// icons' pictures, and the small ones are the same art drawn small (not a stray picture).
TEST(EncodeIco, CommittedWindowsIconMatchesTheDesktopIcons) {
    const std::vector<IcoEntry> entries = readIco(readFile("packaging/windows/lunnet.ico"));
    ASSERT_EQ(entries.size(), 7u);
    std::set<int> sizes;
    for (const IcoEntry& entry : entries) {
        sizes.insert(entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitsPerPixel, 32u);
        EXPECT_EQ(isPng(entry.data), entry.width == 256) << entry.width;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    for (const IcoEntry& entry : entries) {
        SCOPED_TRACE("size " + std::to_string(entry.width));
        if (entry.width == 256) {
            EXPECT_EQ(entry.data, readFile("packaging/icons/lunnet-256.png"));
            continue;
        }
        const Bytes pixels = bitmapPixels(entry);
        ASSERT_FALSE(pixels.empty());
        if (entry.width >= 48) {
            int width = 0;
            int height = 0;
            const Bytes desktop =
                decodePng(readFile("packaging/icons/lunnet-" + std::to_string(entry.width) + ".png"), width, height);
            ASSERT_EQ(width, entry.width);
            EXPECT_EQ(pixels, desktop);
            continue;
        }
        // Small: the corners of the rounded tile clear, the middle the opaque white disc.
        const size_t size = static_cast<size_t>(entry.width);
        EXPECT_EQ(pixels[3], 0) << "top-left corner";
        EXPECT_EQ(pixels[(size * size - 1) * 4 + 3], 0) << "bottom-right corner";
        const size_t middle = (size / 2 * size + size / 2) * 4;  // the disc sits at 124/256
        EXPECT_EQ(pixels[middle + 3], 255);
        EXPECT_GE(pixels[middle], 240);
        EXPECT_GE(pixels[middle + 1], 240);
        EXPECT_GE(pixels[middle + 2], 240);
    }
}

}  // namespace
