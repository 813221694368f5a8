#pragma once

#include "engine/drawing/TextureAtlas.h"

// The game's one texture atlas: a 1024 × 512 PNG built into the program with six white shapes
// (tinted when drawn), addressed by the names "FlowerRing", "Flower", "PlayerBlur", "Player",
// "PlayerBullet" and "Blob". The entry table is shared by every instance and lives for the
// whole run.
class MainAtlas : public TextureAtlas {
public:
    MainAtlas();
    ~MainAtlas() override = default;
};
