#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The game's one random source: a 32-bit counter run through an integer hash, so the whole
// sequence of draws (and with it the world) depends only on the starting counter. The game
// leaves the counter to the first draw, which sets it to the calendar time in whole seconds;
// tests, benchmarks and tools may seed it explicitly. Main thread only.
class GameRandom {
public:
    // Float in [0, 1]; both ends can occur.
    static float next01();
    // Int in 0 .. n − 1: trunc(next01() × (n − 0.0001)), the product in double precision.
    // A count below 1 consumes the draw, logs it and gives 0.
    static int nextIndex(int n);
    // A direction from two draws, x then y, each 2 × next01() − 1, made unit length; (0, 0)
    // when both draws give 0.
    static void nextDirection(float out[2]);

    // Sets the counter: the next draw hashes counter + 1.
    static void seed(std::int32_t counter);
    // Sets the counter to the current calendar second (its low 32 bits), as the first draw
    // does when nothing has seeded it.
    static void seedFromClock();
    // Forgets the counter, so that the next draw seeds it from the clock again.
    static void unseed();
    [[nodiscard]] static bool isSeeded();
    // The value the counter was last seeded with: the second whose world the draws after it
    // build.
    [[nodiscard]] static std::int32_t getSeed();
    // A seed written as a whole number of seconds: an optional sign and decimal digits only,
    // within the counter's signed 32-bit range. Empty for anything else.
    [[nodiscard]] static std::optional<std::int32_t> parseSeed(const std::wstring& text);

    // The hash of one counter value, as a value in [−1, 1] (single precision).
    [[nodiscard]] static float hashToSigned(std::int32_t value);

private:
    static float nextSigned();
};
