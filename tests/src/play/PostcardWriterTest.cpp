/*
 * Checks where postcards are saved, what they are called, what they contain and when saving is
 * refused. A frame of RGB bytes goes to save, which returns the path, or an empty string on
 * refusal; the file may be written later. A test must therefore call waitUntilWritten or destroy
 * the writer before it decodes the PNG.
 */
#include "src/play/PostcardWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "PngFiles.h"
#include "TestSupport.h"

namespace {

std::filesystem::path home() {
    // HOME must be set, because a path cannot be built from a null pointer.
    return std::getenv("HOME");
}

// The bytes count up from base and wrap at 256, so the rows of these small frames differ and a
// missing flip shows.
std::vector<unsigned char> frame(int width, int height, unsigned char base) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < width * height * 3; ++i)
        rgb.push_back(static_cast<unsigned char>(base + i));
    return rgb;
}

}  // namespace

// The pictures folder the user-dirs file names (its $HOME substituted), else ~/Pictures; in it
// the game's folder, made with every missing level when a postcard is taken.
TEST(PostcardWriter, LandsInThePicturesFolderOrItsFallback) {
    const struct {
        const char* name;
        std::string userDirs;  // "" for no user-dirs.dirs
        std::filesystem::path folder;
    } cases[] = {
        {"no user-dirs.dirs", "", home() / "Pictures" / "Lunnet"},
        {"XDG_PICTURES_DIR", "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_PICTURES_DIR=\"$HOME/Bilder/Urlaub\"\n",
         home() / "Bilder" / "Urlaub" / "Lunnet"},
    };
    const std::filesystem::path userDirs =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This deletes the real file under XDG_CONFIG_HOME, so the tests must run with that
        // variable set to a scratch folder. Removing it first also keeps one case's settings from
        // the next.
        std::filesystem::remove(userDirs);
        if (!c.userDirs.empty()) {
            testsupport::writeBytes(userDirs, c.userDirs);
        }
        EXPECT_EQ(PostcardWriter::defaultFolder(), c.folder.wstring());

        std::wstring path;
        {
            PostcardWriter writer;
            path = writer.save(frame(3, 2, 0), 3, 2, 42);
        }  // writes what waits before it goes
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(std::filesystem::path(path).parent_path(), c.folder);
        const testsupport::DecodedPng png = testsupport::decodePng(path);
        // The picture comes out with its rows reversed: the last row handed to save is the top row
        // of the PNG.
        EXPECT_EQ(png.rgb, testsupport::flipRows(frame(3, 2, 0), 3, 2));
        EXPECT_EQ(png.texts.at("Lunnet world"), "42");
    }
}

TEST(PostcardWriter, NamesThePostcardAfterTheWorldAndTheTime) {
    // tm_year counts from 1900 and tm_mon from 0, so this is 2 January 2026.
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 5;
    EXPECT_EQ(PostcardWriter::baseName(1767225600, when), L"lunnet-1767225600-2026-01-02-030405");
    // A negative world number keeps its sign, hence the two hyphens.
    EXPECT_EQ(PostcardWriter::baseName(-7, when), L"lunnet--7-2026-01-02-030405");

    // Postcards taken within one second each get a name of their own.
    testsupport::TempDir dir;
    PostcardWriter writer(dir.wide());
    std::vector<std::wstring> paths;
    for (unsigned char i = 0; i < 3; ++i) {
        paths.push_back(writer.save(frame(2, 2, i), 2, 2, 9));
        // Waiting puts each file on disk before the next name is chosen. The differing base bytes
        // then show that no postcard replaced an earlier one.
        writer.waitUntilWritten();
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        ASSERT_FALSE(paths[i].empty());
        const std::string name = std::filesystem::path(paths[i]).filename().string();
        // rfind with position 0 tests for a prefix. The rest of the name depends on the clock.
        EXPECT_EQ(name.rfind("lunnet-9-", 0), 0u) << name;
        const testsupport::DecodedPng png = testsupport::decodePng(paths[i]);
        EXPECT_EQ(png.rgb, testsupport::flipRows(frame(2, 2, static_cast<unsigned char>(i)), 2, 2)) << name;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(paths[i], paths[j]);
    }
}

TEST(PostcardWriter, RefusesWhatItCannotSave) {
    testsupport::TempDir dir;
    // No folder can be made beneath an ordinary file, which forces the second failure below.
    testsupport::writeBytes(dir / "blocked", "a file where the folder should be");
    const struct {
        const char* name;
        std::filesystem::path folder;
        std::vector<unsigned char> rgb;
        std::wstring logged;
    } cases[] = {
        {"frame of the wrong size", dir / "cards", std::vector<unsigned char>(5),
         L"PostcardWriter: The frame read"},
        {"folder cannot be made", dir / "blocked" / "cards", frame(2, 2, 0),
         L"PostcardWriter: Could not make"},
    };
    // A 2 × 2 frame needs 2 × 2 × 3 = 12 bytes, so the 5 of the first case are refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        PostcardWriter writer(c.folder.wstring());
        EXPECT_EQ(writer.save(std::vector<unsigned char>(c.rgb), 2, 2, 1), L"");
        EXPECT_TRUE(log.containsPrefix(c.logged));
    }
    // The frame's size must be checked before the folder is made, so a refused frame leaves no
    // empty folder behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "cards"));
}
