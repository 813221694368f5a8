/*
 * Pins down how text passes between wide strings in memory and UTF-8 bytes on disk: conversion in
 * both directions, writing behind a byte-order mark, and line reading with its length limit.
 * Setting a path opens nothing for writing; the file appears with the first write. Reading goes
 * line by line until `readLine` returns true, and the line handed over with that result still
 * counts. Log messages are part of the checked behaviour, so a `LogCapture` has to be in place
 * before the call that reports.
 */
#include "engine/helper/UTF8File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"

using testsupport::LogCapture;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

// Expected once at the start of a written file, however many writes follow, and never as part of
// the first line read.
const std::string kBom = "\xEF\xBB\xBF";

// Collects the lines up to and including the one that comes with the end-of-file result, so
// "one\n" gives "one" and an empty string. The guard bounds the loop should the end never be
// reported; `lastResult` then stays as it was, which is why callers set it to false first.
std::vector<std::wstring> readAllLines(const std::filesystem::path& path, bool* lastResult = nullptr) {
    UTF8File file(path.wstring());
    std::vector<std::wstring> lines;
    for (int guard = 0; guard < 100000; ++guard) {
        std::wstring line;
        const bool atEnd = file.readLine(line);
        // Stored before the end is checked, because the last read can carry text: a file without a
        // final line end delivers its last line that way.
        lines.push_back(line);
        if (atEnd) {
            if (lastResult != nullptr) {
                *lastResult = atEnd;
            }
            break;
        }
    }
    return lines;
}

}  // namespace

TEST(UTF8File, WideToUtf8Conversion) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    // In the last entry a low surrogate stands in front of a valid pair: it becomes one
    // replacement character and must not disturb the pair behind it.
    std::vector<Case> cases = {
        {L"abc", "abc"},
        {L"\u00E4", "\xC3\xA4"},
        {L"\u20AC", "\xE2\x82\xAC"},
        // A surrogate pair where wchar_t has 16 bits.
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        // A lone surrogate cannot be carried by UTF-8.
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "\xEF\xBF\xBD"},
        {std::wstring(1, static_cast<wchar_t>(0xDE00)) + L"\U0001F600", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    // In 16 bits the cast would cut 0x110000 down to 0, a different case altogether.
    if (sizeof(wchar_t) == 4) {
        // Only a 32-bit wchar_t holds a value above the last code point.
        cases.push_back({std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"});
    }
    for (const auto& c : cases) {
        std::string out = "old";
        UTF8File::wstringToChar(c.wide, out);
        EXPECT_EQ(out, c.utf8);
    }
}

// Empty input is the one case here where the output keeps its old content, so a caller that reuses
// a string would still see the previous text. The opposite conversion does clear its output for an
// empty string.
TEST(UTF8File, EmptyWideStringLeavesOutputAndLogs) {
    LogCapture log;
    std::string out = "unchanged";
    UTF8File::wstringToChar(L"", out);
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(log.contains(L"UTF8File: wstringToChar(); string is empty"));
}

// The number of replacement characters follows how far a sequence was valid. E2 82 is a correct
// start cut short and gives one; in ED A0 80 the second byte is already not allowed after ED, so
// each of the three bytes gives its own. A zero byte ends the text in this direction, while the
// wide to UTF-8 conversion carries it through.
TEST(UTF8File, Utf8ToWideConversion) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"abc", L"abc"},
        {"\xC3\xA4", L"\u00E4"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"", L""},
        {std::string("a\0b", 3), L"a"},  // up to the first zero byte
        {"\xFF", L"\uFFFD"},
        {"a\x80z", L"a\uFFFDz"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xE2\x82", L"\uFFFD"},                  // cut short at the end
        {"\xE2\x82x", L"\uFFFDx"},
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        std::wstring out = L"old";
        UTF8File::charToWstring(c.utf8, out);
        EXPECT_EQ(out, c.wide) << "input of " << c.utf8.size() << " bytes";
    }
}

TEST(UTF8File, WritesByteOrderMarkAndUtf8) {
    TempDir dir;
    const auto path = dir / "out.txt";
    {
        UTF8File file(path.wstring());
        // The second argument asks for a flush, so the bytes can be read while the file is still
        // open for writing.
        file.write(L"\u00E4", true);
        EXPECT_EQ(readBytes(path), kBom + "\xC3\xA4") << "flushed at once";
    }
    EXPECT_EQ(readBytes(path), kBom + "\xC3\xA4");
}

TEST(UTF8File, WritingTruncatesAnExistingFile) {
    TempDir dir;
    const auto path = dir / "out.txt";
    writeBytes(path, "a much longer old content\nwith two lines\n");
    UTF8File file(path.wstring());
    // Not flushed by itself; the flush of the next write brings both out. The byte-order mark is
    // expected only once, and the line ends come from the text, as `write` adds none.
    file.write(L"new\n", false);
    file.write(L"more\n", true);
    EXPECT_EQ(readBytes(path), kBom + "new\nmore\n");
}

TEST(UTF8File, ReadsLinesWithAndWithoutByteOrderMark) {
    TempDir dir;
    // Both rounds use the same path, the second replacing the file with one that has no mark. The
    // lines must come out equal.
    for (const std::string& head : {kBom, std::string()}) {
        const auto path = dir / "in.txt";
        writeBytes(path, head + "first\n\xC3\xA4 second\nlast");
        bool atEnd = false;
        const auto lines = readAllLines(path, &atEnd);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], L"first");
        EXPECT_EQ(lines[1], L"\u00E4 second");
        EXPECT_EQ(lines[2], L"last") << "the last line comes with the end-of-file result";
        EXPECT_TRUE(atEnd);
    }
}

// Two lines that both end in a line feed take three reads, the last one empty. Code that loops
// over `readLine` has to expect that empty line.
TEST(UTF8File, FinalLineEndGivesAnEmptyLastRead) {
    TempDir dir;
    writeBytes(dir / "in.txt", "one\ntwo\n");
    const auto lines = readAllLines(dir / "in.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], L"two");
    EXPECT_EQ(lines[2], L"");
}

TEST(UTF8File, CarriageReturnLineEndsReadLikePlainOnes) {
    TempDir dir;
    writeBytes(dir / "in.txt", "one\r\ntwo\r\n");
    const auto lines = readAllLines(dir / "in.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"one");
    EXPECT_EQ(lines[1], L"two");
}

TEST(UTF8File, LinesReadBackTheSameAfterTheyAreWritten) {
    // A line end converted twice (CR CR LF) once read as a line ending in CR, which a file
    // written from it read back without: a setting changed on every rewrite.
    const std::string contents[] = {
        "one\r\r\ntwo\r\r\r\n",
        "-w  800\r\r\n-h\n",
        "no line end\r\r",
        "mid\rline\r\n",
    };
    TempDir dir;
    // The first content reads as "one", "two" and an empty last line, is written back as
    // "one\ntwo\n", and must then give the same three lines again.
    for (const std::string& content : contents) {
        writeBytes(dir / "in.txt", content);
        const auto lines = readAllLines(dir / "in.txt");
        std::wstring text;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].empty() || lines[i].back() != L'\r') << content;
            // Line ends go between the lines only. One after the last would add another empty line
            // on the second read, and the comparison would fail.
            text += lines[i] + (i + 1 < lines.size() ? L"\n" : L"");
        }
        {
            UTF8File out((dir / "out.txt").wstring());
            out.write(text, true);
        }
        EXPECT_EQ(readAllLines(dir / "out.txt"), lines) << content;
    }
}

TEST(UTF8File, LineLengthLimit) {
    TempDir dir;
    // The limit counts the text without its line end, so a line of exactly this many bytes is
    // still returned whole.
    const std::string longest(UTF8File::kMaxLineBytes, 'a');
    writeBytes(dir / "fits.txt", longest + "\nnext\n");
    const auto fitting = readAllLines(dir / "fits.txt");
    ASSERT_EQ(fitting.size(), 3u);
    EXPECT_EQ(fitting[0].size(), UTF8File::kMaxLineBytes);
    EXPECT_EQ(fitting[1], L"next");
}

// A line over the limit is skipped, said once with its number and the path, and reading goes
// on with the next line: nothing after it is lost.
TEST(UTF8File, OverlongLinesAreSkippedAndReadingGoesOn) {
    // One byte over the limit, the shortest line that is skipped.
    const std::string tooLong(UTF8File::kMaxLineBytes + 1, 'a');
    const struct {
        const char* name;
        std::string content;
        std::vector<std::wstring> lines;
        std::vector<int> skippedLines;
    } cases[] = {
        {"between", "first\n" + tooLong + "\nnext\n", {L"first", L"next", L""}, {2}},
        {"first line", tooLong + "\nnext", {L"next"}, {1}},
        {"two in a row, CR LF",
         "a\r\n" + tooLong + "\r\n" + tooLong + "\r\nb\r\n",
         {L"a", L"b", L""},
         {2, 3}},
        {"last line without line end", "a\n" + tooLong, {L"a", L""}, {2}},
        {"the whole file", std::string(20000, 'x'), {L""}, {1}},
        {"a megabyte", std::string(1 << 20, 'y') + "\nz\n", {L"z", L""}, {1}},
        {"after a byte-order mark", kBom + tooLong + "\n\xC3\xA4\n", {L"\u00E4", L""}, {1}},
    };
    // Line numbers start at 1 and count skipped lines too, so two long lines after "a" are
    // reported as 2 and 3. When the last line is skipped, the read that reaches the end still
    // delivers an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "in.txt";
        writeBytes(path, c.content);
        LogCapture log;
        bool atEnd = false;
        EXPECT_EQ(readAllLines(path, &atEnd), c.lines);
        EXPECT_TRUE(atEnd);
        std::vector<std::wstring> expectedLog;
        for (int line : c.skippedLines) {
            // The message spells the limit out as a number, so a change to `kMaxLineBytes` has to
            // be followed here.
            expectedLog.push_back(L"UTF8File: Line " + std::to_wstring(line) +
                                  L" is longer than 16383 bytes and was skipped: " + path.wstring());
        }
        // Comparing the whole list also rules out extra messages, such as one for each buffer
        // filled while a megabyte is being skipped.
        EXPECT_EQ(log.messages, expectedLog);
    }
}

TEST(UTF8File, BinaryContentReadsWithoutTrouble) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        // 131 is odd, so each run of 256 steps yields every byte value once, zero bytes, line ends
        // and invalid UTF-8 included.
        bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    }
    writeBytes(dir / "bin.txt", bytes);
    const auto lines = readAllLines(dir / "bin.txt");
    EXPECT_FALSE(lines.empty());
}

// A missing file gives the same immediate end as an empty one; only `hasFailed()` and the log tell
// them apart.
TEST(UTF8File, MissingFileReadsAsImmediateEnd) {
    TempDir dir;
    LogCapture log;
    UTF8File file((dir / "missing.txt").wstring());
    std::wstring line = L"untouched";
    EXPECT_TRUE(file.readLine(line));
    EXPECT_TRUE(file.hasFailed());
    EXPECT_TRUE(log.contains(L"UTF8File: Could not open file: " + (dir / "missing.txt").wstring()));
    EXPECT_TRUE(file.readLine(line)) << "a failed file stays at its end";
}

TEST(UTF8File, CreatesOneMissingParentFolder) {
    TempDir dir;
    const auto parent = dir / "Lunnet";
    LogCapture log;
    UTF8File file((parent / "config.txt").wstring());
    file.write(L"x", true);
    EXPECT_EQ(readBytes(parent / "config.txt"), kBom + "x");
    const std::vector<std::wstring> expected = {L"UTF8File: !filePath.getParent().exists()",
                                                L"UTF8File: Created parent dir: " + parent.wstring()};
    EXPECT_EQ(log.messages, expected);
}

// Only the last folder of the path is created, and here its own parent "a" is missing too, so that
// step fails and the open after it as well. The write itself returns normally, which leaves
// `hasFailed()` as the way to notice.
TEST(UTF8File, DeeperMissingFoldersFailToOpen) {
    TempDir dir;
    const auto path = dir / "a" / "b" / "file.txt";
    LogCapture log;
    UTF8File file(path.wstring());
    file.write(L"x", true);
    EXPECT_TRUE(file.hasFailed());
    const std::vector<std::wstring> expected = {
        L"UTF8File: !filePath.getParent().exists()",
        L"UTF8File: checkParentDir() could not create parent dir: " + (dir / "a" / "b").wstring(),
        L"UTF8File: Could not open file: " + path.wstring()};
    EXPECT_EQ(log.messages, expected);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A file constructed without a path fails when it is first used.
TEST(UTF8File, EmptyPathFails) {
    LogCapture log;
    UTF8File file;
    file.write(L"x", true);
    EXPECT_TRUE(file.hasFailed());
    EXPECT_TRUE(log.contains(L"UTF8File: initStream(), filePath is empty"));
}

TEST(UTF8File, SetFilePathWarnsWhenAPathIsSet) {
    TempDir dir;
    LogCapture log;
    UTF8File file;
    file.setFilePath((dir / "a.txt").wstring());
    EXPECT_TRUE(log.messages.empty());
    // The warning does not stop the change: the new path is taken, and as nothing had been written
    // yet, "a.txt" never comes into being.
    file.setFilePath((dir / "b.txt").wstring());
    EXPECT_TRUE(
        log.contains(L"UTF8File::setFilePath(): filePath is not empty. Are you sure you haven't already "
                     L"started writing to "
                     L"a file?"));
    file.write(L"b", true);
    EXPECT_EQ(readBytes(dir / "b.txt"), kBom + "b");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
}

// The settings folder and file of a player whose profile folder is outside ASCII, holding a
// value above the basic plane (a surrogate pair in a 16-bit wchar_t).
TEST(UTF8File, RoundTripsCharactersAboveTheBasicPlaneInAFileNamedWithThem) {
    TempDir dir;
    const std::wstring folder = FilePath::join(dir.wide(), L"Zo\u00EB \u5C71\u7530 \U0001F600");
    const std::wstring path = FilePath::join(folder, L"config \U0001F600.txt");
    const std::vector<std::wstring> lines = {L"-name Zo\u00EB \U0001F600", L"-w 800",
                                             L"\U0001F600\U0010FFFF"};
    {
        UTF8File out(path);
        // No line end follows the third line, so reading gives exactly these three, the last
        // together with the end-of-file result.
        out.write(lines[0] + L"\n" + lines[1] + L"\n" + lines[2], true);
        EXPECT_FALSE(out.hasFailed());
    }
    // Built from UTF-8 literals, independent of the wide names above, so that a folder or file
    // created under a wrongly converted name is not found.
    const auto onDisk = dir.get() / std::filesystem::path(u8"Zo\u00EB \u5C71\u7530 \U0001F600") /
                        std::filesystem::path(u8"config \U0001F600.txt");
    EXPECT_EQ(readBytes(onDisk),
              kBom + "-name Zo\xC3\xAB \xF0\x9F\x98\x80\n-w 800\n\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");

    UTF8File in(path);
    std::vector<std::wstring> read;
    // Stops after ten reads should the end not be reported.
    for (bool atEnd = false; !atEnd && read.size() < 10;) {
        std::wstring line;
        atEnd = in.readLine(line);
        read.push_back(line);
    }
    EXPECT_EQ(read, lines);
}

TEST(UTF8File, AnUnpairedSurrogateIsWrittenAsTheReplacementCharacter) {
    TempDir dir;
    const std::wstring path = FilePath::join(dir.wide(), L"lone.txt");
    {
        UTF8File out(path);
        // 0xD83D is the first half of a pair, but a plain letter follows. Only the half is
        // replaced; the "b" must not be swallowed with it.
        out.write(L"a" + std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"b", true);
    }
    // The "b" is a literal of its own because it is a hex digit and would otherwise be read as
    // part of the escape before it.
    EXPECT_EQ(readBytes(dir / "lone.txt"), kBom + "a\xEF\xBF\xBD" + "b");
    EXPECT_EQ(readAllLines(dir / "lone.txt"), std::vector<std::wstring>{L"a\uFFFDb"});
}

// The line limit counts UTF-8 bytes, four for a character above the basic plane however many
// wide units it takes.
TEST(UTF8File, LineLimitCountsAPairAsFourBytes) {
    const std::wstring face = L"\U0001F600";
    // Four bytes are left for the character, so this line meets the limit exactly; the next one
    // holds one more letter and is a byte over.
    const std::wstring fits = std::wstring(UTF8File::kMaxLineBytes - 4, L'a') + face;
    const std::wstring over = std::wstring(UTF8File::kMaxLineBytes - 3, L'a') + face;
    EXPECT_EQ(UTF8File::utf8Size(face), 4u);
    EXPECT_EQ(UTF8File::utf8Size(fits), UTF8File::kMaxLineBytes);
    EXPECT_TRUE(UTF8File::readsBackAsOneLine(fits));
    EXPECT_EQ(UTF8File::utf8Size(over), UTF8File::kMaxLineBytes + 1);
    EXPECT_FALSE(UTF8File::readsBackAsOneLine(over));

    TempDir dir;
    {
        UTF8File out(FilePath::join(dir.wide(), L"limit.txt"));
        // Writing does not apply the limit: the long line goes to disk and is dropped only when
        // read, with "next" still arriving after it.
        out.write(fits + L"\n" + over + L"\nnext", true);
    }
    LogCapture log;
    EXPECT_EQ(readAllLines(dir / "limit.txt"), (std::vector<std::wstring>{fits, L"next"}));
}
