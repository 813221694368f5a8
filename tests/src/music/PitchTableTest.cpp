#include "src/music/PitchTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"

using testsupport::LogCapture;
using testsupport::TempDir;
using testsupport::writeBytes;

// A pitch-file line is a usable pitch only when the value the table stores (a quarter of it,
// which the distance voices play unchanged) is a normal, finite, positive float. Anything
// else is a bad line: logged, its row left without a value.
TEST(PitchTable, LinesThatAreNoUsableFrequencyAfterScalingAreBadLines) {
    const struct {
        const char* line;
        std::optional<float> stored;
    } cases[] = {
        // 1e-45 is the smallest float and a quarter of it is 0; 1e-40 is subnormal already;
        // 4e-38 is normal but a quarter of it is not, while a quarter of 5e-38 still is;
        // 3.5e38 is beyond the largest float.
        {"220", 55.0f},        {"1e-45", std::nullopt}, {"1e-40", std::nullopt}, {"4e-38", std::nullopt},
        {"5e-38", 1.25e-38f},  {"0", std::nullopt},     {"-0", std::nullopt},    {"-5", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt},   {"1e99", std::nullopt},  {"3.5e38", std::nullopt},
        {"3.4e38", 8.5e37f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        const auto path = dir / "p.txt";
        // Row 0 always has a value, so the file makes a column whatever row 1 holds.
        writeBytes(path, std::string("440\n") + c.line + "\n");
        LogCapture log;
        PitchTable table;
        ASSERT_TRUE(table.loadFile(path.wstring()));
        EXPECT_EQ(table.hasValue(1, 0), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(table.lookup(1, 0), c.stored);
        } else {
            EXPECT_EQ(table.lookup(1, 0), 110.0f) << "row 1 plays row 0's value";
            EXPECT_TRUE(log.contains(L"PitchTable: Skipping line 2 of " + path.wstring() + L": \"" +
                                     std::wstring(c.line, c.line + std::char_traits<char>::length(c.line)) +
                                     L"\" is not a usable pitch."));
        }
    }
}

// Values given by the program go through the same rule.
TEST(PitchTable, AddColumnLeavesUnusableValuesOut) {
    PitchTable table;
    table.addColumn(L"given", {440.0f, 1e-45f, 0.0f, 660.0f});
    ASSERT_EQ(table.getColumnCount(), 1);
    EXPECT_EQ(table.getValueCount(0), 2);
    EXPECT_FALSE(table.hasValue(1, 0));
    EXPECT_EQ(table.lookup(2, 0), 110.0f);
    EXPECT_EQ(table.lookup(3, 0), 165.0f);

    table.addColumn(L"nothing usable", {1e-45f, -1.0f});
    EXPECT_EQ(table.getColumnCount(), 1);
}

// A pitch file is a .txt file as the file system names it: "MINOR.TXT" is one on Windows,
// which ignores case, and not elsewhere, where it is another name.
TEST(PitchTable, LoadsTxtFilesByTheFileSystemsRuleForCase) {
    TempDir dir;
    const std::string scale = "220\n247\n262\n294\n330\n349\n392\n440\n";
    writeBytes(dir / "major.txt", scale);
    writeBytes(dir / "MINOR.TXT", scale);
    writeBytes(dir / "notes.dat", scale);
    PitchTable table;
    EXPECT_EQ(table.loadDirectory(dir.wide()), FilePath::namesIgnoreCase ? 2 : 1);
    EXPECT_EQ(table.getColumnCount(), FilePath::namesIgnoreCase ? 2 : 1);
}
