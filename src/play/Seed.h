#pragma once

#include "src/play/PlayerBullet.h"

class Flower;

// A seed released by a flower: flies like a bullet in a random direction for 60 to 120
// steps and plants a new flower where it lands.
class Seed : public PlayerBullet {
public:
    // At the flower's position; draws direction x, direction y, then life.
    explicit Seed(const Flower& flower);
};
