// Pitch files with the sounder on them. The input is cut at its zero bytes into up to four
// pitch files; the table must hold only usable pitches, and notes on every row of every
// column, rendered through ThrumvaleSounder, must give finite samples.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "src/music/PitchTable.h"
#include "src/music/ThrumvaleSounder.h"

namespace {

constexpr size_t kMaxFiles = 4;
constexpr int kFrames = 2048;
constexpr int kBlocks = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path folder = fuzzsupport::scratchDir() / "pitches";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    std::vector<std::string> files = fuzzsupport::split(data, size, '\0');
    if (files.size() > kMaxFiles) {
        files.resize(kMaxFiles);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        fuzzsupport::writeFile(folder / (std::to_string(i) + ".txt"),
                               reinterpret_cast<const uint8_t*>(files[i].data()), files[i].size());
    }

    const auto sounder = std::make_unique<ThrumvaleSounder>(folder.wstring());
    const PitchTable& table = sounder->getPitchTable();
    const int columns = sounder->getPitchColumnCount();
    FUZZ_CHECK(columns >= 1 && columns <= static_cast<int>(kMaxFiles));
    for (int column = 0; column < columns; ++column) {
        FUZZ_CHECK(table.getValueCount(column) >= 1 && table.getValueCount(column) <= PitchTable::kNumRows);
        for (int row = 0; row < PitchTable::kNumRows; ++row) {
            const std::optional<float> pitch = table.lookup(row, column);
            FUZZ_CHECK(!table.hasValue(row, column) || pitch.has_value());
            // A value that would be stored as 0, subnormal or not finite is a bad line.
            FUZZ_CHECK(!pitch || (std::isnormal(*pitch) && *pitch > 0.0f));
        }
    }

    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < PitchTable::kNumRows; ++row) {
            sounder->playDirectionNote((static_cast<float>(row) + 0.5f) / 8.0f, column);
            sounder->playDistanceNote(row, column, static_cast<float>(row) * 100.0f,
                                      static_cast<float>(column % 3) * 0.5f);
        }
    }
    std::vector<float> output(2 * static_cast<size_t>(kFrames));
    for (int block = 0; block < kBlocks; ++block) {
        sounder->process(nullptr, output.data(), kFrames);
        for (float sample : output) {
            FUZZ_CHECK(std::isfinite(sample));
        }
    }
    return 0;
}
