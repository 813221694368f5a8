#pragma once

// Fixed pseudo-random draws for building test fields and queries: a linear congruential
// generator, so every machine draws the same numbers, apart from the game's own random state.
class TestDraws {
public:
    explicit TestDraws(unsigned int seed) : state(seed) {}

    // The next 32-bit state.
    unsigned int next() {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // The next draw in [0, 1).
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }

private:
    unsigned int state;
};
