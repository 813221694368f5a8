/*
 * Checks how text is broken into lines and placed, with made-up glyphs of equal width so that
 * positions can be worked out by hand. The fixture fills a glyph map with the space and a to d;
 * other characters go to a scripted callback, which adds the glyph to the same map or refuses it.
 * Results are compared as positions or as a string with a bar at each change of line. Map,
 * callback record and layout live for a whole test, so a second layout sees the glyphs loaded by
 * the first.
 */
#include "engine/drawing/TextLayout.h"

#include <gtest/gtest.h>

#include "engine/helper/CodePoints.h"

#include <string>
#include <vector>

namespace textlayout {

// At scale 1 and alignment 0, glyph n of a line, counted from 0, stands at x = 10n + 1, and the
// first line at y = -8.
constexpr float kAdvance = 10.0f;
constexpr float kBearing = 1.0f;
constexpr float kTop = 8.0f;
constexpr float kLineHeight = 20.0f;
// The space, the map's first entry, has a line height of its own: a line feed uses that one.
constexpr float kFirstEntryLineHeight = 12.0f;

GlyphMetrics metricsFor(char32_t character, float lineHeight = kLineHeight) {
    GlyphMetrics metrics;
    metrics.entryName = L"F" + WideCodePoints::encode(character);
    metrics.width = 8.0f;
    metrics.bearingX = kBearing;
    metrics.advance = kAdvance;
    metrics.top = kTop;
    metrics.lineHeight = lineHeight;
    return metrics;
}

// Answers missing glyphs found in `available` (adding them to the map) and fails the rest.
class ScriptedCallback : public ::TextLayout::MissingGlyphCallback {
public:
    GlyphMap::iterator onMissingGlyph(char32_t character, GlyphMap& glyphs,
                                      const std::wstring& fontName) override {
        requests += WideCodePoints::encode(character);
        fontNames.push_back(fontName);
        // Decoded first, because a wide string may hold one character as a surrogate pair, which a
        // search for a single char32_t would miss.
        if (WideCodePoints(available).toUtf32().find(character) == std::u32string::npos) {
            return glyphs.end();
        }
        return glyphs.emplace(character, metricsFor(character)).first;
    }

    std::wstring available;
    std::wstring requests;
    std::vector<std::wstring> fontNames;
};

class TextLayoutFixture : public testing::Test {
protected:
    TextLayoutFixture() {
        glyphs.emplace(U' ', metricsFor(U' ', kFirstEntryLineHeight));
        for (char32_t c : std::u32string(U"abcd")) {
            glyphs.emplace(c, metricsFor(c));
        }
    }

    ::TextLayout& layOut(const std::wstring& text, float maxWidth, float scale = 1.0f, int alignment = 0) {
        return layout.layout(text, glyphs, maxWidth, scale, alignment, L"F", &callback);
    }

    // The layout's characters, a '|' wherever y changes (a new line).
    [[nodiscard]] std::wstring lines() const {
        // Only placed glyphs are seen here: several empty lines in a row give a single bar, and
        // empty lines before the first or after the last glyph give none.
        std::wstring out;
        for (size_t i = 0; i < layout.size(); ++i) {
            if (i > 0 && layout[i].y != layout[i - 1].y) {
                out += L'|';
            }
            out += WideCodePoints::encode(layout[i].character);
        }
        return out;
    }

    GlyphMap glyphs;
    ScriptedCallback callback;
    ::TextLayout layout;
};

// The suite carries the class's name; inside this namespace it names the fixture.
using TextLayout = TextLayoutFixture;

TEST_F(TextLayout, LineFeedStartsALineOneFirstEntryLineHeightLower) {
    // At scale 2 the first glyph is at x = 2, y = -16 and the second at x = 22. The line feed
    // leads down by 2 × 12 = 24, to y = 8.
    const float scale = 2.0f;
    ::TextLayout& result = layOut(L"ab\ncd", 1000.0f, scale);

    EXPECT_EQ(&result, &layout);
    ASSERT_EQ(layout.size(), 4u);
    EXPECT_EQ(lines(), L"ab|cd");
    EXPECT_EQ(layout[0].imageName, L"Fa");
    EXPECT_FLOAT_EQ(layout[0].x, scale * kBearing);
    EXPECT_FLOAT_EQ(layout[1].x, scale * (kAdvance + kBearing));
    EXPECT_FLOAT_EQ(layout[0].y, -scale * kTop);
    EXPECT_FLOAT_EQ(layout[0].advance, scale * kAdvance);
    EXPECT_FLOAT_EQ(layout[2].x, scale * kBearing);
    EXPECT_FLOAT_EQ(layout[2].y - layout[0].y, scale * kFirstEntryLineHeight);
    EXPECT_TRUE(callback.requests.empty()) << "a line feed is never asked for as a glyph";
}

TEST_F(TextLayout, EmptyLinesAddHeightButNoGlyphs) {
    layOut(L"a\n\nb\n", 1000.0f);

    EXPECT_EQ(lines(), L"a|b");
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_FLOAT_EQ(layout[1].y - layout[0].y, 2.0f * kFirstEntryLineHeight);
}

TEST_F(TextLayout, WrapsAtTheLastSpaceOrMovesTwoGlyphsDown) {
    // The fourth a would end at 40, past 35, with no space to break at, so the third and fourth go
    // down together. After them and the space, the first b would end at 40 too; the line breaks at
    // the space, which is not kept.
    layOut(L"aaaa bbbb", 35.0f);

    EXPECT_EQ(lines(), L"aa|aa|bb|bb");
    ASSERT_EQ(layout.size(), 8u);
    for (size_t i = 0; i < layout.size(); ++i) {
        EXPECT_FLOAT_EQ(layout[i].x, (i % 2 == 0 ? 0.0f : kAdvance) + kBearing) << "glyph " << i;
        // A wrap steps down by the current glyph's line height.
        EXPECT_FLOAT_EQ(layout[i].y, static_cast<float>(i / 2) * kLineHeight - kTop) << "glyph " << i;
    }
}

TEST_F(TextLayout, WrapGoesOnFromTheWordAfterTheSpaceWhenAGlyphWasLeftOut) {
    // 'X' cannot be loaded. When 'c' does not fit, "a b" breaks at its space and the text goes
    // on from 'b', not from the character after it.
    layOut(L"a bXcd", 35.0f);

    // Up to b the line is 30 wide and X adds nothing, so c would end at 40, past 35. On the new
    // line b, c and d end at 30 and fit.
    EXPECT_EQ(lines(), L"a|bcd");
}

TEST_F(TextLayout, AlignmentShiftsEveryLine) {
    struct Case {
        int alignment;
        float shiftOfWidth40;
        float shiftOfWidth20;
    };
    // Alignment 1 shifts a line by half the free room and 2 by all of it: (100 - 40) / 2 = 30 and
    // 100 - 40 = 60 for the wide line. The values 3 and -1 shift by the full 100, whatever the
    // line's width.
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {1, 30.0f, 40.0f}, {2, 60.0f, 80.0f}, {3, 100.0f, 100.0f}, {-1, 100.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(c.alignment));
        layOut(L"aaaa\nbb", 100.0f, 1.0f, c.alignment);

        ASSERT_EQ(layout.size(), 6u);
        EXPECT_FLOAT_EQ(layout[0].x, kBearing + c.shiftOfWidth40);
        EXPECT_FLOAT_EQ(layout[3].x, 3.0f * kAdvance + kBearing + c.shiftOfWidth40);
        EXPECT_FLOAT_EQ(layout[4].x, kBearing + c.shiftOfWidth20);
    }
}

TEST_F(TextLayout, AlignLineMovesTheLineIntoTheLayout) {
    std::vector<LayoutGlyph> line = {{L"Fa", 1.0f, -8.0f, 10.0f, L'a'}, {L"Fb", 11.0f, -8.0f, 10.0f, L'b'}};
    // With 100 of room, a line width of 20 and alignment 2, each x grows by 80. The glyphs leave
    // the caller's vector, which ends up empty.
    layout.alignLine(line, 100.0f, 20.0f, 2);

    EXPECT_TRUE(line.empty());
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_FLOAT_EQ(layout[0].x, 81.0f);
    EXPECT_FLOAT_EQ(layout[1].x, 91.0f);
    EXPECT_EQ(layout[1].imageName, L"Fb");
}

TEST_F(TextLayout, MissingGlyphsComeFromTheCallbackOrAreLeftOut) {
    callback.available = L"e";
    layOut(L"aXeb", 1000.0f);

    EXPECT_EQ(callback.requests, L"Xe");
    EXPECT_EQ(callback.fontNames, (std::vector<std::wstring>{L"F", L"F"}));
    EXPECT_EQ(lines(), L"aeb");
    ASSERT_EQ(layout.size(), 3u);
    // The left-out 'X' takes no room.
    EXPECT_FLOAT_EQ(layout[1].x, kAdvance + kBearing);
    EXPECT_EQ(layout[1].imageName, L"Fe");

    // 'e' is in the map now; 'X' is asked for again.
    layOut(L"eX", 1000.0f);
    // The record runs on from the first call: X and e from there, then X once more, since a
    // refused glyph does not enter the map.
    EXPECT_EQ(callback.requests, L"XeX");
    EXPECT_EQ(lines(), L"e");

    // Without a callback, missing characters are left out.
    layout.layout(L"aZb", glyphs, 1000.0f, 1.0f, 0, L"F", nullptr);
    EXPECT_EQ(lines(), L"ab");
}

TEST_F(TextLayout, LinesTooNarrowForTwoGlyphsStillHoldEveryGlyphAndEnd) {
    // Every glyph is 10 wide. Each case must end (a hang fails through the test timeout).
    struct Case {
        const wchar_t* text;
        float maxWidth;
        const wchar_t* expected;
    };
    // At width 25 the third a would end at 30, so two glyphs go down and one stays; the next line
    // does the same, and the last two fit. Where not even one glyph fits, a line still takes one,
    // so the text moves forward.
    const Case cases[] = {
        {L"ab cd", 5.0f, L"a|b|c|d"}, {L"ab cd", 15.0f, L"a|b|c|d"},
        {L"ab cd", 0.0f, L"a|b|c|d"}, {L"ab cd", -10.0f, L"a|b|c|d"},
        {L"aaaa", 5.0f, L"a|a|a|a"},  {L"aaaa", 25.0f, L"a|a|aa"},
        {L" a", 5.0f, L"a"},          {L"a\n b", 5.0f, L"a|b"},
        {L"  ", 5.0f, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "maxWidth " << c.maxWidth << " text " << testing::PrintToString(c.text));
        layOut(c.text, c.maxWidth);
        EXPECT_EQ(lines(), c.expected);
    }
}

TEST_F(TextLayout, LongTextInANarrowBoxEnds) {
    std::wstring text;
    for (int i = 0; i < 2000; ++i) {
        text += (i % 7 == 6) ? L' ' : static_cast<wchar_t>(L'a' + i % 4);
    }
    for (float maxWidth : {0.0f, 9.0f, 19.0f, 35.0f, 1000.0f}) {
        layOut(text, maxWidth);
        // 285 of the 2000 characters are spaces, which a break may drop. The other 1715 are
        // letters from the map, so the bound holds however many spaces go.
        EXPECT_GT(layout.size(), 1500u) << "maxWidth " << maxWidth;
    }
}

TEST_F(TextLayout, LayingOutAgainReplacesTheGlyphs) {
    layOut(L"abcd", 1000.0f);
    layOut(L"ba", 1000.0f);

    EXPECT_EQ(lines(), L"ba");
    layout.clear();
    EXPECT_TRUE(layout.empty());
}

TEST_F(TextLayout, ACharacterAboveTheBasicPlaneIsOneGlyph) {
    // On Windows the wide string holds U+1F600 as a surrogate pair; it is still one character.
    const std::wstring face = WideCodePoints::encode(U'\U0001F600');
    callback.available = face;

    layOut(L"a" + face + L"b", 1000.0f);

    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[1].character, U'\U0001F600');
    EXPECT_EQ(layout[1].imageName, L"F" + face);
    EXPECT_EQ(layout[2].x - layout[1].x, kAdvance);
    EXPECT_EQ(callback.requests, face);
}

TEST_F(TextLayout, SurrogatePairsWrapLikeAnyOtherCharacter) {
    // The same text with 'x' in place of U+1F600 gives the same lines: resuming after a break
    // never lands inside a pair.
    const std::wstring face = WideCodePoints::encode(U'\U0001F600');
    // Both characters get the same metrics from the callback, so the positions in the two layouts
    // can be compared exactly.
    callback.available = face + L"x";
    for (const std::wstring& pattern :
         {std::wstring(L"axbxaxb xa"), std::wstring(L"xxxx xx"), std::wstring(L"x")}) {
        std::wstring withPairs;
        for (wchar_t c : pattern) {
            withPairs += c == L'x' ? face : std::wstring(1, c);
        }
        for (float maxWidth : {5.0f, 25.0f, 35.0f, 1000.0f}) {
            SCOPED_TRACE(testing::Message()
                         << "maxWidth " << maxWidth << " pattern " << testing::PrintToString(pattern));
            layOut(pattern, maxWidth);
            std::wstring expected;
            for (wchar_t c : lines()) {
                expected += c == L'x' ? face : std::wstring(1, c);
            }
            // This has to be a copy, since the next layOut replaces the glyphs held by the layout.
            const std::vector<LayoutGlyph> plain = layout.getGlyphs();
            layOut(withPairs, maxWidth);
            EXPECT_EQ(lines(), expected);
            ASSERT_EQ(layout.size(), plain.size());
            for (size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(layout[i].x, plain[i].x);
                EXPECT_EQ(layout[i].y, plain[i].y);
            }
        }
    }
}

TEST_F(TextLayout, AnUnpairedSurrogateIsAskedForAsTheReplacementCharacter) {
    callback.available = L"\uFFFD";
    for (const std::wstring& text : {std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"a",
                                     L"a" + std::wstring(1, static_cast<wchar_t>(0xDE00))}) {
        callback.requests.clear();
        // Left in the map, the glyph loaded for the first text would serve the second one too, and
        // no request would be recorded for it.
        glyphs.erase(U'\uFFFD');
        layOut(text, 1000.0f);
        ASSERT_EQ(layout.size(), 2u);
        EXPECT_EQ(callback.requests, L"\uFFFD");
        EXPECT_TRUE(layout[0].character == U'\uFFFD' || layout[1].character == U'\uFFFD');
    }
}

}  // namespace textlayout
