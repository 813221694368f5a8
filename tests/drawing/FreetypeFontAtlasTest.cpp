// Runs against the system's DejaVu Sans (Debian package fonts-dejavu-core).
#include "engine/drawing/FreetypeFontAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/NativeFile.h"

namespace freetypefontatlas {

using testsupport::LogCapture;
using testsupport::TempDir;

// Position of each wanted message in `messages`, in order; fails the test when one is missing.
void expectInOrder(const std::vector<std::wstring>& messages, const std::vector<std::wstring>& wanted) {
    // The position carries over from one wanted line to the next, so a message is matched once at
    // most and unrelated messages in between are skipped. With messages a, b, c, wanting a then c
    // passes and c then a fails.
    size_t next = 0;
    for (const std::wstring& line : wanted) {
        while (next < messages.size() && messages[next] != line) {
            ++next;
        }
        ASSERT_LT(next, messages.size()) << "missing or out of order: " << testing::PrintToString(line);
        ++next;
    }
}

// A power of two has a single bit set, and taking one away flips it and all below: 256 & 255 is 0,
// 250 & 249 is 248. Zero would pass the bit test, hence the first condition.
bool isPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// Atlas rectangles in whole pixels.
struct PixelRect {
    int x, y, w, h;
};

// Entries hold fractions of the atlas side. Rounding rather than truncating absorbs float error:
// with a side of 256, 0.1015625 gives 26, and a value a hair below it still does.
PixelRect toPixels(const TextureAtlasEntry& entry, int side) {
    const auto px = [side](float fraction) { return static_cast<int>(std::lround(fraction * side)); };
    return {px(entry.x), px(entry.y), px(entry.w), px(entry.h)};
}

// Edges are half-open, so cells that only touch don't overlap: a rectangle at x 0 of width 13 and
// one at x 13 pass, since 13 < 13 is false. One without area, such as the space's, overlaps
// nothing.
bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w &&
           a.y < b.y + b.h && b.y < a.y + a.h;
}

// Largest coverage inside `rect` of an RGBA image `width` pixels wide.
int maxCoverage(const unsigned char* rgba, int width, const PixelRect& rect) {
    // Stays 0 for a rectangle without area. It is up to the caller to keep the rectangle inside
    // the image.
    int most = 0;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        for (int x = rect.x; x < rect.x + rect.w; ++x) {
            // Four bytes per pixel, coverage in the last: in a 256 wide image pixel (2, 1) is at
            // (256 + 2) * 4 + 3 = 1035.
            most = std::max<int>(most, rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]);
        }
    }
    return most;
}

// True when every pixel has R = G = B = A.
bool isWhiteCoverage(const unsigned char* rgba, size_t bytes) {
    for (size_t i = 0; i + 3 < bytes; i += 4) {
        if (rgba[i] != rgba[i + 3] || rgba[i + 1] != rgba[i + 3] || rgba[i + 2] != rgba[i + 3]) {
            return false;
        }
    }
    return true;
}

// Finds the font afresh for each test and holds what create works on. A test may change path
// before it calls create, and the metrics of the initial characters land in glyphs, where later
// loads can add theirs.
class FreetypeFontAtlasFixture : public testing::Test {
protected:
    void SetUp() override {
        path = FontAtlas::findFontFile(L"DejaVuSans");
        ASSERT_FALSE(path.empty())
            << "DejaVuSans.ttf not found; fonts-dejavu-core is installed by setup-deps.sh";
    }

    std::shared_ptr<FontAtlas> create(float size) {
        return ::FreetypeFontAtlas::creator().create(path, size, glyphs, L"Body");
    }

    // One result of loadMissingGlyph; owns the pixels.
    struct Missing {
        TextureAtlasEntry entry;
        bool loaded = false;
        std::unique_ptr<unsigned char[]> pixels;
        // Start values that a load doesn't produce, so the 0 expected after a failed one shows
        // that the size was written.
        int width = -1;
        int height = -1;
        bool fullUpdate = false;
    };

    // Calls loadMissingGlyph and gathers its output parameters. A null entry pointer means that
    // nothing was loaded; otherwise the entry is copied, so the result holds whatever the atlas
    // does to its entries later.
    static Missing loadMissing(FontAtlas& atlas, char32_t character, GlyphMap& map) {
        Missing result;
        TextureAtlasEntry* entry = nullptr;
        unsigned char* pixels = nullptr;
        atlas.loadMissingGlyph(character, map, entry, pixels, result.width, result.height, result.fullUpdate);
        result.pixels.reset(pixels);
        result.loaded = entry != nullptr;
        if (entry != nullptr) {
            result.entry = *entry;
        }
        return result;
    }

    std::wstring path;
    GlyphMap glyphs;
};

using FreetypeFontAtlas = FreetypeFontAtlasFixture;

// A font in a folder named outside ASCII (C:\Users\Zoë\...), and a character that a 16-bit
// wchar_t holds as a surrogate pair: one glyph, keyed and named by the whole code point.
TEST_F(FreetypeFontAtlas, LoadsAFontNamedOutsideAsciiAndGlyphsAboveTheBasicPlane) {
    TempDir dir;
    const std::wstring copy = FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530 \U0001F600.ttf");
    ASSERT_TRUE(std::filesystem::copy_file(NativeFile::toPath(path), NativeFile::toPath(copy)));
    // create reads this member, so from here on the copy is the font loaded.
    path = copy;
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    ASSERT_GT(atlas->getAtlasSize(), 0);

    const Missing face = loadMissing(*atlas, U'\U0001F600', glyphs);
    ASSERT_TRUE(face.loaded);
    EXPECT_EQ(face.entry.name, L"Body\U0001F600");
    ASSERT_EQ(glyphs.count(U'\U0001F600'), 1u);
    EXPECT_EQ(glyphs.at(U'\U0001F600').entryName, L"Body\U0001F600");
    // Neither half of the pair became a glyph of its own.
    EXPECT_EQ(glyphs.count(0xD83D), 0u);
    // The halves come from 0x1F600 - 0x10000 = 0xF600: the upper ten bits give 0xD800 + 0x3D =
    // 0xD83D, the lower ten 0xDC00 + 0x200 = 0xDE00.
    EXPECT_EQ(glyphs.count(0xDE00), 0u);
}

TEST_F(FreetypeFontAtlas, RendersTheInitialSetIntoAPowerOfTwoAtlas) {
    LogCapture log;
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    const int side = atlas->getAtlasSize();

    // The cell is the widest advance or outline plus one by the tallest glyph plus one (the
    // line height); ten cells must fit along the side, and half the side must not do.
    int cellWidth = 0;
    for (const auto& [character, metrics] : glyphs) {
        cellWidth = std::max(
            cellWidth, std::max(static_cast<int>(metrics.advance), static_cast<int>(metrics.width)) + 1);
        EXPECT_EQ(metrics.lineHeight, glyphs.begin()->second.lineHeight);
    }
    const int cellHeight = static_cast<int>(glyphs.begin()->second.lineHeight);
    // Ten by ten cells hold the 97 characters. Cells of 13 to 25 pixels need 130 to 250, more than
    // 128 and no more than 256, so each such size gives a side of 256.
    const int needed = 10 * std::max(cellWidth, cellHeight);
    EXPECT_TRUE(isPowerOfTwo(side)) << side;
    EXPECT_GE(side, needed);
    EXPECT_LT(side / 2, needed);
    EXPECT_EQ(side, 256) << "DejaVu Sans at 24 px has cells of 13 to 25 pixels";

    ASSERT_NE(atlas->imageData, nullptr);
    EXPECT_EQ(atlas->imageDataSize, side * side * 4);
    ASSERT_EQ(atlas->numImages, 97);
    EXPECT_EQ(glyphs.size(), 97u);

    // FreeType takes character sizes in 1/64 units, so 24 is logged as 24 * 64 = 1536.
    expectInOrder(log.messages,
                  {L"FreetypeFontAtlas: Initialising atlas for " + path,
                   L"FreetypeFontAtlas: Loaded font face.", L"FreetypeFontAtlas: Character size set to 1536",
                   L"FreetypeFontAtlas: Font DejaVuSans.ttf:24 atlasSize = " + std::to_wstring(side),
                   L"FreetypeFontAtlas: Atlas initialised."});
    EXPECT_FALSE(log.containsPrefix(L"FreetypeFontAtlas: Warning"));
}

TEST_F(FreetypeFontAtlas, EntriesFollowTheCharacterSetAndNameTheirFile) {
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    ASSERT_EQ(atlas->numImages, 97);
    const TextureAtlasEntry* entries = atlas->images;

    // An entry's index is its character's place in the set. The two characters outside ASCII at 4
    // and 5 shift what follows, so from '$' on the index is the code less 30: '$' is 36 and at 6,
    // 'H' 72 at 42, '~' 126 at 96.
    EXPECT_EQ(entries[0].name, L"Body ");
    EXPECT_EQ(entries[1].name, L"Body!");
    EXPECT_EQ(entries[3].name, L"Body#");
    EXPECT_EQ(entries[4].name, L"Body\u00C2");
    EXPECT_EQ(entries[5].name, L"Body\u00A3");
    EXPECT_EQ(entries[6].name, L"Body$");
    EXPECT_EQ(entries[96].name, L"Body~");
    // The leading :: reaches the atlas class; without it the name means the fixture alias in this
    // namespace.
    EXPECT_EQ(::FreetypeFontAtlas::kCharacterSet.size(), 97u);
    for (int i = 0; i < 97; ++i) {
        EXPECT_EQ(entries[i].atlasName, L"DejaVuSans") << "entry " << i;
        // entryName links a character's metrics to its image, so it has to equal the entry's name.
        EXPECT_EQ(glyphs.at(::FreetypeFontAtlas::kCharacterSet[static_cast<size_t>(i)]).entryName,
                  entries[i].name);
    }
    // The grid starts at the top-left and goes left to right.
    EXPECT_EQ(entries[0].x, 0.0f);
    EXPECT_EQ(entries[0].y, 0.0f);
    EXPECT_GT(entries[1].x, entries[0].x);
    EXPECT_EQ(entries[1].y, 0.0f);

    const GlyphMetrics& a = glyphs.at(L'A');
    EXPECT_GT(a.advance, 10.0f);
    EXPECT_GT(a.width, 10.0f);
    EXPECT_NEAR(a.top, 17.0f, 1.5f) << "capitals are about 0.73 em high";
    EXPECT_FLOAT_EQ(glyphs.at(L' ').width, 0.0f);
}

TEST_F(FreetypeFontAtlas, GlyphsAreWhiteCoverageInSeparateCells) {
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    const int side = atlas->getAtlasSize();
    ASSERT_EQ(atlas->numImages, 97);
    const unsigned char* pixels = atlas->imageData;
    ASSERT_NE(pixels, nullptr);

    EXPECT_TRUE(isWhiteCoverage(pixels, static_cast<size_t>(atlas->imageDataSize)));
    std::vector<PixelRect> rects;
    for (int i = 0; i < atlas->numImages; ++i) {
        const PixelRect rect = toPixels(atlas->images[i], side);
        // Fatal, because the coverage checks further down read imageData through these rectangles.
        ASSERT_LE(rect.x + rect.w, side) << "entry " << i;
        ASSERT_LE(rect.y + rect.h, side) << "entry " << i;
        // Compared with the earlier entries only, which covers each pair once, and added
        // afterwards so that none meets itself.
        for (size_t j = 0; j < rects.size(); ++j) {
            EXPECT_FALSE(overlaps(rect, rects[j])) << "entries " << j << " and " << i;
        }
        rects.push_back(rect);
    }
    // 'H' (entry 42) is drawn solid somewhere inside its rectangle.
    EXPECT_EQ(atlas->images[42].name, L"BodyH");
    EXPECT_EQ(maxCoverage(pixels, side, rects[42]), 255);
    EXPECT_EQ(maxCoverage(pixels, side, rects[0]), 0) << "the space has no area";
}

TEST_F(FreetypeFontAtlas, WarnsAboveASideOf1024AndRefusesHugeAtlases) {
    {
        LogCapture log;
        // A side of 2048 means that ten cells took more than 1024 pixels, over 102 each; that
        // earns a warning but no refusal.
        std::shared_ptr<FontAtlas> atlas = create(120.0f);
        EXPECT_EQ(atlas->getAtlasSize(), 2048);
        EXPECT_TRUE(
            log.contains(L"FreetypeFontAtlas: Warning: Font atlas dimensions greater than 1024: (2048)"));
        EXPECT_EQ(atlas->numImages, 97) << "the atlas is still built";
    }
    {
        LogCapture log;
        // A map of its own: glyphs already holds the characters of the atlas above, which would
        // spoil the check for emptiness.
        GlyphMap huge;
        std::shared_ptr<FontAtlas> atlas =
            ::FreetypeFontAtlas::creator().create(path, 1000.0f, huge, L"Huge");
        EXPECT_EQ(atlas->getAtlasSize(), 0);
        EXPECT_EQ(atlas->numImages, 0);
        EXPECT_EQ(atlas->imageData, nullptr);
        EXPECT_TRUE(huge.empty());
        EXPECT_TRUE(
            log.containsPrefix(L"FreetypeFontAtlas: Font atlas dimensions greater than 8192 refused"));
    }
}

TEST_F(FreetypeFontAtlas, FailedCreationLeavesAnEmptyAtlas) {
    TempDir dir;
    testsupport::writeBytes(dir / "Broken.ttf", "this is not a font file at all");
    const std::wstring broken = (dir / "Broken.ttf").wstring();
    const std::wstring missing = (dir / "Missing.ttf").wstring();

    struct Case {
        std::wstring path;
        float size;
        std::wstring logPrefix;
    };
    // The first three fail while the face is loaded, the others at the size, as path names a real
    // font. NaN has its own case since it compares false with any number, and a check such as size
    // <= 0 lets it pass. Prefixes that end in an error code leave its number open.
    const std::vector<Case> cases = {
        {broken, 24.0f, L"FreetypeFontAtlas: " + broken + L" is of an unknown format."},
        {missing, 24.0f, L"FreetypeFontAtlas: Error loading font face: " + missing + L"; error code = "},
        {L"", 24.0f, L"FreetypeFontAtlas: Error loading font face: ; error code = "},
        {path, 0.0f, L"FreetypeFontAtlas: Error setting char size: " + path + L"; error code = "},
        {path, -5.0f, L"FreetypeFontAtlas: Error setting char size: " + path + L"; error code = "},
        {path, std::numeric_limits<float>::quiet_NaN(),
         L"FreetypeFontAtlas: Error setting char size: " + path + L"; error code = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.logPrefix));
        LogCapture log;
        GlyphMap map;
        std::shared_ptr<FontAtlas> atlas =
            ::FreetypeFontAtlas::creator().create(c.path, c.size, map, L"Body");
        // A failed creation still returns an object; callers can tell it by the side of 0.
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getAtlasSize(), 0);
        EXPECT_EQ(atlas->imageData, nullptr);
        EXPECT_EQ(atlas->imageDataSize, 0);
        EXPECT_EQ(atlas->numImages, 0);
        EXPECT_EQ(atlas->images, nullptr);
        EXPECT_TRUE(map.empty());
        EXPECT_TRUE(log.containsPrefix(c.logPrefix));
        EXPECT_FALSE(log.contains(L"FreetypeFontAtlas: Atlas initialised."));

        // Missing glyphs fail cleanly too.
        const Missing result = loadMissing(*atlas, L'\u00E9', map);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.pixels, nullptr);
        EXPECT_EQ(result.width, 0);
        EXPECT_EQ(result.height, 0);
        EXPECT_FALSE(result.fullUpdate);
        EXPECT_TRUE(log.contains(L"FreetypeFontAtlas: Could not load char: \u00E9"));
        EXPECT_TRUE(map.empty());
    }
}

TEST_F(FreetypeFontAtlas, MissingGlyphGetsAnEntryNamedAfterTheFont) {
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    const int side = atlas->getAtlasSize();
    ASSERT_EQ(atlas->numImages, 97);
    // Taken before the load, to compare the new glyph with the places already in use.
    std::vector<PixelRect> initial;
    for (int i = 0; i < 97; ++i) {
        initial.push_back(toPixels(atlas->images[i], side));
    }

    LogCapture log;
    const Missing e = loadMissing(*atlas, L'\u00E9', glyphs);
    ASSERT_TRUE(e.loaded);
    EXPECT_FALSE(e.fullUpdate);
    EXPECT_EQ(e.entry.name, L"Body\u00E9");
    EXPECT_EQ(e.entry.atlasName, L"Body") << "missing glyphs carry the font name, not the file's";
    ASSERT_EQ(atlas->numImages, 98);
    EXPECT_EQ(atlas->images[97].name, L"Body\u00E9");

    const PixelRect rect = toPixels(e.entry, side);
    // Without a full update the pixels are just the glyph's rectangle, not the whole atlas, so the
    // buffer's size and the entry's agree.
    EXPECT_EQ(rect.w, e.width);
    EXPECT_EQ(rect.h, e.height);
    EXPECT_GT(e.width, 5);
    EXPECT_GT(e.height, 10);
    EXPECT_LE(rect.x + rect.w, side);
    EXPECT_LE(rect.y + rect.h, side);
    for (size_t j = 0; j < initial.size(); ++j) {
        EXPECT_FALSE(overlaps(rect, initial[j])) << "overlaps entry " << j;
    }
    ASSERT_NE(e.pixels, nullptr);
    const size_t bytes = static_cast<size_t>(e.width) * static_cast<size_t>(e.height) * 4;
    EXPECT_TRUE(isWhiteCoverage(e.pixels.get(), bytes));
    EXPECT_EQ(maxCoverage(e.pixels.get(), e.width, {0, 0, e.width, e.height}), 255);

    const GlyphMetrics& metrics = glyphs.at(L'\u00E9');
    EXPECT_EQ(metrics.entryName, L"Body\u00E9");
    EXPECT_FLOAT_EQ(metrics.advance, glyphs.at(L'e').advance);
    EXPECT_GT(metrics.top, glyphs.at(L'e').top) << "the accent reaches higher";
    expectInOrder(log.messages, {L"FreetypeFontAtlas: Loading missing glyph: \u00E9",
                                 L"FreetypeFontAtlas: Missing glyph loaded."});
}

TEST_F(FreetypeFontAtlas, LoadingAKnownCharacterKeepsItsMetrics) {
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    // A value no glyph has at this size, so it survives only if the load leaves existing metrics
    // alone.
    glyphs.at(L'A').advance = 999.0f;

    const Missing again = loadMissing(*atlas, L'A', glyphs);
    EXPECT_TRUE(again.loaded);
    EXPECT_FLOAT_EQ(glyphs.at(L'A').advance, 999.0f);
}

TEST_F(FreetypeFontAtlas, MissingGlyphsRestartAFullAtlasAtTheTopLeftAndWrapRows) {
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    auto* freetypeAtlas = dynamic_cast<::FreetypeFontAtlas*>(atlas.get());
    ASSERT_NE(freetypeAtlas, nullptr);
    const int side = atlas->getAtlasSize();

    std::wstring characters;
    // 128 characters here and 64 below, enough to fill what is left of the atlas and then a row of
    // the next image.
    for (wchar_t c = 0x0100; c <= 0x017F; ++c) {  // Latin Extended-A
        characters += c;
    }
    for (wchar_t c = 0x0410; c <= 0x044F; ++c) {  // Cyrillic capitals and small letters
        characters += c;
    }

    std::vector<PixelRect> placed;
    for (int i = 0; i < atlas->numImages; ++i) {
        placed.push_back(toPixels(atlas->images[i], side));
    }
    // The first late glyph is placed after the last one of the initial set, so the row checks
    // start from there.
    PixelRect previous = placed.back();
    // At 24 px the initial set ends in the last row, so the atlas fills up first; rows then
    // wrap in the new image.
    bool restarted = false;
    bool wrappedAfterRestart = false;
    for (wchar_t c : characters) {
        SCOPED_TRACE(testing::Message() << "character " << static_cast<int>(c));
        const Missing m = loadMissing(*atlas, c, glyphs);
        ASSERT_TRUE(m.loaded);
        ASSERT_NE(m.pixels, nullptr);
        const PixelRect rect = toPixels(m.entry, side);
        ASSERT_LE(rect.x + rect.w, side);
        ASSERT_LE(rect.y + rect.h, side);

        if (m.fullUpdate) {
            // A whole new atlas image with only this glyph, at the top-left.
            EXPECT_EQ(rect.x, 0);
            EXPECT_EQ(rect.y, 0);
            EXPECT_EQ(m.width, side);
            EXPECT_EQ(m.height, side);
            // The glyph's own area has ink; the strip below it across the whole width and the
            // strip to its right are blank, which together is the rest of the image.
            EXPECT_GT(maxCoverage(m.pixels.get(), side, {0, 0, rect.w, rect.h}), 0);
            EXPECT_EQ(maxCoverage(m.pixels.get(), side, {0, rect.h, side, side - rect.h}), 0);
            EXPECT_EQ(maxCoverage(m.pixels.get(), side, {rect.w, 0, side - rect.w, rect.h}), 0);
            restarted = true;
            // The new image replaces the old one, so earlier rectangles no longer count; kept,
            // they would be reported as overlaps.
            placed.assign(1, rect);
        } else {
            EXPECT_EQ(m.width, rect.w);
            EXPECT_EQ(m.height, rect.h);
            for (size_t j = 0; j < placed.size(); ++j) {
                EXPECT_FALSE(overlaps(rect, placed[j])) << "overlaps " << j;
            }
            if (rect.y > previous.y) {
                // A new row starts at the left, one row height lower.
                EXPECT_EQ(rect.x, 0);
                EXPECT_EQ(rect.y, previous.y + freetypeAtlas->getCellHeight());
                // A wrap in the first image leaves this false; only one after the restart ends the
                // loop.
                wrappedAfterRestart = restarted;
            } else {
                EXPECT_EQ(rect.y, previous.y);
                EXPECT_GT(rect.x, previous.x);
            }
            placed.push_back(rect);
        }
        previous = rect;
        if (wrappedAfterRestart) {
            break;
        }
    }
    // Without these the loop could run out of characters and pass with the restart or the wrap
    // never tried.
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(wrappedAfterRestart);
}

TEST_F(FreetypeFontAtlas, GlyphTallerThanTheRoomUnderTheLastRowRestartsTheAtlas) {
    // At 50 px the initial set ends in the last row with 2 pixels to spare below it; the
    // integral's top half (U+2320) is taller than the row by far more.
    std::shared_ptr<FontAtlas> atlas = create(50.0f);
    const int side = atlas->getAtlasSize();
    ASSERT_EQ(atlas->numImages, 97);
    const int lastRowY = toPixels(atlas->images[96], side).y;

    const Missing m = loadMissing(*atlas, L'\u2320', glyphs);
    ASSERT_TRUE(m.loaded);
    const PixelRect rect = toPixels(m.entry, side);
    // Confirms the premise: were the glyph to fit under the last row, a restart would prove
    // nothing about height. The height is the same in the new image, so it can be measured there.
    ASSERT_GT(lastRowY + rect.h, side) << "the glyph would not fit under the last row";
    EXPECT_TRUE(m.fullUpdate);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_LE(rect.h, side);
}

TEST_F(FreetypeFontAtlas, PixelsAreHandedOverOnce) {
    std::shared_ptr<FontAtlas> atlas = create(24.0f);
    const unsigned char* view = atlas->imageData;
    // From here the test frees the buffer. Equal addresses show that it was handed over, not
    // copied, and the null from a second call keeps it from being freed twice.
    std::unique_ptr<unsigned char[]> taken(atlas->takePixels());

    EXPECT_EQ(taken.get(), view);
    EXPECT_EQ(atlas->imageData, nullptr);
    EXPECT_EQ(atlas->imageDataSize, 0);
    EXPECT_EQ(atlas->takePixels(), nullptr);
    EXPECT_EQ(atlas->numImages, 97) << "the entries stay";
}

}  // namespace freetypefontatlas
