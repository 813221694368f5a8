#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/helper/FilePath.h"

namespace {

using Pixel = std::array<unsigned char, 4>;

// How a test image is encoded and how it reaches the loader.
enum class Encoding { Png, Bmp };
enum class Source { File, Memory };

struct Route {
    Encoding encoding;
    Source source;
};

std::string describe(const Route& route) {
    return std::string(route.encoding == Encoding::Png ? "Png" : "Bmp") +
           (route.source == Source::File ? "File" : "Memory");
}

std::string routeName(const testing::TestParamInfo<Route>& info) {
    return describe(info.param);
}

void PrintTo(const Route& route, std::ostream* out) {
    *out << describe(route);
}

// Owns a surface made by the test.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A width × height surface of the given byte-order format (RGBA32 or RGB24) filled row by row
// from `pixels` (the alpha byte is ignored for RGB24).
SurfacePtr makeSurface(Uint32 format, int width, int height, const std::vector<Pixel>& pixels) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, format));
    if (!surface) {
        return surface;
    }
    const int bytesPerPixel = surface->format->BytesPerPixel;
    auto* bytes = static_cast<unsigned char*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel& pixel = pixels[static_cast<size_t>(y * width + x)];
            std::memcpy(bytes + y * surface->pitch + x * bytesPerPixel, pixel.data(), bytesPerPixel);
        }
    }
    return surface;
}

// Little- and big-endian fields and PNG chunks, for images built byte by byte.
std::string le(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string be(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string pngChunk(const std::string& type, const std::string& data) {
    return be(static_cast<uint32_t>(data.size()), 4) + type + data + be(crc32(type + data), 4);
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string pngHeader(uint32_t width, uint32_t height) {
    // 8-bit RGBA, deflate, no filter method, no interlace.
    return kPngSignature + pngChunk("IHDR", be(width, 4) + be(height, 4) + std::string("\x08\x06\0\0\0", 5));
}

// zlib data holding `raw` in stored (uncompressed) deflate blocks.
std::string storedZlib(const std::string& raw) {
    std::string out("\x78\x01", 2);
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        out += static_cast<char>(at + length == raw.size() ? 1 : 0);
        out += le(static_cast<uint32_t>(length), 2) + le(static_cast<uint32_t>(~length & 0xFFFF), 2);
        out += raw.substr(at, length);
        at += length;
    } while (at < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return out + be((b << 16) | a, 4);
}

// An 8-bit PNG of the colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA) whose
// pixel bytes are `pixels` (rows of equal length, without filter bytes), with `chunks` (PLTE,
// tRNS) before its data.
std::string png(uint32_t width, uint32_t height, int colourType, const std::string& pixels,
                const std::string& chunks = "") {
    const size_t rowBytes = height == 0 ? 0 : pixels.size() / height;
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        raw += pixels.substr(y * rowBytes, rowBytes);
    }
    const std::string type = {'\x08', static_cast<char>(colourType), '\0', '\0', '\0'};
    return kPngSignature + pngChunk("IHDR", be(width, 4) + be(height, 4) + type) + chunks +
           pngChunk("IDAT", storedZlib(raw)) + pngChunk("IEND", "");
}

// The surface (RGBA32, RGB24, or INDEX8 with its palette) as a PNG of the same kind. Written here
// rather than by SDL_image, whose writer differs between builds: the Windows build's stores
// every image as RGBA.
std::string pngOf(const SDL_Surface& surface) {
    int colourType = 6;
    std::string chunks;
    if (surface.format->format == SDL_PIXELFORMAT_RGB24) {
        colourType = 2;
    } else if (surface.format->format == SDL_PIXELFORMAT_INDEX8) {
        colourType = 3;
        std::string entries;
        for (int i = 0; i < surface.format->palette->ncolors; ++i) {
            const SDL_Color& colour = surface.format->palette->colors[i];
            entries +=
                {static_cast<char>(colour.r), static_cast<char>(colour.g), static_cast<char>(colour.b)};
        }
        chunks = pngChunk("PLTE", entries);
    } else {
        EXPECT_EQ(surface.format->format, SDL_PIXELFORMAT_RGBA32) << "no PNG kind for this surface";
    }
    std::string pixels;
    const auto rowBytes = static_cast<size_t>(surface.w) * surface.format->BytesPerPixel;
    for (int y = 0; y < surface.h; ++y) {
        pixels.append(
            static_cast<const char*>(surface.pixels) + static_cast<std::ptrdiff_t>(y) * surface.pitch,
            rowBytes);
    }
    return png(static_cast<uint32_t>(surface.w), static_cast<uint32_t>(surface.h), colourType, pixels,
               chunks);
}

class SDL2_0ImageLoaderTest : public testing::Test {
protected:
    void SetUp() override { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    void TearDown() override { IMG_Quit(); }

    // Writes the surface in the encoding (the BMP writer stores B, G, R(, A) order, so the
    // decoder hands back a BGR surface) and returns the file's path.
    std::filesystem::path save(SDL_Surface* surface, Encoding encoding, const std::string& stem) {
        const std::filesystem::path path = dir / (stem + (encoding == Encoding::Png ? ".png" : ".bmp"));
        if (encoding == Encoding::Png) {
            testsupport::writeBytes(path, pngOf(*surface));
        } else {
            EXPECT_EQ(SDL_SaveBMP(surface, testsupport::utf8(path).c_str()), 0) << SDL_GetError();
        }
        return path;
    }

    LoadedImage load(const std::filesystem::path& path, Source source) {
        SDL2_0ImageLoader loader;
        if (source == Source::File) {
            return loader.loadFromFile(path.wstring());
        }
        bytes = testsupport::readBytes(path);
        return loader.loadFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
    }

    static Pixel pixelAt(const LoadedImage& image, uint32_t x, uint32_t y) {
        const unsigned char* p = image.pixels.get() + (static_cast<size_t>(y) * image.width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // The log lines of a successful load, in order, around `middle`.
    static std::vector<std::wstring> successLines(Source source, const std::filesystem::path& path,
                                                  const std::vector<std::wstring>& middle = {}) {
        std::vector<std::wstring> lines;
        lines.push_back(source == Source::File
                            ? L"SDL2.0ImageLoader: Loading image from file: " + path.wstring()
                            : L"SDL2.0ImageLoader: Loading image from memory.");
        lines.insert(lines.end(), middle.begin(), middle.end());
        lines.push_back(source == Source::File ? L"SDL2.0ImageLoader: Image loaded from file."
                                               : L"SDL2.0ImageLoader: Image loaded from memory.");
        return lines;
    }

    testsupport::TempDir dir;
    std::string bytes;
};

class SDL2_0ImageLoaderRouteTest : public SDL2_0ImageLoaderTest, public testing::WithParamInterface<Route> {};

// 32-bit sources: colour premultiplied by alpha, whatever the channel order in the file.
TEST_P(SDL2_0ImageLoaderRouteTest, PremultipliesThirtyTwoBitPixels) {
    struct Case {
        Pixel in;
        Pixel out;
    };
    const std::vector<Case> cases = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}},  // 128 / 255 × 200 = 100.39
        {{255, 255, 255, 0}, {0, 0, 0, 0}},        {{17, 201, 99, 0}, {0, 0, 0, 0}},
        {{12, 34, 56, 255}, {12, 34, 56, 255}},    {{255, 0, 128, 255}, {255, 0, 128, 255}},
        {{255, 255, 255, 64}, {64, 64, 64, 64}},
    };
    std::vector<Pixel> pixels;
    for (const Case& c : cases) {
        pixels.push_back(c.in);
    }
    // Three columns: rows are 12 bytes, so a reader that mixes up rows and columns shows.
    const SurfacePtr surface = makeSurface(SDL_PIXELFORMAT_RGBA32, 3, 2, pixels);
    ASSERT_TRUE(surface);
    const auto path = save(surface.get(), GetParam().encoding, "rgba");

    testsupport::LogCapture log;
    const LoadedImage image = load(path, GetParam().source);
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(pixelAt(image, i % 3, i / 3), cases[i].out) << "pixel " << i;
    }
    EXPECT_EQ(log.messages, successLines(GetParam().source, path));
}

// Every colour value survives unchanged at full alpha (no rounding loss in the premultiply).
TEST_P(SDL2_0ImageLoaderRouteTest, OpaquePixelsKeepEveryColourValue) {
    std::vector<Pixel> pixels;
    for (int v = 0; v < 256; ++v) {
        pixels.push_back({static_cast<unsigned char>(v), static_cast<unsigned char>(255 - v),
                          static_cast<unsigned char>(v / 2), 255});
    }
    const SurfacePtr surface = makeSurface(SDL_PIXELFORMAT_RGBA32, 256, 1, pixels);
    ASSERT_TRUE(surface);
    const LoadedImage image = load(save(surface.get(), GetParam().encoding, "opaque"), GetParam().source);
    ASSERT_EQ(image.width, 256u);
    for (uint32_t x = 0; x < 256; ++x) {
        EXPECT_EQ(pixelAt(image, x, 0), pixels[x]) << "x " << x;
    }
}

// 24-bit sources become opaque RGBA. Three pixels a row leave each source row padded from 9 to
// 12 bytes, so the rows only come out right when the surface's pitch is honoured.
TEST_P(SDL2_0ImageLoaderRouteTest, ExpandsTwentyFourBitPixelsAndHonoursRowPadding) {
    const std::vector<Pixel> pixels = {
        {10, 20, 30, 0},    {40, 50, 60, 0},    {70, 80, 90, 0},    {100, 110, 120, 0}, {130, 140, 150, 0},
        {160, 170, 180, 0}, {190, 200, 210, 0}, {220, 230, 240, 0}, {1, 2, 3, 0},
    };
    const SurfacePtr surface = makeSurface(SDL_PIXELFORMAT_RGB24, 3, 3, pixels);
    ASSERT_TRUE(surface);
    const auto path = save(surface.get(), GetParam().encoding, "rgb");

    // The case only tests the padding when the decoded surface really is padded: SDL's BMP
    // reader pads rows to 4 bytes on every build; libpng does too, stb_image (the Windows build's
    // PNG reader) packs them.
    {
        SurfacePtr decoded(IMG_Load(testsupport::utf8(path).c_str()));
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->format->BytesPerPixel, 3);
        ASSERT_GE(decoded->pitch, 9);
        if (GetParam().encoding == Encoding::Bmp) {
            ASSERT_GT(decoded->pitch, 9);
        }
    }

    testsupport::LogCapture log;
    const LoadedImage image = load(path, GetParam().source);
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 3u);
    for (uint32_t i = 0; i < 9; ++i) {
        const Pixel expected = {pixels[i][0], pixels[i][1], pixels[i][2], 255};
        EXPECT_EQ(pixelAt(image, i % 3, i / 3), expected) << "pixel " << i;
    }
    EXPECT_EQ(log.messages, successLines(GetParam().source, path,
                                         {L"SDL2.0ImageLoader: Image 24bit.  Assuming 24bit RGB format."}));
}

TEST_P(SDL2_0ImageLoaderRouteTest, RejectsPaletteImages) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 8, SDL_PIXELFORMAT_INDEX8));
    ASSERT_TRUE(surface);
    const SDL_Color colours[2] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    SDL_SetPaletteColors(surface->format->palette, colours, 0, 2);
    const auto path = save(surface.get(), GetParam().encoding, "palette");

    testsupport::LogCapture log;
    const LoadedImage image = load(path, GetParam().source);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    const bool fromFile = GetParam().source == Source::File;
    const std::vector<std::wstring> expected = {
        fromFile ? L"SDL2.0ImageLoader: Loading image from file: " + path.wstring()
                 : L"SDL2.0ImageLoader: Loading image from memory.",
        L"SDL2.0ImageLoader: Could not load image. Image neither 32- or 24-bits.",
        fromFile ? L"SDL2.0ImageLoader: Could not load image from file."
                 : L"SDL2.0ImageLoader: Could not load image from memory.",
    };
    EXPECT_EQ(log.messages, expected);
}

INSTANTIATE_TEST_SUITE_P(SDL2_0ImageLoader, SDL2_0ImageLoaderRouteTest,
                         testing::Values(Route{Encoding::Png, Source::File},
                                         Route{Encoding::Png, Source::Memory},
                                         Route{Encoding::Bmp, Source::File},
                                         Route{Encoding::Bmp, Source::Memory}),
                         routeName);

// A PNG's colour type decides what loads, whatever the decoder makes of it: SDL_image reads
// PNGs with libpng in one build and with stb_image in the Windows one, which expands grey and
// palette images to RGB(A) and turns a transparent colour into alpha.
TEST_F(SDL2_0ImageLoaderTest, PngColourTypeDecidesWhatLoadsOnEveryBuild) {
    const std::string palette = pngChunk("PLTE", std::string("\xFF\0\0\0\0\xFF", 6));
    const std::wstring refused = L"SDL2.0ImageLoader: Could not load image. Image neither 32- or 24-bits.";
    const std::wstring twentyFour = L"SDL2.0ImageLoader: Image 24bit.  Assuming 24bit RGB format.";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Pixel> pixels;  // empty: refused
        const std::wstring* line;
    } cases[] = {
        {"grey", png(2, 1, 0, "\x10\x80"), {}, &refused},
        {"grey with a transparent level",
         png(2, 1, 0, "\x10\x80", pngChunk("tRNS", be(0x10, 2))),
         {},
         &refused},
        {"palette", png(2, 1, 3, std::string("\0\x01", 2), palette), {}, &refused},
        // libpng alone would expand this one to RGBA.
        {"palette with translucent entries",
         png(2, 1, 3, std::string("\0\x01", 2), palette + pngChunk("tRNS", "\x80\xFF")),
         {},
         &refused},
        // libpng gives 24 bits and a colour key, stb_image RGBA with the key colour transparent.
        {"RGB with a transparent colour",
         png(2, 1, 2, "\x0A\x14\x1E\x28\x32\x3C", pngChunk("tRNS", be(10, 2) + be(20, 2) + be(30, 2))),
         {{10, 20, 30, 255}, {40, 50, 60, 255}},
         &twentyFour},
        {"grey and alpha",
         png(2, 1, 4, "\x64\x80\xC8\xFF"),
         {{50, 50, 50, 128}, {200, 200, 200, 255}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        const LoadedImage image = SDL2_0ImageLoader().loadFromMemory(
            reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        std::vector<std::wstring> expected = {L"SDL2.0ImageLoader: Loading image from memory."};
        if (c.line != nullptr) {
            expected.push_back(*c.line);
        }
        if (c.pixels.empty()) {
            EXPECT_EQ(image.pixels, nullptr);
            EXPECT_EQ(image.width, 0u);
            expected.emplace_back(L"SDL2.0ImageLoader: Could not load image from memory.");
        } else {
            ASSERT_NE(image.pixels, nullptr);
            ASSERT_EQ(image.width, 2u);
            ASSERT_EQ(image.height, 1u);
            EXPECT_EQ(pixelAt(image, 0, 0), c.pixels[0]);
            EXPECT_EQ(pixelAt(image, 1, 0), c.pixels[1]);
            expected.emplace_back(L"SDL2.0ImageLoader: Image loaded from memory.");
        }
        EXPECT_EQ(log.messages, expected);
    }
}

TEST_F(SDL2_0ImageLoaderTest, WarnsAboutImagesLargerThan1024ButReturnsThem) {
    struct Case {
        int width;
        int height;
        bool warns;
    };
    for (const Case c : {Case{1024, 1024, false}, Case{1025, 1, true}, Case{1, 1025, true}}) {
        const SurfacePtr surface(
            SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 0, SDL_PIXELFORMAT_RGBA32));
        ASSERT_TRUE(surface);
        const std::string stem = "size" + std::to_string(c.width) + "x" + std::to_string(c.height);
        const auto path = save(surface.get(), Encoding::Png, stem);
        const std::wstring dimensions = std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) + L")";
        const std::wstring fileWarning = L"SDL2.0ImageLoader: Warning: image (" + path.wstring() +
                                         L") dimensions greater than 1024 (" + dimensions;
        const std::wstring memoryWarning =
            L"SDL2.0ImageLoader: Warning: image dimensions greater than 1024 (" + dimensions;

        for (const Source source : {Source::File, Source::Memory}) {
            testsupport::LogCapture log;
            const LoadedImage image = load(path, source);
            EXPECT_NE(image.pixels, nullptr);
            EXPECT_EQ(image.width, static_cast<uint32_t>(c.width));
            EXPECT_EQ(image.height, static_cast<uint32_t>(c.height));
            std::vector<std::wstring> expected = successLines(source, path);
            if (c.warns) {
                expected.push_back(source == Source::File ? fileWarning : memoryWarning);
            }
            EXPECT_EQ(log.messages, expected) << stem << (source == Source::File ? " file" : " memory");
        }
    }
}

TEST_F(SDL2_0ImageLoaderTest, MissingFileGivesAnEmptyImage) {
    const std::wstring path = (dir / "no such image.png").wstring();
    testsupport::LogCapture log;
    const LoadedImage image = SDL2_0ImageLoader().loadFromFile(path);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    const std::vector<std::wstring> expected = {
        L"SDL2.0ImageLoader: Loading image from file: " + path,
        L"SDL2.0ImageLoader: Could not load image from file.",
    };
    EXPECT_EQ(log.messages, expected);
}

TEST_F(SDL2_0ImageLoaderTest, FileWithoutImageDataGivesAnEmptyImage) {
    const auto path = dir / "not-an-image.png";
    testsupport::writeBytes(path, "this is plain text, not a PNG file");
    testsupport::LogCapture log;
    const LoadedImage image = SDL2_0ImageLoader().loadFromFile(path.wstring());
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_TRUE(log.contains(L"SDL2.0ImageLoader: Could not load image from file."));
}

TEST_F(SDL2_0ImageLoaderTest, UnreadableMemoryGivesAnEmptyImage) {
    const std::string garbage = "\x89PNG\r\n\x1a\n but the rest is not a PNG stream at all";
    // A valid PNG cut short after its header.
    const SurfacePtr surface = makeSurface(SDL_PIXELFORMAT_RGBA32, 2, 2, std::vector<Pixel>(4, {1, 2, 3, 4}));
    ASSERT_TRUE(surface);
    const std::string truncated =
        testsupport::readBytes(save(surface.get(), Encoding::Png, "cut")).substr(0, 40);

    // What the header check says before decoding, when there is data to check.
    struct Case {
        const char* what;
        const unsigned char* data;
        int size;
        const wchar_t* reason;
    };
    const std::vector<Case> cases = {
        {"garbage", reinterpret_cast<const unsigned char*>(garbage.data()), static_cast<int>(garbage.size()),
         L"SDL2.0ImageLoader: Damaged PNG (no IHDR chunk first); not decoded."},
        {"truncated", reinterpret_cast<const unsigned char*>(truncated.data()),
         static_cast<int>(truncated.size()),
         L"SDL2.0ImageLoader: Damaged PNG (a chunk runs past the end of the data); not decoded."},
        {"empty", reinterpret_cast<const unsigned char*>(garbage.data()), 0, nullptr},
        {"negative size", reinterpret_cast<const unsigned char*>(garbage.data()), -5, nullptr},
        {"null", nullptr, 100, nullptr},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        const LoadedImage image = SDL2_0ImageLoader().loadFromMemory(c.data, c.size);
        EXPECT_EQ(image.pixels, nullptr) << c.what;
        EXPECT_EQ(image.width, 0u) << c.what;
        EXPECT_EQ(image.height, 0u) << c.what;
        std::vector<std::wstring> expected = {L"SDL2.0ImageLoader: Loading image from memory."};
        if (c.reason != nullptr) {
            expected.emplace_back(c.reason);
        }
        expected.emplace_back(L"SDL2.0ImageLoader: Could not load image from memory.");
        EXPECT_EQ(log.messages, expected) << c.what;
    }
}

// A 24-bit BMP with a BITMAPINFOHEADER declaring width × height (a negative height is a
// top-down image), padded with zero bytes to `total` bytes.
std::string bmp(int32_t width, int32_t height, size_t total = 162) {
    std::string bytes = "BM" + le(static_cast<uint32_t>(total), 4) + le(0, 4) + le(54, 4) + le(40, 4) +
                        le(static_cast<uint32_t>(width), 4) + le(static_cast<uint32_t>(height), 4) +
                        le(1, 2) + le(24, 2) + le(0, 4) + le(0, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) +
                        le(0, 4);
    bytes.resize(std::max(total, bytes.size()), '\0');
    return bytes;
}

// The same with the old 12-byte BITMAPCOREHEADER (16-bit sides).
std::string coreBmp(uint16_t width, uint16_t height) {
    std::string bytes = "BM" + le(64, 4) + le(0, 4) + le(26, 4) + le(12, 4) + le(width, 2) + le(height, 2) +
                        le(1, 2) + le(24, 2);
    bytes.resize(64, '\0');
    return bytes;
}

// A baseline JPEG frame header declaring width × height, after a JFIF segment.
std::string jpeg(uint16_t width, uint16_t height) {
    return std::string("\xFF\xD8\xFF\xE0", 4) + be(16, 2) +
           std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) + "\xFF\xC0" + be(17, 2) + "\x08" +
           be(height, 2) + be(width, 2) + std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10) +
           "\xFF\xD9";
}

// A GIF89a with a width × height screen and a global table of two colours (black, white),
// then `blocks` and the trailer.
std::string gif(uint16_t width, uint16_t height, const std::string& blocks) {
    return "GIF89a" + le(width, 2) + le(height, 2) + std::string("\x80\0\0", 3) +
           std::string("\0\0\0\xFF\xFF\xFF", 6) + blocks + ";";
}

// LZW data (code size 2) of the 2 × 2 picture black, white / white, black: clear, 0, 1, 1, 0,
// end, in 3 bits and then 4; one sub-block and the empty one.
const std::string kChequerData = std::string("\x02\x03\x44\x02\x05\0", 6);

// An image descriptor for a frame of width × height at (left, top) without a table of its own,
// then its data.
std::string gifFrame(uint16_t left, uint16_t top, uint16_t width, uint16_t height,
                     const std::string& data = kChequerData) {
    return std::string(",") + le(left, 2) + le(top, 2) + le(width, 2) + le(height, 2) + std::string(1, '\0') +
           data;
}

// A graphic control extension (no transparency) and a comment in two sub-blocks.
const std::string kGifExtensions =
    std::string("!\xF9\x04\0\x0A\0\0\0", 8) + "!\xFE\3abc\2de" + std::string(1, '\0');

const std::wstring kNotDecoded = L"; not decoded.";

std::wstring declares(uint32_t width, uint32_t height) {
    return L"SDL2.0ImageLoader: Image declares " + std::to_wstring(width) + L"x" + std::to_wstring(height) +
           L" pixels, outside 1 to 16384 on a side" + kNotDecoded;
}

// Images that made the decoding libraries allocate gigabytes or loop for good are refused from
// their headers, with one line saying why, before any decoder sees them. Each load runs in a
// child process under a time limit, so a decoder that runs away fails the case instead of
// hanging or starving the suite.
TEST_F(SDL2_0ImageLoaderTest, RefusesHeadersNoTextureCouldHold) {
    // 3 × 654311426 pixels in 162 bytes: the BMP decoder once asked for 7.4 GB.
    const std::string hugeBmp = bmp(3, 654311426);
    ASSERT_EQ(hugeBmp.size(), 162u);
    // An ancillary chunk after IHDR whose length runs past the end of the data: libpng once
    // read it again and again for good.
    std::string cutPng = pngHeader(2, 2) + be(1000, 4) + "tEXt";
    cutPng.resize(72, '\x55');
    const std::string idat = pngChunk("IDAT", std::string("\x78\x9c\x63\0\0\0\x01\0\x01", 9));
    const struct {
        const char* name;
        const char* extension;
        std::string bytes;
        std::wstring reason;
    } cases[] = {
        {"huge BMP", ".bmp", hugeBmp, declares(3, 654311426)},
        {"top-down BMP", ".bmp", bmp(2, -20000), declares(2, 20000)},
        {"most negative BMP height", ".bmp", bmp(2, INT32_MIN), declares(2, 2147483648u)},
        {"BMP without width", ".bmp", bmp(0, 2), declares(0, 2)},
        {"core BMP", ".bmp", coreBmp(16385, 1), declares(16385, 1)},
        {"BMP cut in its header", ".bmp", bmp(2, 2).substr(0, 20),
         L"SDL2.0ImageLoader: Damaged BMP (header cut short)" + kNotDecoded},
        {"cut PNG chunk", ".png", cutPng,
         L"SDL2.0ImageLoader: Damaged PNG (a chunk runs past the end of the data)" + kNotDecoded},
        {"PNG without IEND", ".png", pngHeader(1, 1) + idat,
         L"SDL2.0ImageLoader: Damaged PNG (the data ends before IEND)" + kNotDecoded},
        {"PNG wider than textures", ".png", pngHeader(16385, 1) + idat + pngChunk("IEND", ""),
         declares(16385, 1)},
        {"PNG without rows", ".png", pngHeader(5, 0) + idat + pngChunk("IEND", ""), declares(5, 0)},
        {"PNG without IHDR", ".png", kPngSignature + idat + pngChunk("IEND", ""),
         L"SDL2.0ImageLoader: Damaged PNG (no IHDR chunk first)" + kNotDecoded},
        {"tall JPEG", ".jpg", jpeg(16, 65535), declares(16, 65535)},
        {"JPEG without height", ".jpg", jpeg(16, 0), declares(16, 0)},
        {"JPEG without frame header", ".jpg", std::string("\xFF\xD8\xFF\xD9", 4),
         L"SDL2.0ImageLoader: Damaged JPEG (no frame header)" + kNotDecoded},
        {"wide GIF", ".gif", std::string("GIF89a\xFF\xFF\x01\0\0\0\0;", 14), declares(65535, 1)},
        {"GIF cut in its header", ".gif", std::string("GIF87a\x01", 7),
         L"SDL2.0ImageLoader: Damaged GIF (header cut short)" + kNotDecoded},
        // A 4 × 4 screen and a frame of 50372 × 50372 at (63, 50225): the decoder allocates a
        // frame at its own size, and once asked for 2.5 GB (tests/data/regressions).
        {"GIF frame larger than its screen", ".gif",
         testsupport::readBytes(std::filesystem::path(LUNNET_SOURCE_DIR) /
                                "tests/data/regressions/image-huge-gif-frame.gif"),
         declares(63 + 50372, 50225 + 50372)},
        {"GIF frame past the edge", ".gif", gif(4, 4, gifFrame(16000, 0, 385, 2)), declares(16385, 2)},
        {"GIF frame without width", ".gif", gif(4, 4, gifFrame(0, 0, 0, 2)), declares(0, 2)},
        // The decoder skips a frame it cannot make and reads on, so later frames count as well,
        // after extensions and bytes that start no block.
        {"GIF's second frame too tall", ".gif",
         gif(4, 4,
             gifFrame(0, 0, 2, 2) + kGifExtensions + std::string("\0\x07", 2) + gifFrame(0, 0, 2, 40000)),
         declares(2, 40000)},
        {"GIF cut in a frame's data", ".gif", gif(4, 4, gifFrame(0, 0, 2, 2)).substr(0, 30),
         L"SDL2.0ImageLoader: Damaged GIF (a block runs past the end of the data)" + kNotDecoded},
        {"GIF cut in an extension", ".gif", gif(4, 4, "!\xFE\11abc"),
         L"SDL2.0ImageLoader: Damaged GIF (a block runs past the end of the data)" + kNotDecoded},
        {"GIF cut in its colour table", ".gif", gif(4, 4, "").substr(0, 16),
         L"SDL2.0ImageLoader: Damaged GIF (a block runs past the end of the data)" + kNotDecoded},
        // The decoder gives up on such data at once and reads on from inside it, where bytes
        // that look like a frame may follow.
        {"GIF frame with a code size above 12", ".gif",
         gif(4, 4, gifFrame(0, 0, 2, 2, std::string("\x0D\x01,\0", 4))),
         L"SDL2.0ImageLoader: Damaged GIF (a frame's code size is above 12)" + kNotDecoded},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string("case") + c.extension);
        testsupport::writeBytes(path, c.bytes);
        for (const Source source : {Source::File, Source::Memory}) {
            const bool fromFile = source == Source::File;
            SCOPED_TRACE(std::string(c.name) + (fromFile ? " from file" : " from memory"));
            const std::vector<std::wstring> expected = {
                fromFile ? L"SDL2.0ImageLoader: Loading image from file: " + path.wstring()
                         : L"SDL2.0ImageLoader: Loading image from memory.",
                c.reason,
                fromFile ? L"SDL2.0ImageLoader: Could not load image from file."
                         : L"SDL2.0ImageLoader: Could not load image from memory.",
            };
            EXPECT_EXIT(
                {
                    testsupport::endProcessAfter(10);
                    // A runaway decoder may print without end; only the log lines are of use.
                    const int savedError = testsupport::silenceStandardError();
                    testsupport::LogCapture log;
                    const LoadedImage image = load(path, source);
                    testsupport::restoreStandardError(savedError);
                    for (const std::wstring& m : log.messages) {
                        std::cerr << std::string(m.begin(), m.end()) << "\n";
                    }
                    const bool refused = image.pixels == nullptr && image.width == 0 && image.height == 0;
                    std::exit(refused && log.messages == expected ? 0 : 1);
                },
                testing::ExitedWithCode(0), "");
        }
    }
}

// The header reading lets ordinary images through, JPEG included.
TEST_F(SDL2_0ImageLoaderTest, LoadsJpegImages) {
    const SurfacePtr surface =
        makeSurface(SDL_PIXELFORMAT_RGB24, 16, 8, std::vector<Pixel>(128, {200, 40, 90, 255}));
    ASSERT_TRUE(surface);
    const auto path = dir / "photo.jpg";
    ASSERT_EQ(IMG_SaveJPG(surface.get(), testsupport::utf8(path).c_str(), 95), 0) << SDL_GetError();
    for (const Source source : {Source::File, Source::Memory}) {
        const LoadedImage image = load(path, source);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.height, 8u);
        const Pixel pixel = pixelAt(image, 3, 3);
        EXPECT_NEAR(pixel[0], 200, 8);
        EXPECT_NEAR(pixel[1], 40, 8);
        EXPECT_NEAR(pixel[2], 90, 8);
        EXPECT_EQ(pixel[3], 255);
    }
}

// An 8 × 8 grey JPEG (one component) of level 128 throughout: every block's DC difference and
// its AC run are each a one-bit code of a table of one code.
std::string greyJpeg() {
    const std::string oneCodeTable = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
    return std::string("\xFF\xD8", 2) + "\xFF\xDB" + be(67, 2) + std::string(1, '\0') +
           std::string(64, '\x01') + "\xFF\xC0" + be(11, 2) + "\x08" + be(8, 2) + be(8, 2) +
           std::string("\x01\x01\x11\0", 4) + "\xFF\xC4" + be(20, 2) + std::string(1, '\0') + oneCodeTable +
           "\xFF\xC4" + be(20, 2) + "\x10" + oneCodeTable + "\xFF\xDA" + be(8, 2) +
           std::string("\x01\x01\0\0\x3F\0", 6) + "\x3F" + "\xFF\xD9";
}

// A grey JPEG is 24-bit RGB on every build: libjpeg hands it over so, stb_image (the Windows
// build's JPEG reader) as 8-bit grey levels.
TEST_F(SDL2_0ImageLoaderTest, LoadsGreyJpegsAsTwentyFourBit) {
    const std::string bytes = greyJpeg();
    testsupport::LogCapture log;
    const LoadedImage image = SDL2_0ImageLoader().loadFromMemory(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 8u);
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{128, 128, 128, 255}));
    EXPECT_EQ(pixelAt(image, 7, 7), (Pixel{128, 128, 128, 255}));
    const std::vector<std::wstring> expected = {
        L"SDL2.0ImageLoader: Loading image from memory.",
        L"SDL2.0ImageLoader: Image 24bit.  Assuming 24bit RGB format.",
        L"SDL2.0ImageLoader: Image loaded from memory.",
    };
    EXPECT_EQ(log.messages, expected);
}

// A GIF decodes to a palette image, which the loader refuses like any other, so it is refused
// without being decoded; the walk through its blocks passes sound ones (extensions, a byte that
// starts no block, a frame offset inside its screen, a missing trailer), which SDL_image
// decodes. One GIF makes SDL_image's LZW decoder write past its stack (its free then fails), so
// loading it must end normally.
TEST_F(SDL2_0ImageLoaderTest, RefusesGifsAsPaletteImagesWithoutDecoding) {
    const std::string withTrailer = gif(4, 4, kGifExtensions + std::string(1, '\0') + gifFrame(2, 2, 2, 2));
    const struct {
        const char* name;
        std::string bytes;
        bool decodable;
    } cases[] = {
        {"plain", gif(2, 2, gifFrame(0, 0, 2, 2)), true},
        {"extensions, a stray byte, an offset", withTrailer, true},
        {"no trailer", withTrailer.substr(0, withTrailer.size() - 1), true},
        {"LZW codes that overrun the decoder",
         testsupport::readBytes(std::filesystem::path(LUNNET_SOURCE_DIR) /
                                "tests/data/regressions/image-gif-lzw-overrun.gif"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::wstring> expected = {
            L"SDL2.0ImageLoader: Loading image from memory.",
            L"SDL2.0ImageLoader: Could not load image. Image neither 32- or 24-bits.",
            L"SDL2.0ImageLoader: Could not load image from memory.",
        };
        EXPECT_EXIT(
            {
                testsupport::LogCapture log;
                const LoadedImage image = SDL2_0ImageLoader().loadFromMemory(
                    reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
                std::exit(image.pixels == nullptr && log.messages == expected ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        if (!c.decodable) {
            continue;
        }
        SDL_RWops* stream = SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size()));
        SDL_Surface* decoded = IMG_LoadGIF_RW(stream);
        SDL_RWclose(stream);
        ASSERT_NE(decoded, nullptr) << "the test's GIF: " << IMG_GetError();
        EXPECT_EQ(decoded->w, 2);
        EXPECT_EQ(decoded->h, 2);
        EXPECT_EQ(decoded->format->BytesPerPixel, 1);
        SDL_FreeSurface(decoded);
    }
}

// Formats whose header the loader does not read still go to SDL_image; a file's extension names
// the format that has no signature of its own (TGA), as with IMG_Load.
TEST_F(SDL2_0ImageLoaderTest, LoadsOtherFormatsSDLImageReads) {
    // An uncompressed 2 × 1 true-colour TGA, rows from the top, pixels in B, G, R order.
    const std::string tga = std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x18\x20", 18) +
                            std::string("\x30\x20\x10\x03\x02\x01", 6);
    const auto path = dir / "two.tga";
    testsupport::writeBytes(path, tga);
    const LoadedImage image = load(path, Source::File);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Pixel{0x01, 0x02, 0x03, 255}));
}

// Opened by its wide name (a pictures folder named in any script); the extension that names a
// format without a signature is read from that name too, in any case.
TEST_F(SDL2_0ImageLoaderTest, LoadsAFileNamedOutsideAscii) {
    const std::string tga =
        std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\x20", 18) + std::string("\x30\x20\x10", 3);
    testsupport::writeBytes(dir.get() / std::filesystem::path(u8"Zo\u00EB \u5C71\u7530 \U0001F600.TGA"), tga);
    const LoadedImage image =
        SDL2_0ImageLoader().loadFromFile(FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530 \U0001F600.TGA"));
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0x10, 0x20, 0x30, 255}));
}

TEST_F(SDL2_0ImageLoaderTest, ReleaseHandsOverAnArrayNewBuffer) {
    const SurfacePtr surface = makeSurface(SDL_PIXELFORMAT_RGBA32, 1, 1, {{9, 8, 7, 255}});
    ASSERT_TRUE(surface);
    LoadedImage image = load(save(surface.get(), Encoding::Png, "one"), Source::Memory);
    unsigned char* pixels = image.release();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(pixels[0], 9);
    EXPECT_EQ(pixels[3], 255);
    delete[] pixels;
}

}  // namespace

extern const unsigned char DefaultLine_png[];
extern const unsigned int DefaultLine_png_size;

namespace {

// The renderers' built-in line image: 8 × 8, every row a white stripe with alpha
// 2, 33, 192, 255, 255, 192, 33, 2, which the loader hands over as (α, α, α, α).
TEST_F(SDL2_0ImageLoaderTest, DecodesTheBuiltInLineImagePremultiplied) {
    const unsigned char alphas[8] = {2, 33, 192, 255, 255, 192, 33, 2};
    const LoadedImage image =
        SDL2_0ImageLoader().loadFromMemory(DefaultLine_png, static_cast<int>(DefaultLine_png_size));
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 8u);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const unsigned char a = alphas[x];
            EXPECT_EQ(pixelAt(image, x, y), (Pixel{a, a, a, a})) << "x " << x << " y " << y;
        }
    }
}

}  // namespace
