/*
 * Sets a seed off from its flower's position.
 */
#include "src/play/Seed.h"

#include "src/play/Flower.h"
#include "src/play/GameRandom.h"

Seed::Seed(const Flower& flower) {
    position[0] = flower.getPosition()[0];
    position[1] = flower.getPosition()[1];
    GameRandom::nextDirection(direction);
    // A draw of 0.5 gives 90 steps.
    life = GameRandom::next01() * 60.0f + 60.0f;
}
