#include "src/play/PlayerBullet.h"

#include <cmath>
#include <string>

#include "engine/drawing/Drawer.h"
#include "src/play/GameMath.h"

namespace {

const std::wstring kImageName = L"PlayerBullet";

}  // namespace

PlayerBullet::PlayerBullet(const float startPosition[2], const float startDirection[2])
    : position{startPosition[0], startPosition[1]}, direction{startDirection[0], startDirection[1]} {}

bool PlayerBullet::step(float length) {
    position[0] += (direction[0] * kSpeed) * length;
    position[1] += (direction[1] * kSpeed) * length;
    life -= length;
    return life <= 0.0f;
}

void PlayerBullet::draw(Drawer& drawer, const float camera[2]) const {
    // The droplet (32 × 53) has its point at the top and its round end below, so unturned it
    // falls down the screen. Image pixel (16, 16) sits on the bullet's position, and the image is
    // turned about that same pixel: the droplet stays where the bullet really is and leads with
    // its round end whichever way it flies.
    const float angle = -std::atan2(direction[0], direction[1]);
    const float pos[2] = {position[0] - camera[0] - 16.0f, position[1] - camera[1] - 16.0f};
    static constexpr float kCentre[2] = {16.0f, 16.0f};
    static constexpr float kScale[2] = {1.0f, 1.0f};
    static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    drawer.drawRotatedImage(kImageName, pos, angle, kCentre, kScale, kWhite, fadeCurve(life / kLifetime));
}
