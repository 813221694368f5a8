// Fonts and text in the shader renderer, checked on the pixels drawn and on the glyph images
// and cached geometry it keeps. Needs a display (run under xvfb-run) and DejaVu Sans.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "TestSupport.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/TextLayout.h"

namespace gltext {

using pixelbuffers::InkBox;
using testsupport::LogCapture;

const float kWhite[3] = {1.0f, 1.0f, 1.0f};
const float kOrigin[2] = {10.0f, 40.0f};

class TextFixture : public GLDrawerFixture {
protected:
    // A drawer whose drawing area matches the window, so one unit is one pixel, with DejaVu
    // Sans at 24 pixels as "Sans".
    void loadSans() {
        openWindow(kWindowWidth, kWindowHeight);
        initialiseDrawer(kWindowWidth, kWindowHeight, kWindowWidth, kWindowHeight);
        ASSERT_FALSE(FontAtlas::findFontFile(L"DejaVuSans").empty()) << "needs fonts-dejavu-core";
        drawer->loadFont(L"DejaVuSans", 24.0f, L"Sans");
        ASSERT_NE(drawer->getImage(L"SansA"), nullptr);
    }

    // The frame after `draw`, as readPixels gives it.
    template <typename Draw>
    std::vector<unsigned char> frame(Draw draw) {
        drawer->beginFrame();
        draw();
        std::vector<unsigned char> rgb;
        drawer->readPixels(rgb);
        drawer->endFrame();
        return rgb;
    }

    std::vector<unsigned char> direct(const std::wstring& text, float maxWidth = 1000.0f, int alignment = 0,
                                      float scale = 1.0f) {
        return frame([&] {
            drawer->drawTextDirect(text, L"Sans", kOrigin, maxWidth, alignment, scale, kWhite, 1.0f);
        });
    }

    std::vector<unsigned char> cached(const std::wstring& text, TextLayout& layout, float maxWidth = 1000.0f,
                                      int alignment = 0, float scale = 1.0f) {
        return frame([&] {
            drawer->drawText(text, L"Sans", layout, kOrigin, maxWidth, alignment, scale, kWhite, 1.0f);
        });
    }

    static InkBox inkBox(const std::vector<unsigned char>& rgb) {
        return pixelbuffers::inkBox(rgb, kWindowWidth, kWindowHeight);
    }

    static bool allBlack(const std::vector<unsigned char>& rgb) {
        return std::all_of(rgb.begin(), rgb.end(), [](unsigned char byte) { return byte == 0; });
    }

    // Bytes that differ by more than `tolerance`.
    static int differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                           int tolerance = 2) {
        if (a.size() != b.size()) {
            return -1;
        }
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            count += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > tolerance ? 1 : 0;
        }
        return count;
    }
};

// The suite carries the class's name; in this namespace it names the fixture.
using GLESDrawerText = TextFixture;

TEST_F(GLESDrawerText, DrawTextCoversTheSamePixelsAsDrawTextDirect) {
    loadSans();
    struct Case {
        const wchar_t* text;
        float maxWidth;
        int alignment;
        float scale;
    };
    const std::vector<Case> cases = {
        {L"Hello, world", 1000.0f, 0, 1.0f},
        {L"Wrapped and centred text\nover lines", 200.0f, 1, 1.0f},
        {L"Right aligned", 280.0f, 2, 1.0f},
        {L"Twice", 1000.0f, 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << std::string(c.text, c.text + std::wcslen(c.text)));
        const auto directFrame = direct(c.text, c.maxWidth, c.alignment, c.scale);
        TextLayout layout;
        const auto cachedFrame = cached(c.text, layout, c.maxWidth, c.alignment, c.scale);
        EXPECT_FALSE(allBlack(directFrame));
        EXPECT_EQ(differences(directFrame, cachedFrame), 0);
    }
}

TEST_F(GLESDrawerText, DrawTextWrapsAndAlignsLikeTheLayout) {
    loadSans();
    // Two lines, the second one lower; centred lines lie right of left-aligned ones.
    const InkBox one = inkBox(direct(L"Lunnet"));
    const InkBox two = inkBox(direct(L"Lunnet\nLunnet"));
    EXPECT_GT(two.bottom, one.bottom + 20);
    EXPECT_EQ(two.left, one.left);
    TextLayout centred;
    const InkBox middle = inkBox(cached(L"Lunnet", centred, 300.0f, 1));
    EXPECT_NEAR(middle.left - kOrigin[0], kOrigin[0] + 300.0f - middle.right, 4.0f);
}

TEST_F(GLESDrawerText, ALayoutKeepsItsFirstTextUntilCleared) {
    loadSans();
    TextLayout layout;
    const auto first = cached(L"First", layout);
    ASSERT_FALSE(layout.empty());
    const auto again = cached(L"Other words", layout);
    EXPECT_EQ(differences(first, again), 0);

    // Emptied, the layout takes the new text, and its geometry is built anew.
    layout.clear();
    const auto other = cached(L"Other words", layout);
    EXPECT_GT(differences(first, other), 0);
    EXPECT_EQ(differences(other, direct(L"Other words")), 0);
}

TEST_F(GLESDrawerText, CachedTextIsOneStripPerTexture) {
    loadSans();
    TextLayout layout;
    cached(L"AB C", layout);
    const TextCacheEntry* entry = drawer->getTextCacheEntry(layout);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->batches.size(), 1u);
    EXPECT_EQ(entry->batches[0].texture, drawer->getImage(L"SansA")->texture);
    EXPECT_EQ(entry->batches[0].firstVertex, 0);
    // Six vertices per glyph, the space included.
    EXPECT_EQ(entry->batches[0].vertexCount, 24);
    EXPECT_NE(entry->vertexArray, 0u);
    EXPECT_NE(entry->vertexBuffer, 0u);
}

TEST_F(GLESDrawerText, CachedTextIsDroppedAfter1800IdleFramesAndRebuilt) {
    loadSans();
    TextLayout layout;
    const auto first = cached(L"Ageing", layout);
    const TextCacheEntry* entry = drawer->getTextCacheEntry(layout);
    ASSERT_NE(entry, nullptr);
    // cached() ended one frame already.
    EXPECT_EQ(entry->idleFrames, 1);
    const GLuint buffer = entry->vertexBuffer;
    for (int frame = 1; frame < ::GLESDrawer::kTextCacheIdleFrames; ++frame) {
        drawer->endFrame();
    }
    ASSERT_NE(drawer->getTextCacheEntry(layout), nullptr);
    EXPECT_EQ(drawer->getTextCacheEntry(layout)->idleFrames, 1800);
    drawer->endFrame();
    EXPECT_EQ(drawer->getTextCacheEntry(layout), nullptr);
    EXPECT_FALSE(glIsBuffer(buffer));

    // Drawn again, the same glyphs come back from the layout, whatever text is passed.
    const auto rebuilt = cached(L"Not this", layout);
    ASSERT_NE(drawer->getTextCacheEntry(layout), nullptr);
    EXPECT_EQ(differences(first, rebuilt), 0);

    // A draw starts the count again.
    for (int frame = 0; frame < 1000; ++frame) {
        drawer->endFrame();
    }
    cached(L"", layout);
    for (int frame = 0; frame < 1000; ++frame) {
        drawer->endFrame();
    }
    EXPECT_NE(drawer->getTextCacheEntry(layout), nullptr);
}

// Characters loaded late are laid out and cached like the atlas's own.
TEST_F(GLESDrawerText, CachedTextWithLateGlyphsDrawsAsDirectText) {
    loadSans();
    ASSERT_EQ(drawer->getImage(L"Sans\u00e9"), nullptr);
    const std::wstring text = L"\u00e9t\u00e9 \u03a9";
    const auto directFrame = direct(text);
    EXPECT_NE(drawer->getImage(L"Sans\u03a9"), nullptr);
    TextLayout layout;
    EXPECT_EQ(differences(directFrame, cached(text, layout)), 0);
    EXPECT_FALSE(inkBox(directFrame).empty());
}

// Text over a full atlas and its successor is cached as one strip per texture.
TEST_F(GLESDrawerText, CachedTextOverTwoAtlasesIsAStripPerTexture) {
    loadSans();
    const GLuint first = drawer->getImage(L"SansA")->texture;
    LogCapture log;
    // CJK ideographs are not in DejaVu Sans: take Cyrillic, Greek and the rest in turn.
    std::wstring overflowing;
    for (wchar_t ch = 0x0100; ch < 0x2000 && !log.contains(L"GLESDrawer: New atlas initialised."); ++ch) {
        drawer->drawTextDirect(std::wstring(1, ch), L"Sans", kOrigin, 1000.0f, 0, 1.0f, kWhite, 1.0f);
        if (log.contains(L"GLESDrawer: New atlas initialised.")) {
            overflowing = std::wstring(1, ch);
        }
    }
    ASSERT_FALSE(overflowing.empty()) << "the atlas never filled";
    const DrawerImage* image = drawer->getImage(L"Sans" + overflowing);
    ASSERT_NE(image, nullptr);

    // Cached text over both textures: a strip per texture, textures in increasing order.
    TextLayout layout;
    const std::wstring text = L"AB" + overflowing + L"C";
    const auto cachedFrame = cached(text, layout);
    const TextCacheEntry* entry = drawer->getTextCacheEntry(layout);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->batches.size(), 2u);
    EXPECT_LT(entry->batches[0].texture, entry->batches[1].texture);
    EXPECT_EQ(entry->batches[0].vertexCount + entry->batches[1].vertexCount, 24);
    EXPECT_EQ(entry->batches[1].firstVertex, entry->batches[0].vertexCount);
    EXPECT_EQ(differences(cachedFrame, direct(text)), 0);

    EXPECT_EQ(entry->batches[0].texture, first);
    EXPECT_EQ(entry->batches[1].texture, image->texture);

    // Releasing the font drops the cached text that used both textures.
    drawer->releaseFont(L"Sans");
    EXPECT_EQ(drawer->getTextCacheEntry(layout), nullptr);
}

TEST_F(GLESDrawerText, AMissingFontCachesNoText) {
    openWindow(kWindowWidth, kWindowHeight);
    initialiseDrawer(kWindowWidth, kWindowHeight, kWindowWidth, kWindowHeight);
    drawer->loadFont(L"NoSuchFontAnywhere", 24.0f, L"Nope");
    TextLayout layout;
    EXPECT_TRUE(allBlack(frame([&] {
        drawer->drawTextDirect(L"Nothing", L"Nope", kOrigin, 1000.0f, 0, 1.0f, kWhite, 1.0f);
        drawer->drawText(L"Nothing", L"Nope", layout, kOrigin, 1000.0f, 0, 1.0f, kWhite, 1.0f);
    })));
    EXPECT_TRUE(layout.empty());
    EXPECT_EQ(drawer->getTextCacheEntry(layout), nullptr);
}

TEST_F(GLESDrawerText, ReleaseFontDropsItsCachedText) {
    loadSans();
    TextLayout layout;
    cached(L"Gone soon \u00e9", layout);
    ASSERT_NE(drawer->getTextCacheEntry(layout), nullptr);
    drawer->releaseFont(L"Sans");
    EXPECT_EQ(drawer->getTextCacheEntry(layout), nullptr);
    // The layout still holds its glyphs, but nothing is drawn from it.
    EXPECT_TRUE(allBlack(cached(L"Gone soon", layout)));
    EXPECT_EQ(drawer->getTextCacheEntry(layout), nullptr);
}

}  // namespace gltext
