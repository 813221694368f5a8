#include "src/music/PitchTable.h"

#include <algorithm>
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

// Whether a file value makes a pitch the voices can play: the stored value (a quarter of it,
// which the distance voices play unchanged; the direction voices play four times as much) must
// be a normal, finite, positive float. A zero or subnormal one would sound at 0 Hz or as a
// frozen phase.
bool isUsablePitch(float fileValue) {
    return fileValue > 0.0f && std::isnormal(fileValue * PitchTable::kStoredScale);
}

// The number a line starts with, read as a stream reads it (leading white space skipped, text
// after the number allowed), when it is a usable pitch.
std::optional<float> parsePitch(std::wistringstream& stream, const std::wstring& line) {
    stream.clear();
    stream.str(line);
    float value = 0.0f;
    if (!(stream >> value) || !isUsablePitch(value)) {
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
    for (const std::wstring& entry : folder.getEntries()) {
        const FilePath file(entry);
        if (!file.exists() || !file.hasExtension(L"txt")) {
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
    std::vector<std::wstring> lines;
    bool moreLines = false;
    std::wstring line;
    bool atEnd = false;
    while (!atEnd) {
        line.clear();
        atEnd = file.readLine(line);
        if (lines.size() < kNumRows) {
            lines.push_back(line);
        } else if (!isBlank(line)) {
            moreLines = true;
            break;
        }
    }
    if (file.hasFailed()) {
        return false;
    }
    // Blank lines at the end are the file's end, not rows left out.
    while (!lines.empty() && isBlank(lines.back())) {
        lines.pop_back();
    }
    if (moreLines) {
        LOG(L"PitchTable: Ignoring the lines after the eighth in " << path);
    }

    Column column;
    column.name = FilePath(path).getFileName();
    std::wistringstream stream;
    int count = 0;
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::optional<float> value = parsePitch(stream, lines[row]);
        if (!value) {
            LOG(L"PitchTable: Skipping line " << row + 1 << L" of " << path << L": \"" << lines[row]
                                              << L"\" is not a usable pitch.");
            continue;
        }
        column.values[row] = *value * kStoredScale;
        ++count;
    }
    if (count == 0) {
        LOG(L"PitchTable: No pitch values in " << path << L"; no column added.");
        return false;
    }
    if (count < kNumRows) {
        LOG(L"PitchTable: " << path << L" has values for " << count << L" of " << kNumRows
                            << L" rows; the others play the nearest lower row's value.");
    }
    columns.push_back(std::move(column));
    return true;
}

void PitchTable::addColumn(const std::wstring& name, const std::vector<float>& fileValues) {
    Column column;
    column.name = name;
    const size_t rows = std::min(fileValues.size(), static_cast<size_t>(kNumRows));
    bool any = false;
    for (size_t row = 0; row < rows; ++row) {
        if (isUsablePitch(fileValues[row])) {
            column.values[row] = fileValues[row] * kStoredScale;
            any = true;
        }
    }
    if (any) {
        columns.push_back(std::move(column));
    }
}

int PitchTable::getValueCount(int column) const {
    if (column < 0 || column >= getColumnCount()) {
        return 0;
    }
    const auto& values = columns[static_cast<size_t>(column)].values;
    return static_cast<int>(
        std::count_if(values.begin(), values.end(), [](const auto& v) { return v.has_value(); }));
}

bool PitchTable::hasValue(int row, int column) const {
    if (row < 0 || row >= kNumRows || column < 0 || column >= getColumnCount()) {
        return false;
    }
    return columns[static_cast<size_t>(column)].values[static_cast<size_t>(row)].has_value();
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
    const auto& values = columns[static_cast<size_t>(column)].values;
    for (int r = row; r >= 0; --r) {
        if (values[static_cast<size_t>(r)]) {
            return values[static_cast<size_t>(r)];
        }
    }
    return std::nullopt;
}
