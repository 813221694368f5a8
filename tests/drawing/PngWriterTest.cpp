/*
 * Writes small pictures into a temporary folder and decodes them again, so pixels, size and text
 * entries are compared after a full round trip. Refused input must give a reason and leave neither
 * the picture nor a file with .part added to its name. The last test writes over a file named
 * outside ASCII and counts what is then in the folder.
 */
#include "engine/drawing/PngWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PngFiles.h"
#include "TestSupport.h"
#include "engine/helper/FilePath.h"

namespace {

// 5 × 3 pixels, each byte telling its row, column and channel.
std::vector<unsigned char> pattern(int width, int height) {
    // The bytes of a pixel grid stay distinct while x is below 16 and y below 5. In a 5 × 3
    // picture the largest is 160 + 32 + 4 = 196, so the cast cuts nothing off.
    std::vector<unsigned char> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.push_back(static_cast<unsigned char>(80 * c + 16 * y + x));
    return rgb;
}

}  // namespace

TEST(PngWriter, WritesThePixelsTheRightWayUpWithTheirTexts) {
    testsupport::TempDir dir;
    const std::vector<unsigned char> rgb = pattern(5, 3);
    for (const bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom row first" : "top row first");
        const std::filesystem::path file = dir / (bottomUp ? "up.png" : "down.png");
        std::wstring why;
        ASSERT_TRUE(PngWriter::write(file.wstring(), rgb, 5, 3, bottomUp,
                                     {{"Lunnet world", "-17"}, {"Other", ""}}, &why))
            << std::string(why.begin(), why.end());
        const testsupport::DecodedPng png = testsupport::decodePng(file);
        EXPECT_EQ(png.width, 5);
        EXPECT_EQ(png.height, 3);
        // The flag says that the buffer's first row is the lowest one, while the decoded picture
        // starts at the top, so that case expects the rows reversed.
        EXPECT_EQ(png.rgb, bottomUp ? testsupport::flipRows(rgb, 5, 3) : rgb);
        EXPECT_EQ(png.texts.at("Lunnet world"), "-17");
        EXPECT_EQ(png.texts.at("Other"), "");
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    }
}

TEST(PngWriter, RefusesWhatItCannotWriteAndLeavesNoFile) {
    testsupport::TempDir dir;
    // 44 bytes are one short of the 5 × 3 × 3 = 45 the picture needs, and 80 characters are one
    // more than PNG allows in a text keyword.
    const struct {
        const char* name;
        std::filesystem::path file;
        std::vector<unsigned char> rgb;
        int width, height;
        std::string keyword;
    } cases[] = {
        {"too few bytes", dir / "a.png", std::vector<unsigned char>(44), 5, 3, "k"},
        {"no pixels", dir / "b.png", {}, 0, 0, "k"},
        {"empty keyword", dir / "c.png", pattern(5, 3), 5, 3, ""},
        {"keyword too long", dir / "d.png", pattern(5, 3), 5, 3, std::string(80, 'k')},
        {"no such folder", dir / "missing" / "e.png", pattern(5, 3), 5, 3, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring why;
        EXPECT_FALSE(
            PngWriter::write(c.file.wstring(), c.rgb, c.width, c.height, true, {{c.keyword, "1"}}, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(std::filesystem::exists(c.file));
        EXPECT_FALSE(std::filesystem::exists(c.file.string() + ".part"));
    }
}

// A postcard in a pictures folder named outside ASCII, over a file of the same name (renaming
// over a file is refused on Windows unless asked for).
TEST(PngWriter, WritesByTheWideNameAndReplacesAFileThatIsThere) {
    testsupport::TempDir dir;
    const std::u8string name = u8"Zo\u00EB \u5C71\u7530 \U0001F600.png";
    const std::filesystem::path onDisk = dir.get() / std::filesystem::path(name);
    testsupport::writeBytes(onDisk, "an older picture");
    const std::vector<unsigned char> rgb = pattern(2, 2);
    std::wstring why;
    ASSERT_TRUE(PngWriter::write(FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530 \U0001F600.png"), rgb, 2,
                                 2, false, {}, &why))
        << testing::PrintToString(why);
    EXPECT_EQ(testsupport::decodePng(onDisk).rgb, rgb);
    // Counting the entries, instead of looking for one name, also catches a leftover under a
    // wrongly converted name.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.get()), std::filesystem::directory_iterator()),
        1)
        << "no .part file left";
}
