/*
 * Checks FilePath in two parts: splitting and joining, which work on the text of a path, and the
 * questions put to the file system and the environment. The latter use a fresh temporary folder,
 * or change HOME, XDG_CONFIG_HOME, user-dirs.dirs or the override for tests. These settings belong
 * to the whole process, so each test that changes them puts them back or removes its file at the
 * end. Failures are expected as empty or false results, in some cases with a log message that
 * LogCapture picks up.
 */
#include "engine/helper/FilePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

struct PathCase {
    const wchar_t* path;
    const wchar_t* parent;
    const wchar_t* fileName;
    const wchar_t* baseName;
};

}  // namespace

TEST(FilePath, SplitsPathsAtTheLastSeparator) {
    // Without a separator the parent is the path itself, but for "/b.txt" it is empty. The base
    // name loses just the part after the last dot, so "b.tar.gz" gives "b.tar", and a dot in a
    // folder's name does not count.
    const PathCase cases[] = {
        {L"/a/b.txt", L"/a", L"b.txt", L"b"},
        {L"b.txt", L"b.txt", L"b.txt", L"b"},
        {L"/b.txt", L"", L"b.txt", L"b"},
        {L"/a/b.tar.gz", L"/a", L"b.tar.gz", L"b.tar"},
        {L"/a/README", L"/a", L"README", L"README"},
        {L"/a.d/file", L"/a.d", L"file", L"file"},
        {L"", L"", L"", L""},
    };
    for (const PathCase& c : cases) {
        const FilePath path(c.path);
        EXPECT_EQ(path.getParent(), c.parent) << c.path;
        EXPECT_EQ(path.getFileName(), c.fileName) << c.path;
        EXPECT_EQ(path.getBaseName(), c.baseName) << c.path;
    }
}

TEST(FilePath, JoinAlwaysInsertsOneSeparator) {
    // An empty folder gives a path from the root, not a relative one, and a separator already
    // there is not merged with the new one.
    EXPECT_EQ(FilePath::join(L"", L"x"), L"/x");
    EXPECT_EQ(FilePath::join(L"/a/", L"x"), L"/a//x");
    EXPECT_EQ(FilePath::join(L"/a", L"x"), L"/a/x");
}

TEST(FilePath, ExtensionOfFilesDirectoriesAndMissingPaths) {
    TempDir dir;
    testsupport::writeBytes(dir / "b.tar.gz", "x");
    testsupport::writeBytes(dir / "README", "x");
    std::filesystem::create_directory(dir / "sub.d");

    EXPECT_EQ(FilePath((dir / "b.tar.gz").wstring()).getExtension(), L"gz");
    // Without a dot the whole path is the extension.
    EXPECT_EQ(FilePath((dir / "README").wstring()).getExtension(), (dir / "README").wstring());
    // A folder has no extension, whatever dots its name contains; this is why the file system is
    // asked at all.
    EXPECT_EQ(FilePath((dir / "sub.d").wstring()).getExtension(), L"");
    EXPECT_EQ(FilePath(L"").getExtension(), L"");

    LogCapture log;
    // A path that does not exist is still split as text, but asking whether it is a folder fails
    // and is logged.
    EXPECT_EQ(FilePath((dir / "missing.ogg").wstring()).getExtension(), L"ogg");
    EXPECT_TRUE(log.containsPrefix(L"FilePath::isDirectory() error: "));
}

// Extensions ignore case where the file system does (Windows), and only there.
TEST(FilePath, HasExtensionFollowsTheFileSystemsCase) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.txt");
    // Of these names only folder.txt exists; the others show that a missing file is judged by its
    // name. The part after the last dot must match whole: "ttxt" is not "txt", a name without a
    // dot never matches, and "scale." matches the empty extension.
    const struct {
        std::wstring name;
        const wchar_t* extension;
        bool matches;
    } cases[] = {
        {L"scale.txt", L"txt", true},
        {L"SCALE.TXT", L"txt", FilePath::namesIgnoreCase},
        {L"loop.Ogg", L"ogg", FilePath::namesIgnoreCase},
        {L"loop.ogg", L"OGG", FilePath::namesIgnoreCase},
        {L"Zo\u00EB \U0001F600.png", L"png", true},
        {L"scale.txt.bak", L"txt", false},
        {L"scale.tx", L"txt", false},
        {L"scale.ttxt", L"txt", false},
        {L"txt", L"txt", false},
        {L".txt", L"txt", true},
        {L"scale.", L"", true},
        {L"folder.txt", L"txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilePath(FilePath::join(dir.wide(), c.name)).hasExtension(c.extension), c.matches)
            << testing::PrintToString(c.name) << " ." << testing::PrintToString(std::wstring(c.extension));
    }
    // Only the file name counts: a dot in a folder's name is no extension.
    EXPECT_FALSE(FilePath(FilePath::join(FilePath::join(dir.wide(), L"a.txt"), L"plain")).hasExtension(L"txt"));
}

TEST(FilePath, ExistsAndIsDirectory) {
    TempDir dir;
    testsupport::writeBytes(dir / "file", "x");
    const FilePath file((dir / "file").wstring());
    const FilePath folder(dir.wide());

    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(folder.exists());
    EXPECT_FALSE(file.isDirectory());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_FALSE(FilePath(L"").exists());
    EXPECT_FALSE(FilePath(L"").isDirectory());

    // Capturing starts after the calls above, so the single message expected comes from the
    // missing path.
    LogCapture log;
    EXPECT_FALSE(FilePath((dir / "nothing").wstring()).isDirectory());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], L"FilePath::isDirectory() error: No such file or directory");
}

TEST(FilePath, CreateDirectoryMakesOneLevelOnly) {
    TempDir dir;
    const FilePath child((dir / "child").wstring());
    EXPECT_TRUE(child.createDirectory());
    EXPECT_TRUE(child.isDirectory());
    EXPECT_FALSE(child.createDirectory()) << "an existing folder is a failure";
    // "a" is missing, and its parent is not made along the way.
    EXPECT_FALSE(FilePath((dir / "a" / "b").wstring()).createDirectory());
    EXPECT_FALSE(FilePath(L"").createDirectory());
}

TEST(FilePath, ListsEntriesSortedWithoutDots) {
    TempDir dir;
    const FilePath folder(dir.wide());
    EXPECT_EQ(folder.getNumEntries(), 0);
    // An index out of range, here in an empty folder, gives an empty text and no failure.
    EXPECT_EQ(folder.getEntry(0), L"");

    // Made in an order that differs from the sorted one. Names compare character by character, not
    // as numbers and not ignoring case: "10" comes before "2", and "C" before "a".
    for (const char* name : {"b.txt", "a.txt", "C.txt", "10.txt", "2.txt"}) {
        testsupport::writeBytes(dir / name, "x");
    }
    std::filesystem::create_directory(dir / "sub");

    ASSERT_EQ(folder.getNumEntries(), 6);
    const wchar_t* expected[] = {L"10.txt", L"2.txt", L"C.txt", L"a.txt", L"b.txt", L"sub"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(folder.getEntry(i), FilePath::join(dir.wide(), expected[i]));
    }
    EXPECT_EQ(folder.getEntry(6), L"");
    EXPECT_EQ(folder.getEntry(-1), L"");
    EXPECT_EQ(folder.getEntries().size(), 6u);

    // A file asked for its entries answers like an empty folder.
    const FilePath file((dir / "a.txt").wstring());
    EXPECT_EQ(file.getNumEntries(), 0);
    EXPECT_EQ(file.getEntry(0), L"");
}

TEST(FilePath, UserFoldersFollowTheEnvironment) {
    TempDir dir;
    // Copied into strings because setenv may invalidate the pointers getenv returned. Both
    // variables must be set, as a string cannot be made from a null pointer.
    const std::string savedHome = std::getenv("HOME");
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME");

    // The slash added at the end must not appear in the answer, or joined paths would have two.
    setenv("HOME", (dir.get().string() + "/").c_str(), 1);
    EXPECT_EQ(FilePath::getHomeDir(), dir.wide());

    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    EXPECT_EQ(FilePath::getAppDataDir(), (dir / "cfg").wstring());

    // A relative XDG_CONFIG_HOME is not allowed; the home's .config takes its place.
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(FilePath::getAppDataDir(), (dir / ".config").wstring());
    // Missing and relative are treated alike: both lead to .config in the home folder.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FilePath::getAppDataDir(), (dir / ".config").wstring());
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".config")) << "a fresh account gets the folder";

    // Later tests use the same environment. The checks above are EXPECTs, which let the test go
    // on, so these lines are reached even after a failed check.
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

// HOME and XDG_CONFIG_HOME are the test's own (TestMain.cpp).
TEST(FilePath, UserDirsComeFromUserDirsDirsElseTheHomesFolder) {
    const std::wstring home = FilePath::getHomeDir();
    const std::filesystem::path dirsFile =
        std::filesystem::path(FilePath::getAppDataDir()) / "user-dirs.dirs";
    struct Case {
        const char* file;  // null: no user-dirs.dirs
        std::wstring music;
    };
    // The last matching line wins, and quotes, surrounding spaces, a carriage return and a closing
    // slash are dropped. A value counts when it is absolute or begins with $HOME as a whole name;
    // "$HOMEWORK/x" is not taken for $HOME followed by more text.
    const Case cases[] = {
        {nullptr, home + L"/Music"},
        {"# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", home + L"/Musik"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\nXDG_MUSIC_DIR=\"/srv/music/\"\r\n", L"/srv/music"},
        {"  XDG_MUSIC_DIR=\"$HOME\"  \n", home},
        {"XDG_MUSIC_DIR=\"$HOME/a\"\nXDG_MUSIC_DIR=\"$HOME/b\"\n", home + L"/b"},
        {"XDG_MUSIC_DIR=$HOME/Unquoted\n", home + L"/Unquoted"},
        // Nothing usable: the fallback.
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + L"/Music"},
        {"XDG_MUSIC_DIR=\"Music\"\n", home + L"/Music"},
        {"XDG_MUSIC_DIR=\"$HOMEWORK/x\"\n", home + L"/Music"},
        {"XDG_MUSIC_DIR=\"\"\n", home + L"/Music"},
        {"# XDG_MUSIC_DIR=\"/commented/out\"\n", home + L"/Music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file == nullptr ? "(no file)" : c.file);
        // Clears what the previous case wrote, so that the case without a file really has none.
        // Removing a file that is not there is no error.
        std::filesystem::remove(dirsFile);
        if (c.file != nullptr) {
            testsupport::writeBytes(dirsFile, c.file);
        }
        LogCapture log;
        EXPECT_EQ(FilePath::getUserDir(L"MUSIC", L"Music"), c.music);
        // The folders named need not exist, and falling back to the default is normal, so neither
        // is worth a message.
        EXPECT_TRUE(log.messages.empty());
    }
    // Left in place, the last case's file would decide the music folder in later tests.
    std::filesystem::remove(dirsFile);
}

TEST(FilePath, ExeDirIsTheTestProgramsFolder) {
    const std::wstring exeDir = FilePath::getExeDir();
    ASSERT_FALSE(exeDir.empty());
    // Depends on the test program's name: renaming the program breaks this check.
    EXPECT_TRUE(FilePath(FilePath::join(exeDir, L"lunnet_tests")).exists());
}

TEST(FilePath, FontDirsIncludeDejaVu) {
    const std::vector<std::wstring> dirs = FilePath::getFontDirs();
    ASSERT_FALSE(dirs.empty());
    bool found = false;
    for (const std::wstring& dir : dirs) {
        // One folder with the font is enough; once it is found, the || skips the remaining
        // lookups.
        found = found || FilePath(FilePath::join(dir, L"DejaVuSans.ttf")).exists();
    }
    EXPECT_TRUE(found) << "fonts-dejavu-core is installed by setup-deps.sh";
}

// A test program's folders win over HOME, XDG_CONFIG_HOME and user-dirs.dirs while set.
TEST(FilePath, OverriddenUserFoldersReplaceTheSystemsAnswers) {
    TempDir dir;
    const std::wstring home = FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530");
    const std::wstring settings = FilePath::join(home, L"settings");
    // Taken before the override, to compare with after it is lifted.
    const std::wstring systemHome = FilePath::getHomeDir();
    // Written before the override too, because getAppDataDir() then names another folder. The
    // entry proves that the override wins: the music folder must be the one under home, not
    // /srv/music.
    testsupport::writeBytes(std::filesystem::path(FilePath::getAppDataDir()) / "user-dirs.dirs",
                            "XDG_MUSIC_DIR=\"/srv/music\"\n");
    FilePath::overrideUserFoldersForTests(home, settings);
    EXPECT_EQ(FilePath::getHomeDir(), home);
    EXPECT_EQ(FilePath::getAppDataDir(), settings);
    // Neither home nor settings exists in the fresh temporary folder, so more than one level has
    // to be made.
    EXPECT_TRUE(FilePath(settings).isDirectory()) << "made when missing";
    EXPECT_EQ(FilePath::getUserDir(L"MUSIC", L"Music"), FilePath::join(home, L"Music"));
    // Two empty texts lift the override. The music folder then comes from user-dirs.dirs again.
    FilePath::overrideUserFoldersForTests(L"", L"");
    EXPECT_EQ(FilePath::getHomeDir(), systemHome);
    EXPECT_EQ(FilePath::getUserDir(L"MUSIC", L"Music"), L"/srv/music");
    // Has to come after the override is lifted, or the path would point into the temporary folder
    // and the real file would stay.
    std::filesystem::remove(std::filesystem::path(FilePath::getAppDataDir()) / "user-dirs.dirs");
}
