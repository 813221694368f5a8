#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The game's pitch table: one column per pitch file, eight rows. The c-th file read (in the
// order of the folder listing, which is sorted by name) gives column c, and its line r gives
// row r, stored × 0.25 (a file value v sounds at v Hz through the direction voices, whose
// octave doubles twice what they are given).
//
// Files are read leniently: a line of the first eight that does not start with a usable pitch
// (a positive number whose stored quarter is still a normal float; text after the number is
// allowed) leaves its row without a value and is logged, lines after the eighth are ignored (logged once),
// and a file with fewer lines leaves its higher rows empty. `lookup` answers a row without a value with the
// nearest lower row that has one. A file without any value adds no column. Main thread only; fixed once
// loaded.
class PitchTable {
public:
    static constexpr int kNumRows = 8;
    // A file value v is stored as v × kStoredScale.
    static constexpr float kStoredScale = 0.25f;

    // Appends a column for every usable .txt file in `directory` (FilePath::hasExtension: also
    // .TXT where the file system ignores case); returns how many it added.
    // A missing folder adds nothing and logs it.
    int loadDirectory(const std::wstring& directory);
    // Appends the file's values as a new column; false (and no column) when it cannot be
    // opened or holds no value.
    bool loadFile(const std::wstring& path);
    // Appends a column of values given as they would stand in a file (Hz), from row 0 on;
    // unusable values leave their rows empty, and a column without any value is not added.
    void addColumn(const std::wstring& name, const std::vector<float>& fileValues);

    [[nodiscard]] int getColumnCount() const { return static_cast<int>(columns.size()); }
    // Rows of the column that have a value of their own (1…8); 0 for a column that does not
    // exist.
    [[nodiscard]] int getValueCount(int column) const;
    // Whether the row has a value of its own (rather than borrowing a lower row's).
    [[nodiscard]] bool hasValue(int row, int column) const;
    [[nodiscard]] std::wstring getColumnName(int column) const;
    // The stored value of row, column; a row without a value falls back to the nearest lower
    // row that has one. Empty for a row outside 0…7, an unknown column, or when no row up to
    // this one has a value.
    [[nodiscard]] std::optional<float> lookup(int row, int column) const;

private:
    struct Column {
        std::wstring name;
        std::array<std::optional<float>, kNumRows> values{};
    };

    std::vector<Column> columns;
};
