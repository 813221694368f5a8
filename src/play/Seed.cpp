#include "src/play/Seed.h"

#include <cmath>

#include "src/play/Flower.h"
#include "src/play/GameRandom.h"

Seed::Seed(const Flower& flower) {
    position[0] = flower.getPosition()[0];
    position[1] = flower.getPosition()[1];
    direction[0] = 2.0f * GameRandom::next01() - 1.0f;
    direction[1] = 2.0f * GameRandom::next01() - 1.0f;
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1]);
    if (length > 0.0f) {
        direction[0] /= length;
        direction[1] /= length;
    } else {
        direction[0] = 0.0f;
        direction[1] = 0.0f;
    }
    life = GameRandom::next01() * 60.0f + 60.0f;
}
