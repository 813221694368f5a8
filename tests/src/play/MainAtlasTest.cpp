/*
 * Checks a texture atlas in two layers: the table that names each sub-image and gives its place as
 * fractions of the whole, and the pixels of the embedded PNG. The suite builds one atlas and
 * decodes its image once, and the tests only read both. Fractions become pixel rectangles, which
 * then say where to sample the decoded image. A failed decode leaves the width at 0, so tests that
 * sample pixels assert the width before they index anything.
 */
#include "src/play/MainAtlas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"

// Declared here so that a test can compare the atlas's pointer and size with the embedded data
// itself.
extern const unsigned char MainAtlas_png[];
extern const unsigned int MainAtlas_png_size;

namespace {

// The scale from table fractions to pixels. These must match the real image, which
// EmbeddedImageIsA1024By512RGBAImage confirms.
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 512;

// Covers x to x + w − 1 and y to y + h − 1. FlowerRing therefore ends at column 501, and Flower,
// starting at 503, leaves column 502 as a gap.
struct PixelRect {
    int x, y, w, h;
};

// The atlas's raw pixels (not premultiplied), R G B A, rows from the top.
class DecodedAtlas {
public:
    explicit DecodedAtlas(const TextureAtlas& atlas) {
        // The last argument makes SDL_image close the stream, whether or not decoding succeeds.
        SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(atlas.imageData, atlas.imageDataSize), 1);
        if (decoded == nullptr) {
            return;
        }
        // Must be read before the conversion, because the converted format has an alpha channel
        // even when the source has none.
        hasAlphaChannel = decoded->format->Amask != 0;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(decoded);
        if (rgba == nullptr) {
            return;
        }
        width = rgba->w;
        height = rgba->h;
        pixels.resize(static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y) {
            // Rows are copied one by one because a surface's pitch may be wider than its visible
            // pixels, while the vector is packed without padding.
            const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
            std::copy(row, row + width * 4, pixels.begin() + y * width * 4);
        }
        SDL_FreeSurface(rgba);
    }

    // No bounds check, so x and y must lie inside a decoded image. Four bytes per pixel: (503, 1)
    // starts at byte (1 × 1024 + 503) × 4 = 6108.
    [[nodiscard]] const unsigned char* at(int x, int y) const {
        return &pixels[static_cast<size_t>((y * width + x) * 4)];
    }
    [[nodiscard]] int alpha(int x, int y) const { return at(x, y)[3]; }

    int width = 0;
    int height = 0;
    bool hasAlphaChannel = false;
    std::vector<unsigned char> pixels;
};

class MainAtlasTest : public testing::Test {
protected:
    // The order matters: the PNG support comes first, and the decoder reads the atlas made just
    // before it.
    static void SetUpTestSuite() {
        IMG_Init(IMG_INIT_PNG);
        atlas = new MainAtlas();
        decoded = new DecodedAtlas(*atlas);
    }
    static void TearDownTestSuite() {
        delete decoded;
        delete atlas;
        IMG_Quit();
    }

    // Rounds to the nearest pixel rather than truncating, so a tiny float error cannot drop one.
    // Widths scale by 1024 and heights by 512: PlayerBullet's height 0.103515625 × 512 = 53.
    static PixelRect pixelRect(const TextureAtlasEntry& entry) {
        return {static_cast<int>(std::lround(entry.x * kAtlasWidth)),
                static_cast<int>(std::lround(entry.y * kAtlasHeight)),
                static_cast<int>(std::lround(entry.w * kAtlasWidth)),
                static_cast<int>(std::lround(entry.h * kAtlasHeight))};
    }

    // Returns a pointer into the atlas's own table, or null when no entry has that name.
    static const TextureAtlasEntry* entry(const std::wstring& name) {
        for (int i = 0; i < atlas->numImages; ++i) {
            if (atlas->images[i].name == name) {
                return &atlas->images[i];
            }
        }
        return nullptr;
    }

    // Static because the framework makes a new fixture object for each test, while these last for
    // the whole suite.
    static MainAtlas* atlas;
    static DecodedAtlas* decoded;
};

MainAtlas* MainAtlasTest::atlas = nullptr;
DecodedAtlas* MainAtlasTest::decoded = nullptr;

TEST_F(MainAtlasTest, HoldsTheSixSubImages) {
    struct Expected {
        const wchar_t* name;
        float x, y, w, h;
        PixelRect pixels;
    };
    // In table order, since entries are compared by index. Flower's x, 0.4912109375 × 1024, is
    // pixel 503.
    const Expected expected[] = {
        {L"FlowerRing", 0.0f, 0.0f, 0.490234375f, 0.98046875f, {0, 0, 502, 502}},
        {L"Flower", 0.4912109375f, 0.0f, 0.125f, 0.25f, {503, 0, 128, 128}},
        {L"PlayerBlur", 0.6171875f, 0.0f, 0.0625f, 0.125f, {632, 0, 64, 64}},
        {L"Player", 0.6806640625f, 0.0f, 0.0537109375f, 0.107421875f, {697, 0, 55, 55}},
        {L"PlayerBullet", 0.7353515625f, 0.0f, 0.03125f, 0.103515625f, {753, 0, 32, 53}},
        {L"Blob", 0.767578125f, 0.0f, 0.03125f, 0.0625f, {786, 0, 32, 32}},
    };
    // Stops the test here if the count differs, as the loop below indexes six entries.
    ASSERT_EQ(atlas->numImages, 6);
    ASSERT_NE(atlas->images, nullptr);
    for (int i = 0; i < 6; ++i) {
        const TextureAtlasEntry& e = atlas->images[i];
        const Expected& x = expected[i];
        EXPECT_EQ(e.name, x.name) << i;
        EXPECT_EQ(e.atlasName, L"MainAtlas") << i;
        // Exact comparison works because the fractions are whole numbers over 1024 or 512, which a
        // float holds without rounding.
        EXPECT_EQ(e.x, x.x) << i;
        EXPECT_EQ(e.y, x.y) << i;
        EXPECT_EQ(e.w, x.w) << i;
        EXPECT_EQ(e.h, x.h) << i;
        // The fractions land on whole pixels of the 1024 × 512 image.
        const PixelRect r = pixelRect(e);
        EXPECT_FLOAT_EQ(e.x * kAtlasWidth, static_cast<float>(r.x)) << i;
        EXPECT_FLOAT_EQ(e.w * kAtlasWidth, static_cast<float>(r.w)) << i;
        EXPECT_FLOAT_EQ(e.h * kAtlasHeight, static_cast<float>(r.h)) << i;
        EXPECT_EQ(r.x, x.pixels.x) << i;
        EXPECT_EQ(r.y, x.pixels.y) << i;
        EXPECT_EQ(r.w, x.pixels.w) << i;
        EXPECT_EQ(r.h, x.pixels.h) << i;
    }
}

TEST_F(MainAtlasTest, EveryInstanceSharesOneTableAndTheEmbeddedImage) {
    const MainAtlas other;
    // Compares addresses, not contents: a second atlas must point at the same table and the same
    // image bytes, not at copies.
    EXPECT_EQ(other.images, atlas->images);
    EXPECT_EQ(other.imageData, MainAtlas_png);
    EXPECT_EQ(other.imageDataSize, static_cast<int>(MainAtlas_png_size));
    EXPECT_GT(other.imageDataSize, 0);
}

TEST_F(MainAtlasTest, EmbeddedImageIsA1024By512RGBAImage) {
    ASSERT_EQ(decoded->width, kAtlasWidth);
    ASSERT_EQ(decoded->height, kAtlasHeight);
    EXPECT_TRUE(decoded->hasAlphaChannel);

    // The loader the renderers use accepts it as it is.
    const LoadedImage image = SDL2_0ImageLoader().loadFromMemory(atlas->imageData, atlas->imageDataSize);
    EXPECT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 1024u);
    EXPECT_EQ(image.height, 512u);
}

TEST_F(MainAtlasTest, WhiteWhereverVisibleAndClearOutsideTheSubImages) {
    ASSERT_EQ(decoded->width, kAtlasWidth);
    std::vector<PixelRect> rects;
    for (int i = 0; i < atlas->numImages; ++i) {
        rects.push_back(pixelRect(atlas->images[i]));
    }
    // Faults are counted and reported once, as a check per pixel could print up to 524,288
    // messages.
    int visibleOutside = 0;
    int colouredPixels = 0;
    for (int y = 0; y < kAtlasHeight; ++y) {
        for (int x = 0; x < kAtlasWidth; ++x) {
            const unsigned char* p = decoded->at(x, y);
            // A fully clear pixel may hold any colour and lie anywhere, so only pixels with some
            // alpha are judged.
            if (p[3] == 0) {
                continue;
            }
            if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
                ++colouredPixels;
            }
            bool inside = false;
            for (const PixelRect& r : rects) {
                // The far edges are excluded, so a visible pixel in the one-column gaps between
                // neighbours, such as column 502, counts as outside.
                inside = inside || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
            }
            if (!inside) {
                ++visibleOutside;
            }
        }
    }
    EXPECT_EQ(visibleOutside, 0);
    EXPECT_EQ(colouredPixels, 0);
}

// Along the row through the centre, the alpha from the rectangle's edge inwards is as listed,
// then `inside` up to the centre; the same from the other three sides.
TEST_F(MainAtlasTest, RoundShapesFollowTheirCentreRowProfiles) {
    struct Profile {
        const wchar_t* name;
        std::vector<int> fromEdge;
        int inside;
    };
    // The ring is hollow, so its profile rises, stays solid and falls again: 6 rising values, 23
    // at 255 and 8 falling ones cover pixels 0 to 36. From pixel 37 to the centre the expected
    // alpha is 0.
    std::vector<int> ring = {3, 9, 20, 41, 71, 125};
    ring.insert(ring.end(), 23, 255);
    ring.insert(ring.end(), {247, 105, 67, 38, 19, 8, 3, 1});
    const std::vector<Profile> profiles = {
        {L"FlowerRing", ring, 0},
        {L"Flower", {2, 4, 7, 13, 20, 31, 44, 61, 81, 103, 212}, 255},
        {L"PlayerBlur",
         {2, 4, 8, 15, 26, 40, 59, 81, 107, 135, 161, 186, 206, 223, 235, 243, 249, 252, 254, 254},
         255},
        {L"Player", {4, 13, 34, 72, 194}, 255},
        {L"Blob", {26, 83, 148, 248}, 255},
    };
    // The values are those of a smooth shape, so allow a few levels.
    constexpr int kTolerance = 3;

    ASSERT_EQ(decoded->width, kAtlasWidth);
    for (const Profile& profile : profiles) {
        const TextureAtlasEntry* e = entry(profile.name);
        ASSERT_NE(e, nullptr) << profile.name;
        const PixelRect r = pixelRect(*e);
        // The samples below use one size for both axes, so the shape must be square.
        ASSERT_EQ(r.w, r.h) << profile.name;
        const int size = r.w;
        // Rounds up so that an odd size includes its middle pixel: 55 gives 28 samples, 0 to 27,
        // and 502 gives 251.
        const int half = (size + 1) / 2;
        // An even square has two rows through its centre; an odd one has one.
        const std::vector<int> centreLines =
            size % 2 == 0 ? std::vector<int>{size / 2 - 1, size / 2} : std::vector<int>{size / 2};
        for (const int line : centreLines) {
            for (int i = 0; i < half; ++i) {
                const int expected = i < static_cast<int>(profile.fromEdge.size())
                                         ? profile.fromEdge[static_cast<size_t>(i)]
                                         : profile.inside;
                // The same distance counted from the far edge: with size 55, i = 0 pairs pixel 0
                // with pixel 54.
                const int last = size - 1 - i;
                // Left and right walk along row `line`; top and bottom swap the roles and walk
                // along column `line`.
                const std::pair<const char*, int> samples[] = {
                    {"left", decoded->alpha(r.x + i, r.y + line)},
                    {"right", decoded->alpha(r.x + last, r.y + line)},
                    {"top", decoded->alpha(r.x + line, r.y + i)},
                    {"bottom", decoded->alpha(r.x + line, r.y + last)},
                };
                for (const auto& [side, alpha] : samples) {
                    EXPECT_NEAR(alpha, expected, kTolerance)
                        << std::string(profile.name, profile.name + std::wcslen(profile.name)) << " from the "
                        << side << ", pixel " << i << " of line " << line;
                }
            }
        }
    }
}

// Round shapes are centred: mirroring across either axis or the diagonal changes nothing.
TEST_F(MainAtlasTest, RoundShapesAreSymmetric) {
    ASSERT_EQ(decoded->width, kAtlasWidth);
    for (const wchar_t* name : {L"FlowerRing", L"Flower", L"PlayerBlur", L"Player", L"Blob"}) {
        const PixelRect r = pixelRect(*entry(name));
        int asymmetric = 0;
        for (int y = 0; y < r.h; ++y) {
            for (int x = 0; x < r.w; ++x) {
                const int alpha = decoded->alpha(r.x + x, r.y + y);
                // Left-right, top-bottom and across the diagonal. The last swaps x and y, which
                // stays inside the rectangle only because these shapes are square. In an odd size
                // the middle column mirrors onto itself: 55 − 1 − 27 = 27.
                const int mirrored[] = {decoded->alpha(r.x + r.w - 1 - x, r.y + y),
                                        decoded->alpha(r.x + x, r.y + r.h - 1 - y),
                                        decoded->alpha(r.x + y, r.y + x)};
                for (const int other : mirrored) {
                    // A difference of one level is allowed for rounding.
                    asymmetric += std::abs(alpha - other) > 1 ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(asymmetric, 0) << std::string(name, name + std::wcslen(name));
    }
}

// The droplet: point at the top, widest around row 36, round end at the bottom.
TEST_F(MainAtlasTest, PlayerBulletIsADroplet) {
    ASSERT_EQ(decoded->width, kAtlasWidth);
    const PixelRect r = pixelRect(*entry(L"PlayerBullet"));
    // Pixels of each row at half alpha or more, and whether the row shows at all.
    std::vector<int> widths;
    int lastVisibleRow = -1;
    for (int y = 0; y < r.h; ++y) {
        int width = 0;
        for (int x = 0; x < r.w; ++x) {
            const int alpha = decoded->alpha(r.x + x, r.y + y);
            width += alpha >= 128 ? 1 : 0;
            // Rows are visited from the top down, so this ends as the lowest row with any alpha at
            // all, however faint.
            lastVisibleRow = alpha > 0 ? y : lastVisibleRow;
            // Only left-right symmetry is checked, as the two ends of the droplet differ.
            EXPECT_NEAR(alpha, decoded->alpha(r.x + r.w - 1 - x, r.y + y), 1) << "x " << x << " y " << y;
        }
        widths.push_back(width);
    }
    // The top two rows are empty, so the point starts below the rectangle's edge.
    for (int x = 0; x < r.w; ++x) {
        EXPECT_EQ(decoded->alpha(r.x + x, r.y + 0), 0);
        EXPECT_EQ(decoded->alpha(r.x + x, r.y + 1), 0);
    }
    // Near the point the shape is still only 2 to 4 pixels wide.
    EXPECT_GE(widths[8], 2);
    EXPECT_LE(widths[8], 4);
    const int widest = *std::max_element(widths.begin(), widths.end());
    EXPECT_NEAR(widest, 26, 2);
    EXPECT_EQ(widths[36], widest);
    // Row 52 is the last of the 53, so the round end reaches the bottom edge of the rectangle.
    EXPECT_EQ(lastVisibleRow, 52);
    // The width never shrinks down to row 36 and never grows after it. Equal neighbouring rows are
    // allowed, since whole-pixel counts often repeat.
    for (int y = 1; y <= 36; ++y) {
        EXPECT_GE(widths[static_cast<size_t>(y)], widths[static_cast<size_t>(y - 1)]) << "row " << y;
    }
    for (int y = 37; y < r.h; ++y) {
        EXPECT_LE(widths[static_cast<size_t>(y)], widths[static_cast<size_t>(y - 1)]) << "row " << y;
    }
    // Anti-aliased edges: the row through the widest part has soft pixels beside the solid ones.
    int softPixels = 0;
    for (int x = 0; x < r.w; ++x) {
        const int alpha = decoded->alpha(r.x + x, r.y + 36);
        softPixels += (alpha > 0 && alpha < 255) ? 1 : 0;
    }
    // Two is one soft pixel on each side; a hard-edged shape would have none.
    EXPECT_GE(softPixels, 2);
}

}  // namespace
