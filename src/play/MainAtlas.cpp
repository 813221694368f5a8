/*
 * Points each atlas object at PNG bytes linked into the program and at one static table of image
 * rectangles, which all instances share.
 */
#include "src/play/MainAtlas.h"

#include <array>

// The embedded assets/MainAtlas.png (generated at build time).
extern const unsigned char MainAtlas_png[];
extern const unsigned int MainAtlas_png_size;

namespace {

// Rectangles as fractions of the 1024 × 512 atlas; the pixel rectangles are in the comments.
std::array<TextureAtlasEntry, 6>& mainAtlasEntries() {
    // Built on the first call. x and width are divided by 1024, y and height by 512, so the square
    // 55-pixel Player becomes 0.0537109375 by 0.107421875. Neighbours keep a one-pixel gap: Flower
    // ends at 503 + 128 = 631 and PlayerBlur starts at 632.
    static std::array<TextureAtlasEntry, 6> entries = {{
        {L"FlowerRing", L"MainAtlas", 0.0f, 0.0f, 0.490234375f, 0.98046875f},          // 0, 0, 502 × 502
        {L"Flower", L"MainAtlas", 0.4912109375f, 0.0f, 0.125f, 0.25f},                 // 503, 0, 128 × 128
        {L"PlayerBlur", L"MainAtlas", 0.6171875f, 0.0f, 0.0625f, 0.125f},              // 632, 0, 64 × 64
        {L"Player", L"MainAtlas", 0.6806640625f, 0.0f, 0.0537109375f, 0.107421875f},   // 697, 0, 55 × 55
        {L"PlayerBullet", L"MainAtlas", 0.7353515625f, 0.0f, 0.03125f, 0.103515625f},  // 753, 0, 32 × 53
        {L"Blob", L"MainAtlas", 0.767578125f, 0.0f, 0.03125f, 0.0625f},                // 786, 0, 32 × 32
    }};
    return entries;
}

}  // namespace

MainAtlas::MainAtlas() {
    imageData = MainAtlas_png;
    imageDataSize = static_cast<int>(MainAtlas_png_size);
    numImages = static_cast<int>(mainAtlasEntries().size());
    // Stays valid after the constructor only because the table is static and returned by
    // reference; a local copy would leave this pointer dangling.
    images = mainAtlasEntries().data();
}
