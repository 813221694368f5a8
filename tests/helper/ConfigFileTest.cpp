/*
 * Checks how ConfigFile reads settings of the form "key value", answers for them and writes them
 * back as sorted UTF-8 with a byte order mark. Many tests hold the object in an inner block,
 * because the file is expected to be complete once the object is gone; the bytes are read after
 * that block. Others open the same path a second time to show that what was written reads back
 * unchanged. Damaged, overlong or unwritable files must leave the settings usable.
 */
#include "engine/helper/ConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "engine/helper/UTF8File.h"

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

// The third field is the key used in the file. The fifth is the default, which set() falls back on
// when a value is refused and nothing was stored before: "-1" for "-w".
std::vector<CmdLineParam> twoParams() {
    return {CmdLineParam{L"width", L"--width", L"-w", true, L"-1", nullptr},
            CmdLineParam{L"window", L"--window", L"-win", false, L"0", nullptr}};
}

// Every line of the file is one that reading takes back whole.
void expectEveryLineReadable(const std::filesystem::path& path) {
    // A failed ASSERT leaves just this helper, not the calling test. The line end is not part of
    // the size compared, and the message shows 20 characters so that a huge line does not flood
    // the output.
    const std::string text = readBytes(path);
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    std::istringstream lines(text.substr(3));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), UTF8File::kMaxLineBytes) << line.substr(0, 20);
    }
}

}  // namespace

TEST(ConfigFile, DefaultPathIsInTheApplicationDataFolder) {
    // The variable has to be set, since a path cannot be built from a null pointer.
    EXPECT_EQ(ConfigFile::defaultPath(),
              std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Lunnet" / "config.txt");
}

TEST(ConfigFile, ReadingRules) {
    TempDir dir;
    const auto path = dir / "config.txt";
    writeBytes(path,
               "\xEF\xBB\xBF-w 1024\n"
               " leading space\n"
               "-d\n"
               "emptyvalue \n"
               "-a two words\n"
               "x 1\n"
               "x 2\n"
               "\n"
               "-h 600");
    // A line splits at its first space, so "-a two words" has the value "two words". Without a
    // space the key is its own value, as with "-d". An empty key, from a leading space or an empty
    // line, and an empty value make no entry.
    ConfigFile config(twoParams(), path.wstring());
    EXPECT_TRUE(config.existed());
    EXPECT_EQ(config.get(L"-w"), L"1024");
    // A parameter that is not in the file reads as empty here, not as its default "0".
    EXPECT_EQ(config.get(L"-win"), L"");
    EXPECT_EQ(config.get(L"-d"), L"-d");
    EXPECT_EQ(config.get(L"-a"), L"two words");
    EXPECT_EQ(config.get(L"x"), L"2") << "a later line replaces an earlier one";
    EXPECT_EQ(config.get(L"-h"), L"600") << "a last line without line end counts";
    EXPECT_EQ(config.getEntries().count(L""), 0u);
    EXPECT_EQ(config.getEntries().count(L"emptyvalue"), 0u);
}

TEST(ConfigFile, WritesSortedEntriesWithValuesOnly) {
    TempDir dir;
    // The Lunnet folder does not exist yet in the fresh temporary folder, so writing has to make
    // it too.
    const auto path = dir / "Lunnet" / "config.txt";
    {
        ConfigFile config(twoParams(), path.wstring());
        EXPECT_FALSE(config.existed());
        // Set in another order than expected in the file. Sorting goes by character code: '-'
        // comes before 'B', and 'B' before 'b'. The entry without a value is left out.
        config.set(L"-w", L"800");
        config.set(L"b", L"x");
        config.set(L"B", L"y");
        config.set(L"empty", L"");
    }
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF-w 800\nB y\nb x\n");
}

TEST(ConfigFile, RememberChangesOneEntryAndKeepsTheRest) {
    TempDir dir;
    const auto path = dir / "Lunnet" / "config.txt";
    ConfigFile::remember(L"-win", L"1", path.wstring());
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF-win 1\n") << "a missing file is made with the one entry";

    // The last line has no line end, yet the new entry must not be glued to it. "-w" sorts before
    // "-win" because it is a prefix of it.
    writeBytes(path, "\xEF\xBB\xBF-a SDL\n-win 0\nx two words\n-w 800");
    ConfigFile::remember(L"-win", L"1", path.wstring());
    ConfigFile::remember(L"-vol", L"60", path.wstring());
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF-a SDL\n-vol 60\n-w 800\n-win 1\nx two words\n");

    ConfigFile::remember(L"-vol", L"6\n0", path.wstring());
    // Opened without parameters, so the answer can come from the stored line alone and not from a
    // default.
    ConfigFile config({}, path.wstring());
    EXPECT_EQ(config.get(L"-vol"), L"60") << "a value that would not read back keeps the one stored";
}

TEST(ConfigFile, WhatIsWrittenReadsBackTheSame) {
    TempDir dir;
    const auto path = dir / "config.txt";
    // Found by fuzzing: a line end converted twice (CR CR LF) left "800\r" as the value, which
    // was written back and then read as "800".
    writeBytes(path, "-w  800\r\r\n-h\n\n noKey\n-d GLImmediateDrawer trailing words\n-a \xFF\xFEJACK\n");
    // Kept outside the block so that the entries outlive the first object, whose end may rewrite
    // the file before the second one reads it.
    std::map<std::wstring, std::wstring> first;
    {
        ConfigFile config(twoParams(), path.wstring());
        // One space separates key and value; the second belongs to the value. Both carriage
        // returns are dropped, since a value keeping one would lose it at the next reading.
        EXPECT_EQ(config.get(L"-w"), L" 800");
        first = config.getEntries();
    }
    ConfigFile again(twoParams(), path.wstring());
    EXPECT_EQ(again.getEntries(), first);
}

TEST(ConfigFile, BadFilesNeverStopTheProgram) {
    TempDir dir;
    const auto path = dir / "config.txt";
    // 37 is odd, so each run of 256 steps goes through every byte value once. The 3000 bytes thus
    // contain zeros, line ends and invalid UTF-8.
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        binary += static_cast<char>(i * 37 & 0xFF);
    }
    const std::string contents[] = {
        "",
        binary,
        "\xFF\xFE-w 5\n\xC3\x28 \xA0\xA1\n",
        "-w 1\n" + std::string(20000, 'k') + " v\n-h 2\n",
    };
    // What else survives depends on the content, so the checks ask just for the byte order mark
    // and the entry set afterwards.
    for (const std::string& content : contents) {
        writeBytes(path, content);
        {
            ConfigFile config(twoParams(), path.wstring());
            config.set(L"-win", L"1");
        }
        const std::string written = readBytes(path);
        EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_NE(written.find("-win 1\n"), std::string::npos);
    }
}

TEST(ConfigFile, OverlongLineIsSkippedAndTheRestRead) {
    TempDir dir;
    const auto path = dir / "config.txt";
    writeBytes(path, "-w 1\n" + std::string(20000, 'k') + " v\n-h 2\n");
    {
        // Nothing is set in this block, and still the file comes out rewritten, sorted and without
        // the overlong line.
        ConfigFile config(twoParams(), path.wstring());
        EXPECT_EQ(config.get(L"-w"), L"1");
        EXPECT_EQ(config.get(L"-h"), L"2");
        // One entry more than the two lines written below; an entry can exist in memory without
        // getting a line.
        EXPECT_EQ(config.getEntries().size(), 3u);
    }
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF-h 2\n-w 1\n");
}

// A value whose line could not be read back (too long in UTF-8, or holding a line end) is not
// remembered: the entry keeps its previous value, or takes its parameter's default when it had
// none; a key no parameter uses is left without a value.
TEST(ConfigFile, ValuesThatWouldNotReadBackAreNotRemembered) {
    // The largest value, in bytes, that still fits on a line after a key of two characters and a
    // space.
    const size_t room = UTF8File::kMaxLineBytes - 3;  // "-w " or "-d " before the value
    const std::wstring euro = L"\u20AC";              // three bytes in UTF-8
    auto repeat = [](const std::wstring& piece, size_t count) {
        std::wstring text;
        for (size_t i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    // The euro cases rely on integer division: with a room of 10 bytes, 10 / 3 = 3 signs take 9
    // bytes and fit, while 4 signs take 12 and do not. The value with a zero gives its length, and
    // its literal is split so that the digits after "\0" do not become part of the escape.
    const struct {
        const char* name;
        std::string file;
        std::wstring key;
        std::wstring value;
        std::wstring stored;
    } cases[] = {
        {"longest that fits", "-w 800\n", L"-w", std::wstring(room, L'x'), std::wstring(room, L'x')},
        {"one byte more keeps the previous", "-w 800\n", L"-w", std::wstring(room + 1, L'x'), L"800"},
        {"counted in UTF-8 bytes", "-w 800\n", L"-w", repeat(euro, room / 3), repeat(euro, room / 3)},
        {"counted in UTF-8 bytes, too long", "-w 800\n", L"-w", repeat(euro, room / 3 + 1), L"800"},
        {"no previous value: the default", "-h 2\n", L"-w", std::wstring(20000, L'x'), L"-1"},
        {"no file: the default", "", L"-w", std::wstring(20000, L'x'), L"-1"},
        {"line end", "-w 800\n", L"-w", L"8\n00", L"800"},
        {"carriage return at the end", "-w 800\n", L"-w", L"800\r", L"800"},
        {"carriage return inside", "-w 800\n", L"-w", L"8\r00", L"8\r00"},
        {"zero character", "-w 800\n", L"-w",
         std::wstring(L"8\0"
                      L"00",
                      4),
         L"800"},
        {"unused key", "", L"-x", std::wstring(20000, L'x'), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "config.txt";
        // An empty text means that no file is made, which is not the same as an empty file.
        if (!c.file.empty()) {
            writeBytes(path, c.file);
        }
        testsupport::LogCapture log;
        {
            ConfigFile config(twoParams(), path.wstring());
            config.set(c.key, c.value);
            EXPECT_EQ(config.get(c.key), c.stored);
        }
        // A refused value has to leave a message, and an accepted one must leave none.
        EXPECT_EQ(log.messages.empty(), c.value == c.stored);
        expectEveryLineReadable(path);
        // Read again from disk: memory and file must agree on the value, also when it was replaced
        // by the previous one or the default.
        ConfigFile again(twoParams(), path.wstring());
        EXPECT_EQ(again.get(c.key), c.stored);
    }
}

// Invalid UTF-8 grows when read (each bad byte becomes U+FFFD, three bytes): a 6000-byte Latin-1
// value comes back as an 18000-byte one. It is not written back; the settings after it survive
// every later start.
TEST(ConfigFile, ValuesThatGrewWhenReadAreNotWrittenBack) {
    TempDir dir;
    const auto path = dir / "config.txt";
    // 0xE9 followed by another 0xE9 is no valid UTF-8, so each byte is replaced separately.
    const std::string latin1(6000, '\xE9');
    writeBytes(path, "-a " + latin1 + "\n-w " + latin1 + "\n-win 1\nx 5\ny " + latin1 + "\n");
    const std::vector<CmdLineParam> params = {
        CmdLineParam{L"width", L"--width", L"-w", true, L"-1", nullptr},
        CmdLineParam{L"window", L"--window", L"-win", false, L"0", nullptr},
        CmdLineParam{L"audioAPI", L"--audio-api", L"-a", true, L"SDL", nullptr},
    };
    // The first round reads the damaged file and writes it back; the second reads the result. A
    // line that had grown past the limit would be lost only then.
    for (int start = 0; start < 2; ++start) {
        ConfigFile config(params, path.wstring());
        EXPECT_EQ(config.get(L"-win"), L"1");
        EXPECT_EQ(config.get(L"x"), L"5");
    }
    // "-a" and "-w" fall back to their defaults, "SDL" and "-1". "y" belongs to no parameter and
    // has no default, so its line disappears.
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF-a SDL\n-w -1\n-win 1\nx 5\n");
}

TEST(ConfigFile, FolderThatCannotBeCreatedIsLoggedAndHarmless) {
    TempDir dir;
    // A file where the settings folder should be: the folder cannot be made, even by root.
    writeBytes(dir / "Lunnet", "in the way");
    const auto path = dir / "Lunnet" / "config.txt";
    // Starts before the object is made and outlives it, so that a message from its last write is
    // caught as well.
    testsupport::LogCapture log;
    {
        ConfigFile config(twoParams(), path.wstring());
        EXPECT_FALSE(config.existed());
        config.set(L"-w", L"5");
    }
    EXPECT_EQ(readBytes(dir / "Lunnet"), "in the way");
    EXPECT_TRUE(log.containsPrefix(L"UTF8File: Could not open file: "));
}
