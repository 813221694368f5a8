/*
 * Sets up a flower's starting state, decides what a hit does to it, and draws its image centred on
 * its position. The cooldown and seed countdown set here run down in step, and ignoresHits tests
 * the same conditions as hit without changing anything.
 */
#include "src/play/Flower.h"

#include <array>
#include <string>

#include "engine/drawing/Drawer.h"
#include "src/play/GameMath.h"
#include "src/play/GamePlayState.h"
#include "src/play/GameRandom.h"

namespace {

const std::wstring kImageName = L"Flower";

}  // namespace

Flower::Flower(const float startPosition[2], bool fromSeed) : position{startPosition[0], startPosition[1]} {
    if (!fromSeed) {
        growth = GameRandom::next01();
        stage = GameRandom::nextIndex(kLastStage + 1);
    }
    const std::array<float, 3> rgb = hslToRgb(GameRandom::next01(), 0.5f, 0.85f);
    colour[0] = rgb[0];
    colour[1] = rgb[1];
    colour[2] = rgb[2];
}

bool Flower::hit(GamePlayState& playState) {
    const bool accepted = acceptsHit();
    if (accepted) {
        hitCooldown = kHitCooldown;
    }
    // Refused hits get here too, so a ripe seed is released even during the cooldown. Since arming
    // is the else branch, the hit that releases a seed cannot also arm the next one.
    if (seedRipe()) {
        playState.spawnSeed(*this);
        seedCountdown = kSeedIdle;
    } else if (hitArmsSeed()) {
        // 4 … 12: 800 to 2400 steps until the seed is ripe.
        seedCountdown = GameRandom::next01() * 8.0f + 4.0f;
    }
    return accepted;
}

void Flower::draw(Drawer& drawer, const float camera[2]) const {
    const float* size = drawer.getDrawingAreaSize();
    // Negating the inside test also skips a NaN position.
    if (!(camera[0] - kDrawMargin < position[0] && position[0] < camera[0] + size[0] + kDrawMargin &&
          camera[1] - kDrawMargin < position[1] && position[1] < camera[1] + size[1] + kDrawMargin)) {
        return;
    }
    const float s = stageScale();
    const float pos[2] = {position[0] - camera[0] - s * kImageHalfSize,
                          position[1] - camera[1] - s * kImageHalfSize};
    const float scale[2] = {s, s};
    drawer.drawImage(kImageName, pos, scale, colour, 1.0f);
}
