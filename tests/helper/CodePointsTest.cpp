/*
 * Checks how CodePoints converts between code points, text in 16-bit or 32-bit units, and UTF-8,
 * and how it cuts text to a number of code points. The fixture builds input in two ways: text()
 * goes through the append under test, while units() casts raw values and so can make text that is
 * malformed. The typed tests run once for each unit width and ask kHasPairs where the expected
 * units differ. Broken input is expected to turn into U+FFFD and not to stop a conversion.
 */
#include "engine/helper/CodePoints.h"

#include <gtest/gtest.h>

#include <string>

// One body over every unit width: char16_t runs the UTF-16 path (Windows' wchar_t) on every
// platform, char32_t the UTF-32 one, and wchar_t whichever this platform has.
template <typename Unit>
class CodePointsTest : public testing::Test {
protected:
    using Points = ::CodePoints<Unit>;
    using String = std::basic_string<Unit>;

    // The text of these code points in this width's units.
    static String text(const std::u32string& points) {
        // Built with the append under test, so a fault there shows up both here and in what is
        // compared with it; the tests that need independent input use units().
        String out;
        for (char32_t c : points) {
            Points::append(c, out);
        }
        return out;
    }

    // The cast keeps the low bits only: in 16-bit units 0x1F600 would become 0xF600. Callers pass
    // values above 0xFFFF only where kHasPairs is false.
    static String units(std::initializer_list<unsigned> values) {
        String out;
        for (unsigned v : values) {
            out += static_cast<Unit>(v);
        }
        return out;
    }
};

using UnitTypes = testing::Types<char16_t, char32_t, wchar_t>;
TYPED_TEST_SUITE(CodePointsTest, UnitTypes);

TYPED_TEST(CodePointsTest, RoundTripsEveryPlaneThroughUnitsAndUtf8) {
    using Points = typename TestFixture::Points;
    // The literal after the emoji is split because a hex escape takes as many hex digits as
    // follow, and "\x80b" would be read as one escape. The last case gives its length, as a plain
    // literal would end at the zero.
    const struct {
        std::u32string points;
        std::string utf8;
    } cases[] = {
        {U"abc", "abc"},
        {U"Zo\u00EB \u5C71\u7530", "Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0"},
        {U"\U0001F600", "\xF0\x9F\x98\x80"},
        {U"a\U0001F600b\U0010FFFF",
         "a\xF0\x9F\x98\x80"
         "b\xF4\x8F\xBF\xBF"},
        {U"\U00010000\uFFFF\uE000", "\xF0\x90\x80\x80\xEF\xBF\xBF\xEE\x80\x80"},
        {std::u32string(U"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "UTF-8 " << testing::PrintToString(c.utf8));
        const auto units = TestFixture::text(c.points);
        EXPECT_EQ(Points(units).toUtf32(), c.points);
        EXPECT_EQ(Points::count(units), c.points.size());
        EXPECT_EQ(Points::toUtf8(units), c.utf8);
        EXPECT_EQ(Points::utf8Size(units), c.utf8.size());
        EXPECT_EQ(Points::fromUtf8(c.utf8), units);
    }
}

TYPED_TEST(CodePointsTest, ACharacterAboveTheBasicPlaneTakesTwoUnitsOnlyInUtf16) {
    using Points = typename TestFixture::Points;
    const auto face = Points::encode(U'\U0001F600');
    // An ordinary if, so both branches compile for each width and just one runs.
    if (Points::kHasPairs) {
        EXPECT_EQ(face, TestFixture::units({0xD83D, 0xDE00}));
    } else {
        EXPECT_EQ(face, TestFixture::units({0x1F600}));
    }
    // decode moves i past what it read: from 0 to 2 for a pair, to 1 for a single 32-bit unit.
    size_t i = 0;
    EXPECT_EQ(Points::decode(face.data(), face.size(), i), U'\U0001F600');
    EXPECT_EQ(i, face.size());
}

TYPED_TEST(CodePointsTest, UnitsThatAreNoCodePointReadAsTheReplacementCharacter) {
    using Points = typename TestFixture::Points;
    // Surrogates alone or in the wrong order; in 32-bit units also values above U+10FFFF.
    const struct {
        std::initializer_list<unsigned> units;
        std::u32string points;
    } cases[] = {
        {{0xD83D}, U"\uFFFD"},
        {{0xDE00}, U"\uFFFD"},
        {{0xD83D, 'a'}, U"\uFFFDa"},
        {{'a', 0xD83D}, U"a\uFFFD"},
        {{0xDE00, 0xD83D}, U"\uFFFD\uFFFD"},
        // A high surrogate pairs with the low one right after it; in 32-bit units nothing pairs.
        {{0xD83D, 0xD83D, 0xDE00}, Points::kHasPairs ? U"\uFFFD\U0001F600" : U"\uFFFD\uFFFD\uFFFD"},
    };
    // The text is checked as code points and again as UTF-8, where it has to equal the bytes of
    // the expected code points written directly.
    for (const auto& c : cases) {
        const auto units = TestFixture::units(c.units);
        SCOPED_TRACE(testing::Message()
                     << "units " << testing::PrintToString(std::u32string(units.begin(), units.end())));
        EXPECT_EQ(Points(units).toUtf32(), c.points);
        // Written out, each replacement is the three bytes of U+FFFD.
        EXPECT_EQ(Points::utf8Size(units), Points::toUtf8(units).size());
        EXPECT_EQ(Points::toUtf8(units), Points::toUtf8(TestFixture::text(c.points)));
    }
    // Not for 16-bit units: there the cast turns 0x110000 into 0, which is a valid code point and
    // would not be replaced.
    if (!Points::kHasPairs) {
        EXPECT_EQ(Points(TestFixture::units({0x110000})).toUtf32(), U"\uFFFD");
    }
    // Appending what is no code point appends U+FFFD.
    EXPECT_EQ(Points::encode(0xD800), Points::encode(0xFFFD));
    EXPECT_EQ(Points::encode(0x110000), Points::encode(0xFFFD));
}

TYPED_TEST(CodePointsTest, CutsNeverSplitAPair) {
    using Points = typename TestFixture::Points;
    const auto text = TestFixture::text(U"ab\U0001F600c");
    // The units the emoji takes. A limit of 3 code points therefore gives 2 + 2 = 4 units with
    // pairs and 3 without; a limit beyond the end gives the whole text.
    const size_t pair = Points::kHasPairs ? 2 : 1;
    const struct {
        size_t maxCodePoints;
        size_t units;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2 + pair}, {4, 3 + pair}, {99, 3 + pair}};
    for (const auto& c : cases) {
        EXPECT_EQ(Points::prefixUnits(text, c.maxCodePoints), c.units) << "max " << c.maxCodePoints;
        EXPECT_EQ(Points::truncated(text, c.maxCodePoints), text.substr(0, c.units));
    }
}

TYPED_TEST(CodePointsTest, MalformedUtf8BecomesReplacementCharacters) {
    using Points = typename TestFixture::Points;
    // The number of replacements matters. A sequence that starts well but breaks off counts once,
    // as F0 9F 98 does; where the second byte is already impossible, as in F4 90, each byte counts
    // by itself.
    const struct {
        std::string utf8;
        std::u32string points;
    } cases[] = {
        {"\xFF", U"\uFFFD"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                                          // overlong
        {"\xED\xA0\xBD\xED\xB8\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // a pair in CESU-8
        {"\xF0\x9F\x98", U"\uFFFD"},                                            // cut short
        {"\xF0\x9F\x98x", U"\uFFFDx"},
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Points(Points::fromUtf8(c.utf8)).toUtf32(), c.points) << testing::PrintToString(c.utf8);
    }
}
