#include "src/music/WavetableOscillator.h"

#include <cstddef>

namespace {

// 2π to seven digits: the tables are defined with this value, in single precision.
constexpr float kTwoPi = 6.283185f;

// Frequencies up to which table k is used; above the last, the highest table.
constexpr float kTableLimits[WavetableOscillator::kNumTables - 1] = {440.0f,  660.0f,  880.0f,
                                                                     1100.0f, 1320.0f, 1540.0f};

// One table entry: the sum over `harmonics` of 0.5 × sin(2π × h × j / 1024) / h, in single
// precision throughout (argument, sine and running sum rounded to float, h increasing).
template <typename Harmonics>
void fillTable(WavetableOscillator::Table& table, Harmonics harmonics) {
    for (int j = 0; j < WavetableOscillator::kTableLength; ++j) {
        float sum = 0.0f;
        harmonics([&](int h) {
            const float harmonic = static_cast<float>(h);
            const float argument =
                kTwoPi * harmonic * static_cast<float>(j) / WavetableOscillator::kTableLengthF;
            const float sine = static_cast<float>(std::sin(static_cast<double>(argument)));
            sum += 0.5f * sine / harmonic;
        });
        table[static_cast<size_t>(j)] = sum;
    }
}

}  // namespace

WavetableOscillator::Tables::Tables() {
    for (int k = 0; k < kNumTables; ++k) {
        const int limit = 128 >> k;
        // Sawtooth: every harmonic 1 … limit − 1.
        fillTable(saw[static_cast<size_t>(k)], [limit](auto&& add) {
            for (int h = 1; h <= limit - 1; ++h) {
                add(h);
            }
        });
        // Square: odd harmonics 1 … 2 × limit − 1.
        fillTable(square[static_cast<size_t>(k)], [limit](auto&& add) {
            for (int h = 1; h <= 2 * limit - 1; h += 2) {
                add(h);
            }
        });
    }
}

const WavetableOscillator::Tables& WavetableOscillator::sharedTables() {
    static const Tables tables;
    return tables;
}

const float* WavetableOscillator::tableBase() {
    static_assert(offsetof(Tables, square) == kNumTables * kTableLength * sizeof(float) &&
                      offsetof(Tables, pastTheEnd) == 2 * kNumTables * kTableLength * sizeof(float),
                  "the tables lie one after another");
    return sharedTables().saw[0].data();
}

int WavetableOscillator::tableIndexFor(float frequency) {
    int k = 0;
    while (k < kNumTables - 1 && !(frequency <= kTableLimits[k])) {
        ++k;
    }
    return k;
}

WavetableOscillator::WavetableOscillator() {
    const Tables& tables = sharedTables();
    sawTable = &tables.saw[0];
    squareTable = &tables.square[0];
}

void WavetableOscillator::setFrequency(float frequency, int table) {
    const Tables& tables = sharedTables();
    sawTable = &tables.saw[static_cast<size_t>(table)];
    squareTable = &tables.square[static_cast<size_t>(table)];
    phaseStep = kTableLengthF / (static_cast<float>(kSynthSampleRate) / frequency);
}
