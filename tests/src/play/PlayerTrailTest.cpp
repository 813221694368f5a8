/*
 * Checks the trail's texture at three levels: the embedded bytes and their name, the pixels as
 * SDL_image decodes them, and the pixels as the game's own loader delivers them. The last two are
 * compared with one expected row of alpha values, so a change to the picture needs a matching
 * change there.
 */
#include "src/play/PlayerTrail.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"

extern const unsigned char PlayerTrail_png[];
extern const unsigned int PlayerTrail_png_size;

namespace {

class PlayerTrailTest : public testing::Test {
protected:
    void SetUp() override { IMG_Init(IMG_INIT_PNG); }
    void TearDown() override { IMG_Quit(); }
};

TEST_F(PlayerTrailTest, IsTheEmbeddedImageUnderItsName) {
    PlayerTrail trail;
    EXPECT_EQ(trail.name(), L"PlayerTrail");
    // Compares addresses, not contents: the trail must point at the embedded array itself.
    EXPECT_EQ(trail.imageData, PlayerTrail_png);
    EXPECT_EQ(trail.imageDataSize, static_cast<int>(PlayerTrail_png_size));
    EXPECT_GT(trail.imageDataSize, 0);
}

// 64 × 8, white, every row ramping up over 20 pixels, 24 opaque, and down again.
TEST_F(PlayerTrailTest, EveryRowHasTheTrailAlphaProfile) {
    const std::vector<int> ramp = {2,   4,   8,   15,  26,  40,  59,  81,  107, 135,
                                   161, 186, 206, 223, 235, 243, 249, 252, 254, 254};
    std::vector<int> row = ramp;
    row.insert(row.end(), 24, 255);
    // The reversed ramp makes the row symmetric: 20 + 24 + 20 = 64 pixels.
    row.insert(row.end(), ramp.rbegin(), ramp.rend());
    ASSERT_EQ(row.size(), 64u);

    PlayerTrail trail;
    // The final 1 makes SDL_image close the stream, whether or not decoding succeeds.
    SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(trail.imageData, trail.imageDataSize), 1);
    ASSERT_NE(decoded, nullptr) << SDL_GetError();
    EXPECT_NE(decoded->format->Amask, 0u);
    // RGBA32 fixes the byte order as red, green, blue, alpha on any platform, so p[3] below is the
    // alpha.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(rgba->w, 64);
    ASSERT_EQ(rgba->h, 8);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are found through the pitch, since a surface may pad them beyond 4 bytes per pixel.
        const auto* pixels = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const unsigned char* p = pixels + x * 4;
            EXPECT_EQ(p[3], row[static_cast<size_t>(x)]) << "x " << x << " y " << y;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 255);
        }
    }
    SDL_FreeSurface(rgba);

    // Through the renderers' loader the colour comes premultiplied: (α, α, α, α).
    const LoadedImage image = SDL2_0ImageLoader().loadFromMemory(trail.imageData, trail.imageDataSize);
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 8u);
    for (int x = 0; x < 64; ++x) {
        // The loader's rows are packed, 64 pixels each. Row 3 is enough here, as the loop above
        // compared all eight.
        const unsigned char* p = image.pixels.get() + (3 * 64 + x) * 4;
        const int alpha = row[static_cast<size_t>(x)];
        EXPECT_EQ(p[0], alpha) << "x " << x;
        EXPECT_EQ(p[3], alpha) << "x " << x;
    }
}

}  // namespace
