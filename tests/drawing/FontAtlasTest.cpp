/*
 * Checks how a font name becomes a file path: the list of folders to search, the order in which
 * folders and extensions are tried, and the names that are turned down. The first two tests depend
 * on the machine's own fonts, while the others build folders in a TempDir and pass them to
 * findFontFileIn, so their results don't depend on what is installed. Nothing found is reported as
 * an empty string throughout, and a refused name also leaves a log line.
 */
#include "engine/drawing/FontAtlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"

namespace fontatlas {

using testsupport::LogCapture;
using testsupport::TempDir;

TEST(FontAtlas, FindsDejaVuSansInTheSystemFonts) {
    const std::wstring path = FontAtlas::findFontFile(L"DejaVuSans");

    ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is installed by setup-deps.sh";
    EXPECT_EQ(FilePath(path).getFileName(), L"DejaVuSans.ttf");
    EXPECT_TRUE(FilePath(path).exists());
    EXPECT_EQ(FontAtlas::findFontFile(L"NoSuchFontNamedLikeThis"), L"");
}

TEST(FontAtlas, SearchesTheSystemFoldersThenFontsBesideTheProgram) {
    const std::vector<std::wstring> dirs = FontAtlas::getFontSearchDirs();
    const std::vector<std::wstring> systemDirs = FilePath::getFontDirs();

    ASSERT_EQ(dirs.size(), systemDirs.size() + 1);
    EXPECT_TRUE(std::equal(systemDirs.begin(), systemDirs.end(), dirs.begin()));
    EXPECT_EQ(dirs.back(), FilePath::join(FilePath::getExeDir(), L"fonts"));
}

TEST(FontAtlas, TrueTypeInAnyFolderComesBeforeOpenType) {
    TempDir root;
    const std::wstring first = (root / "first").wstring();
    const std::wstring second = (root / "second").wstring();
    ASSERT_TRUE(FilePath(first).createDirectory());
    ASSERT_TRUE(FilePath(second).createDirectory());
    // Each file stands for one rule: Both differs in folder and extension, Twice only in folder,
    // Open has no .ttf, and Plain.ttf.ttf has a stem that itself ends in an extension.
    for (const char* file : {"first/Both.otf", "second/Both.ttf", "first/Twice.ttf", "second/Twice.ttf",
                             "second/Open.otf", "first/Plain.ttf.ttf"}) {
        testsupport::writeBytes(root / file, "x");
    }
    const std::vector<std::wstring> dirs = {first, second};

    // The .otf lies in the first folder and still loses, so both folders are tried for .ttf before
    // either is tried for .otf.
    EXPECT_EQ(FontAtlas::findFontFileIn(L"Both", dirs), FilePath::join(second, L"Both.ttf"));
    EXPECT_EQ(FontAtlas::findFontFileIn(L"Twice", dirs), FilePath::join(first, L"Twice.ttf"));
    EXPECT_EQ(FontAtlas::findFontFileIn(L"Open", dirs), FilePath::join(second, L"Open.otf"));
    EXPECT_EQ(FontAtlas::findFontFileIn(L"Plain.ttf", dirs), FilePath::join(first, L"Plain.ttf.ttf"));
    EXPECT_EQ(FontAtlas::findFontFileIn(L"None", dirs), L"");
    EXPECT_EQ(FontAtlas::findFontFileIn(L"Both", {}), L"");
}

TEST(FontAtlas, NamesThatAreNotPlainFileNamesFindNothing) {
    TempDir root;
    const std::wstring fonts = (root / "fonts").wstring();
    ASSERT_TRUE(FilePath(fonts).createDirectory());
    testsupport::writeBytes(root / "Outside.ttf", "x");
    testsupport::writeBytes(root / "fonts" / "Inside.ttf", "x");

    // The last name is built with an explicit length of 8 (six letters, a null, x); without it the
    // string would end at the null and name Inside, which exists.
    const std::vector<std::wstring> names = {L"../Outside",
                                             L"sub/Inside",
                                             L"..\\Outside",
                                             L"",
                                             L".",
                                             L"..",
                                             (root / "Outside").wstring(),
                                             std::wstring(L"Inside\0x", 8)};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        LogCapture log;
        EXPECT_EQ(FontAtlas::findFontFileIn(name, {fonts}), L"");
        EXPECT_TRUE(log.containsPrefix(L"FontAtlas: Font name \""));
    }
    EXPECT_EQ(FontAtlas::findFontFileIn(L"Inside", {fonts}), FilePath::join(fonts, L"Inside.ttf"));
}

}  // namespace fontatlas
