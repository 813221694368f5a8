/*
 * Loads columns of pitch values from text files, one column per file and one value per line.
 * loadDirectory passes each txt entry to loadFile, which parses the lines and hands the accepted
 * values to addColumn, where they are scaled and stored. Lookups by row and column then return the
 * scaled values, with short columns extended by their last one. Bad lines are skipped with a log
 * message instead of rejecting the file.
 */
#include "src/PitchTable.h"

#include <cmath>
#include <cwctype>
#include <sstream>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/UTF8File.h"

namespace {

bool isBlank(const std::wstring& line) {
    for (wchar_t c : line) {
        if (!std::iswspace(static_cast<wint_t>(c))) {
            return false;
        }
    }
    return true;
}

// A whole line holding one finite positive number, surrounding white space allowed.
std::optional<float> parsePitch(std::wistringstream& stream, const std::wstring& line) {
    // The stream is reused, and reading the previous line usually left its end-of-file flag set;
    // without clear() the next extraction would fail.
    stream.clear();
    stream.str(line);
    float value = 0.0f;
    if (!(stream >> value)) {
        return std::nullopt;
    }
    stream >> std::ws;
    // Anything left after the number rejects the line: "440 " passes, "440 Hz" does not.
    if (!stream.eof()) {
        return std::nullopt;
    }
    if (!std::isfinite(value) || !(value > 0.0f)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int PitchTable::loadDirectory(const std::wstring& directory) {
    const FilePath folder(directory);
    if (!folder.isDirectory()) {
        LOG(L"PitchTable: Pitch folder not found: " << directory);
        return 0;
    }
    int added = 0;
    // Columns are numbered in the order the entries are listed, after those already loaded.
    for (const std::wstring& entry : folder.getEntries()) {
        const FilePath file(entry);
        if (!file.exists() || file.getExtension() != L"txt") {
            continue;
        }
        if (loadFile(entry)) {
            ++added;
        }
    }
    return added;
}

bool PitchTable::loadFile(const std::wstring& path) {
    UTF8File file(path);
    std::wistringstream stream;
    std::vector<float> values;
    std::wstring line;
    int lineNumber = 0;
    bool atEnd = false;
    while (!atEnd) {
        line.clear();
        // The end is tested at the top of the loop, so text on a last line without a line break is
        // still parsed.
        atEnd = file.readLine(line);
        ++lineNumber;
        if (isBlank(line)) {
            continue;
        }
        // Tested after the blank check, so blank lines after the eighth value cause no message.
        if (values.size() == kNumRows) {
            LOG(L"PitchTable: Ignoring the lines after the eighth value in " << path);
            break;
        }
        const std::optional<float> value = parsePitch(stream, line);
        if (!value) {
            LOG(L"PitchTable: Skipping line " << lineNumber << L" of " << path << L": \"" << line
                                              << L"\" is not a positive number.");
            continue;
        }
        values.push_back(*value);
    }
    // A read error drops the values collected so far, so a partly read file adds no column.
    if (file.hasFailed()) {
        return false;
    }
    if (values.empty()) {
        LOG(L"PitchTable: No pitch values in " << path << L"; no column added.");
        return false;
    }
    if (values.size() < kNumRows) {
        LOG(L"PitchTable: " << path << L" has " << values.size() << L" of " << kNumRows
                            << L" values; its higher rows play its last value.");
    }
    addColumn(FilePath(path).getFileName(), values);
    return true;
}

void PitchTable::addColumn(const std::wstring& name, const std::vector<float>& fileValues) {
    Column column;
    column.name = name;
    for (float value : fileValues) {
        if (column.count == kNumRows) {
            break;
        }
        column.values[static_cast<size_t>(column.count++)] = value * kStoredScale;
    }
    // An empty column is not stored; lookup relies on this when it takes count - 1 as an index.
    if (column.count > 0) {
        columns.push_back(std::move(column));
    }
}

int PitchTable::getValueCount(int column) const {
    if (column < 0 || column >= getColumnCount()) {
        return 0;
    }
    return columns[static_cast<size_t>(column)].count;
}

std::wstring PitchTable::getColumnName(int column) const {
    if (column < 0 || column >= getColumnCount()) {
        return L"";
    }
    return columns[static_cast<size_t>(column)].name;
}

std::optional<float> PitchTable::lookup(int row, int column) const {
    if (row < 0 || row >= kNumRows || column < 0 || column >= getColumnCount()) {
        return std::nullopt;
    }
    const Column& values = columns[static_cast<size_t>(column)];
    // Rows are filled from 0 without gaps, so the nearest lower row with a value is the last.
    const int usedRow = row < values.count ? row : values.count - 1;
    // With five values in a column, rows 5 to 7 return the value of row 4.
    return values.values[static_cast<size_t>(usedRow)];
}
