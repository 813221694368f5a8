#pragma once

#include <array>
#include <cmath>

#include "src/music/FourLanes.h"
#include "src/music/SampleRate.h"

// Band-limited wavetable oscillator. Each table is a truncated Fourier series of the ideal
// waveform (additive synthesis of its harmonics with 1/h amplitudes), and a note reads the
// table whose highest harmonic stays below the Nyquist frequency for its pitch, so higher notes
// use tables with fewer harmonics. All oscillators share one set of 14 tables (sawtooth and
// square, 7 each).
//
// The phase is a table position 0…1024, advanced each frame by 1024 × frequency / 44100 and
// read with linear interpolation; single precision throughout. `blend` and `saw` read at the
// current phase, `advance` moves on: the voice reads first, then advances.
class WavetableOscillator {
public:
    static constexpr int kTableLength = 1024;
    static constexpr int kNumTables = 7;
    using Table = std::array<float, kTableLength>;

    // Band-limited sawtooth and square tables, table k holding fewer harmonics as k rises.
    struct Tables {
        Tables();
        std::array<Table, kNumTables> saw;
        std::array<Table, kNumTables> square;
    };
    // Built once, on first use (thread-safe); never written afterwards.
    static const Tables& sharedTables();
    // Which table a note of this frequency (Hz) reads.
    static int tableIndexFor(float frequency);

    WavetableOscillator();

    // Frequency in Hz, positive and finite; `table` as tableIndexFor chose it (for a detuned
    // oscillator, the table of the note it is detuned from). The phase carries on.
    void setFrequency(float frequency, int table);

    // (1 − squareAmount) × sawtooth + squareAmount × square at the current phase.
    [[nodiscard]] inline float blend(float squareAmount) const;
    // The sawtooth alone at the current phase.
    [[nodiscard]] inline float saw() const { return readTable(*sawTable, phase); }
    inline void advance() { phase = wrapPhase(phase + phaseStep); }

    [[nodiscard]] float getPhase() const { return phase; }
    void setPhase(float newPhase) { phase = newPhase; }
    [[nodiscard]] float getPhaseStep() const { return phaseStep; }
    [[nodiscard]] const Table& getSawTable() const { return *sawTable; }
    [[nodiscard]] const Table& getSquareTable() const { return *squareTable; }

    // Linear interpolation with the index after 1023 wrapping to 0; a position of exactly
    // 1024 reads entry 0.
    static inline float readTable(const Table& table, float position);
    // Keeps a phase inside 0…1024 after a step. The single subtraction is the whole story for
    // every frequency below 44100 Hz; the fallback only guards against absurd ones.
    static inline float wrapPhase(float position);

    static constexpr float kTableLengthF = static_cast<float>(kTableLength);

private:
    const Table* sawTable = nullptr;
    const Table* squareTable = nullptr;
    float phase = 0.0f;
    float phaseStep = 0.0f;
};

inline float WavetableOscillator::readTable(const Table& table, float position) {
    int n = static_cast<int>(position);
    const float t = position - static_cast<float>(n);
    if (n >= kTableLength) {
        n = 0;
    }
    const int next = n >= kTableLength - 1 ? 0 : n + 1;
    return (1.0f - t) * table[static_cast<size_t>(n)] + t * table[static_cast<size_t>(next)];
}

inline float WavetableOscillator::wrapPhase(float position) {
    if (position > kTableLengthF) {
        position -= kTableLengthF;
        if (position > kTableLengthF) {
            position = std::fmod(position, kTableLengthF);
        }
    }
    return position;
}

inline float WavetableOscillator::blend(float squareAmount) const {
    return (1.0f - squareAmount) * readTable(*sawTable, phase) +
           squareAmount * readTable(*squareTable, phase);
}

#ifdef LUNNET_FOUR_LANES

// Four WavetableOscillators in lanes: the same operations in the same order as the scalar
// steps, each lane reading its own tables.
class WavetableOscillator4 {
public:
    using Float4 = lanes::Float4;
    using Int4 = lanes::Int4;

    void load(int lane, const WavetableOscillator& one) {
        phase[lane] = one.getPhase();
        phaseStep[lane] = one.getPhaseStep();
        sawTables[lane] = one.getSawTable().data();
        squareTables[lane] = one.getSquareTable().data();
    }
    void store(int lane, WavetableOscillator& one) const { one.setPhase(phase[lane]); }

    [[gnu::always_inline]] Float4 blend(Float4 squareAmount) const {
        return (1.0f - squareAmount) * read(sawTables) + squareAmount * read(squareTables);
    }
    [[gnu::always_inline]] Float4 saw() const { return read(sawTables); }
    [[gnu::always_inline]] void advance() {
        using Oscillator = WavetableOscillator;
        Float4 next = phase + phaseStep;
        next = next > Oscillator::kTableLengthF ? next - Oscillator::kTableLengthF : next;
        const Int4 stillOutside = next > Oscillator::kTableLengthF;
        if (lanes::any(stillOutside)) {
            for (int v = 0; v < lanes::kCount; ++v) {
                next[v] = stillOutside[v] != 0 ? std::fmod(next[v], Oscillator::kTableLengthF) : next[v];
            }
        }
        phase = next;
    }

private:
    [[gnu::always_inline]] Float4 read(const float* const* tables) const {
        constexpr int kLength = WavetableOscillator::kTableLength;
        Int4 n = __builtin_convertvector(phase, Int4);
        const Float4 t = phase - __builtin_convertvector(n, Float4);
        n = n >= kLength ? 0 : n;
        const Int4 next = n >= kLength - 1 ? 0 : n + 1;
        const Float4 here = {tables[0][n[0]], tables[1][n[1]], tables[2][n[2]], tables[3][n[3]]};
        const Float4 there = {tables[0][next[0]], tables[1][next[1]], tables[2][next[2]], tables[3][next[3]]};
        return (1.0f - t) * here + t * there;
    }

    Float4 phase{};
    Float4 phaseStep{};
    const float* sawTables[lanes::kCount] = {};
    const float* squareTables[lanes::kCount] = {};
};

#endif
