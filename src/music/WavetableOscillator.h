#pragma once

#include <array>
#include <cmath>

#include "src/music/Lanes.h"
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
        // One entry past the last table, so that an entry and the one after it can be read
        // together wherever the entry lies (the lanes do; that second value is then unused).
        float pastTheEnd = 0.0f;
    };
    // Built once, on first use (thread-safe); never written afterwards.
    static const Tables& sharedTables();
    // The first entry of the shared set: all 14 tables lie one after another from here (the
    // sawtooths, then the squares), kTableLength entries each.
    static const float* tableBase();
    // Where `table` starts, in entries from tableBase().
    static int offsetOf(const Table& table) { return static_cast<int>(table.data() - tableBase()); }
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

// WavetableOscillators in the lanes of layout L (Lanes.h): the same operations in the same
// order as the scalar steps, each lane reading its own tables. The tables are addressed as
// offsets into the shared set, which is one block of memory (tableBase).
template <typename L>
class WavetableOscillatorLanes {
public:
    using Float = typename L::Float;
    using Int = typename L::Int;

    // `tableOffset`s: where the lane's tables start, counted in entries from tableBase().
    WavetableOscillatorLanes() : base(WavetableOscillator::tableBase()) {}

    void load(int lane, float phaseIn, float phaseStepIn, int sawOffset, int squareOffset) {
        phase[lane] = phaseIn;
        phaseStep[lane] = phaseStepIn;
        sawTable[lane] = sawOffset;
        squareTable[lane] = squareOffset;
    }
    [[nodiscard]] float phaseOf(int lane) const { return phase[lane]; }
    // Reads at given positions (one voice's successive frames, say) without stepping.
    void setPhases(const Float& phases) { phase = phases; }

    [[gnu::always_inline]] Float blend(const Float& squareAmount) const {
        Position at = position();
        return (1.0f - squareAmount) * read(sawTable, at) + squareAmount * read(squareTable, at);
    }
    [[gnu::always_inline]] Float saw() const { return read(sawTable, position()); }
    [[gnu::always_inline]] void advance() {
        constexpr float kLength = WavetableOscillator::kTableLengthF;
        Float next = phase + phaseStep;
        next = next > kLength ? next - kLength : next;
        const Int stillOutside = next > kLength;
        if (L::any(stillOutside)) {
            for (int v = 0; v < L::kCount; ++v) {
                next[v] = stillOutside[v] != 0 ? __builtin_fmodf(next[v], kLength) : next[v];
            }
        }
        phase = next;
    }

private:
    struct Position {
        Int here;
        // Lanes whose next entry is their table's first.
        Int wraps;
        bool anyWraps;
        Float fraction;
    };
    [[gnu::always_inline]] Position position() const {
        constexpr int kLength = WavetableOscillator::kTableLength;
        Int n = __builtin_convertvector(phase, Int);
        const Float t = phase - __builtin_convertvector(n, Float);
        n = n >= kLength ? 0 : n;
        const Int wraps = n >= kLength - 1;
        return {n, wraps, L::any(wraps), t};
    }
    [[gnu::always_inline]] Float read(const Int& table, const Position& at) const {
        // The entry and the one after it, read together; where that passes the table's end
        // (one frame in a thousand or so), the table's first entry instead.
        Float here;
        Float next;
        L::gatherPairs(base, table + at.here, here, next);
        if (at.anyWraps) [[unlikely]] {
            next = at.wraps ? L::gather(base, table) : next;
        }
        return (1.0f - at.fraction) * here + at.fraction * next;
    }

    Float phase{};
    Float phaseStep{};
    Int sawTable{};
    Int squareTable{};
    const float* base;
};
