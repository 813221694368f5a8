// Font files: the input as a font file, rendered at a size taken from its last byte, then a
// few characters outside the initial set loaded on demand. Every glyph rectangle must lie
// inside its atlas, the atlas image must be there whole, and on-demand glyphs must come with
// pixels of the size they say.
#include <cmath>
#include <memory>

#include "FuzzSupport.h"
#include "engine/drawing/FreetypeFontAtlas.h"

namespace {

// Characters loaded on demand: enough to fill a small atlas and start a new image.
constexpr char32_t kMissing[] = {0x00E9, 0x00DF, 0x0416, 0x03A9, 0x4E00, 0x2603, 0xFFFD, 0x1F600, 0x0001};
constexpr int kMissingRounds = 40;

bool insideUnitSquare(const TextureAtlasEntry& entry) {
    return std::isfinite(entry.x) && std::isfinite(entry.y) && std::isfinite(entry.w) &&
           std::isfinite(entry.h) && entry.x >= 0.0f && entry.y >= 0.0f && entry.w >= 0.0f &&
           entry.h >= 0.0f && entry.x + entry.w <= 1.0f && entry.y + entry.h <= 1.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const float pixelSize = static_cast<float>(4 + data[size - 1] % 60);
    const std::filesystem::path path = fuzzsupport::writeScratchFile("font.ttf", data, size);

    GlyphMap glyphs;
    const auto atlas = std::make_shared<FreetypeFontAtlas>(path.wstring(), pixelSize, glyphs, L"Fuzz");
    const int side = atlas->getAtlasSize();
    if (side == 0) {
        FUZZ_CHECK(atlas->numImages == 0 && glyphs.empty());
        return 0;
    }
    FUZZ_CHECK(side > 0 && side <= FreetypeFontAtlas::kMaxAtlasSize && (side & (side - 1)) == 0);
    FUZZ_CHECK(atlas->numImages == static_cast<int>(FreetypeFontAtlas::kCharacterSet.size()));
    FUZZ_CHECK(atlas->imageDataSize == side * side * 4);
    for (int i = 0; i < atlas->numImages; ++i) {
        FUZZ_CHECK(insideUnitSquare(atlas->images[i]));
    }
    std::unique_ptr<unsigned char[]> image(atlas->takePixels());
    FUZZ_CHECK(image != nullptr);
    unsigned checksum = 0;
    for (int i = 0; i < side * side * 4; ++i) {
        checksum += image[static_cast<size_t>(i)];
    }
    (void)checksum;

    for (int round = 0; round < kMissingRounds; ++round) {
        for (const char32_t character : kMissing) {
            TextureAtlasEntry* entry = nullptr;
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            bool fullUpdate = false;
            atlas->loadMissingGlyph(static_cast<char32_t>(character + static_cast<char32_t>(round)), glyphs,
                                    entry, pixels, width, height, fullUpdate);
            std::unique_ptr<unsigned char[]> owned(pixels);
            if (entry == nullptr) {
                FUZZ_CHECK(pixels == nullptr && width == 0 && height == 0);
                continue;
            }
            FUZZ_CHECK(insideUnitSquare(*entry));
            FUZZ_CHECK(width >= 0 && height >= 0 && width <= side && height <= side);
            if (fullUpdate) {
                FUZZ_CHECK(width == side && height == side);
            } else {
                // The pixels go at the entry's place and must fit there.
                FUZZ_CHECK(std::lround(entry->x * static_cast<float>(side)) + width <= side);
                FUZZ_CHECK(std::lround(entry->y * static_cast<float>(side)) + height <= side);
            }
            if (width > 0 && height > 0) {
                FUZZ_CHECK(owned != nullptr);
                checksum += owned[static_cast<size_t>(width) * static_cast<size_t>(height) * 4 - 1];
            }
        }
    }
    return 0;
}
