// FilePath on Windows: backslashes and drive letters, names outside ASCII, the shell's folders,
// and the folders a test program puts in their place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "engine/helper/FilePath.h"

using testsupport::TempDir;

namespace {

// A profile folder named in two scripts besides Latin, with a space.
const std::wstring kUserName = L"Zo\u00EB \u5C71\u7530";

bool startsWith(const std::wstring& text, const std::wstring& start) {
    return text.rfind(start, 0) == 0;
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The shell's own answers while it lives; the test's folders again afterwards.
class SystemFolders {
public:
    SystemFolders() { FilePath::overrideUserFoldersForTests(L"", L""); }
    ~SystemFolders() { testsupport::pointUserFoldersAt(home); }
    SystemFolders(const SystemFolders&) = delete;
    SystemFolders& operator=(const SystemFolders&) = delete;

private:
    std::filesystem::path home = FilePath::getHomeDir();
};

}  // namespace

TEST(FilePathWindows, SplitsAtTheLastBackslash) {
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* fileName;
        const wchar_t* baseName;
    } cases[] = {
        {L"C:\\Users\\Zo\u00EB\\b.txt", L"C:\\Users\\Zo\u00EB", L"b.txt", L"b"},
        {L"C:\\b.tar.gz", L"C:", L"b.tar.gz", L"b.tar"},
        {L"C:\\", L"C:", L"", L""},
        {L"\\\\server\\share\\a.png", L"\\\\server\\share", L"a.png", L"a"},
        // A slash is no separator here.
        {L"C:/a/b.txt", L"C:/a/b.txt", L"C:/a/b.txt", L"C:/a/b"},
    };
    for (const auto& c : cases) {
        const FilePath path(c.path);
        EXPECT_EQ(path.getParent(), c.parent) << c.path;
        EXPECT_EQ(path.getFileName(), c.fileName) << c.path;
        EXPECT_EQ(path.getBaseName(), c.baseName) << c.path;
    }
    EXPECT_EQ(FilePath::join(L"C:\\a", L"x"), L"C:\\a\\x");
    EXPECT_EQ(FilePath::join(L"C:\\", L"x"), L"C:\\\\x");
}

TEST(FilePathWindows, DriveRootsAreFolders) {
    const wchar_t* drive = _wgetenv(L"SystemDrive");
    ASSERT_NE(drive, nullptr);
    const std::wstring root = std::wstring(drive) + L"\\";
    EXPECT_TRUE(FilePath(root).exists());
    EXPECT_TRUE(FilePath(root).isDirectory());
    EXPECT_TRUE(FilePath(root).createDirectories()) << "an existing root is a folder already";
    EXPECT_FALSE(FilePath(root).createDirectory());
    EXPECT_GT(FilePath(root).getNumEntries(), 0);
}

// Folders and files named outside ASCII, made, found and listed through the wide calls.
TEST(FilePathWindows, FoldersNamedOutsideAscii) {
    TempDir dir;
    const std::wstring profile = FilePath::join(dir.wide(), kUserName);
    const std::wstring deep = FilePath::join(FilePath::join(profile, L"\u00C9t\u00E9"), L"\U0001F3B5");
    EXPECT_TRUE(FilePath(deep).createDirectories());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(deep)));
    EXPECT_TRUE(FilePath(deep).isDirectory());
    testsupport::writeBytes(std::filesystem::path(profile) / L"\u00E4.txt", "x");

    EXPECT_TRUE(FilePath(FilePath::join(profile, L"\u00E4.txt")).exists());
    EXPECT_FALSE(FilePath(FilePath::join(profile, L"\u00E4.txt")).isDirectory());
    EXPECT_EQ(FilePath(FilePath::join(profile, L"\u00E4.txt")).getExtension(), L"txt");
    ASSERT_EQ(FilePath(profile).getNumEntries(), 2);
    // Sorted by UTF-8 bytes: "\u00C9" (C3 89) before "\u00E4" (C3 A4).
    EXPECT_EQ(FilePath(profile).getEntry(0), FilePath::join(profile, L"\u00C9t\u00E9"));
    EXPECT_EQ(FilePath(profile).getEntry(1), FilePath::join(profile, L"\u00E4.txt"));
}

// The test program's folders stand in for the profile's: a settings folder whose path is not
// ASCII is made and used, and nothing reaches the shell's folders.
TEST(FilePathWindows, OverriddenFoldersReplaceTheShells) {
    TempDir dir;
    const std::wstring home = FilePath::join(dir.wide(), kUserName);
    const std::wstring appData = FilePath::join(FilePath::join(home, L"AppData"), L"Roaming");
    const std::filesystem::path before = FilePath::getHomeDir();
    FilePath::overrideUserFoldersForTests(home, appData);
    EXPECT_EQ(FilePath::getHomeDir(), home);
    EXPECT_EQ(FilePath::getAppDataDir(), appData);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(appData))) << "made when missing";
    EXPECT_EQ(FilePath::getUserDir(L"MUSIC", L"Music"), FilePath::join(home, L"Music"));
    EXPECT_EQ(FilePath::getUserDir(L"PICTURES", L"Pictures"), FilePath::join(home, L"Pictures"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home) / L"Music")) << "never made here";

    const std::wstring settings = FilePath::join(appData, L"Lunnet");
    EXPECT_TRUE(FilePath(settings).createDirectory());
    testsupport::writeBytes(std::filesystem::path(settings) / L"config.txt", "x");
    EXPECT_EQ(FilePath(settings).getEntries(),
              std::vector<std::wstring>{FilePath::join(settings, L"config.txt")});

    testsupport::pointUserFoldersAt(before);
    EXPECT_EQ(FilePath::getHomeDir(), before.wstring());
}

// Without the test's folders, the shell's: the roaming application data, Music and Pictures
// inside the profile (Wine's prefix has them as Windows does). Only read here.
TEST(FilePathWindows, ShellFoldersWithoutTheOverride) {
    SystemFolders system;
    const std::wstring home = FilePath::getHomeDir();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[1], L':') << "a drive's path";
    EXPECT_NE(home.back(), L'\\');
    const std::wstring appData = FilePath::getAppDataDir();
    EXPECT_TRUE(startsWith(appData, home + L"\\")) << appData;
    EXPECT_TRUE(endsWith(appData, L"\\Roaming")) << appData;
    const std::wstring music = FilePath::getUserDir(L"MUSIC", L"Music");
    const std::wstring pictures = FilePath::getUserDir(L"PICTURES", L"Pictures");
    EXPECT_TRUE(startsWith(music, home + L"\\")) << music;
    EXPECT_TRUE(endsWith(music, L"\\Music")) << music;
    EXPECT_TRUE(startsWith(pictures, home + L"\\")) << pictures;
    EXPECT_TRUE(endsWith(pictures, L"\\Pictures")) << pictures;
    // A kind without a known folder falls back to the profile's subfolder.
    EXPECT_EQ(FilePath::getUserDir(L"NOSUCHKIND", L"Elsewhere"), home + L"\\Elsewhere");
}

TEST(FilePathWindows, ExeAndFontFolders) {
    const std::wstring exeDir = FilePath::getExeDir();
    ASSERT_FALSE(exeDir.empty());
    EXPECT_TRUE(FilePath(FilePath::join(exeDir, L"lunnet_engine_tests.exe")).exists()) << exeDir;
    const std::vector<std::wstring> fonts = FilePath::getFontDirs();
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_TRUE(endsWith(fonts[0], L"\\Windows\\Fonts")) << fonts[0];
    EXPECT_TRUE(FilePath(fonts[0]).isDirectory()) << fonts[0];
}
