/*
 * Builds a table of 2^(j/64) once during static initialization, from 1 upwards.
 */
#include "src/music/Drive.h"

const std::array<double, 64> Drive::kExp2Sixtyfourths = [] {
    std::array<double, 64> table{};
    for (int j = 0; j < 64; ++j) {
        table[static_cast<size_t>(j)] = std::exp2(static_cast<double>(j) / 64.0);
    }
    return table;
}();
