/*
 * Keeps the disc, its target and its trail. moveTarget changes nothing but the target, so several
 * mouse movements between two steps add up; step then closes part of the gap, may fire, and pushes
 * the new position into the trail. draw reads that state and changes only the screen copy of the
 * trail points. The trail's half widths and alphas depend on the slot, not on the motion, so the
 * constructor works them out once.
 */
#include "src/play/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/play/GameMath.h"
#include "src/play/GamePlayState.h"

namespace {

constexpr float kCentre = 0.5f * GamePlayState::kWorldSize;
// The most steps one call may advance.
constexpr float kMaxStepLength = 20.0f;
// Share of the remaining distance covered per step: exactly 0.05, the product with the
// remaining distance rounded to single precision afterwards.
constexpr double kGlide = 0.05;
// Closer than this, the disc lands on the target.
constexpr float kLandingDistance = 1.5f;
constexpr float kTrailHeadHalfWidth = 28.0f;
// Half the "Player" image (55 × 55).
constexpr float kDiscHalfSize = 27.5f;

// Has to equal what PlayerTrail::name() returns.
const std::wstring kTrailImage = L"PlayerTrail";
const std::wstring kDiscImage = L"Player";

}  // namespace

Player::Player()
    : position{kCentre, kCentre},
      target{kCentre, kCentre},
      direction{0.0f, -1.0f},
      trailPoints(kTrailLength, Point2f{kCentre, kCentre}),
      trailScreenPoints(kTrailLength, Point2f{kCentre, kCentre}),
      trailHalfWidths(kTrailLength),
      trailColours(kTrailLength, ColourRGB{1.0f, 1.0f, 1.0f}),
      trailAlphas(kTrailLength),
      fireTimer(kFireInterval) {
    // t falls from 1 at the head (i = 0) to 0 at the tail (i = 23), so the last point is fully
    // transparent.
    for (int i = 0; i < kTrailLength; ++i) {
        const float t = 1.0f - static_cast<float>(i) / static_cast<float>(kTrailLength - 1);
        trailHalfWidths[static_cast<size_t>(i)] = kTrailHeadHalfWidth * fadeCurve(t);
        trailAlphas[static_cast<size_t>(i)] = t;
    }
}

// Clamping the target keeps the disc in the world as well, since step moves it towards the target
// and not beyond.
void Player::moveTarget(const float delta[2]) {
    for (int axis = 0; axis < 2; ++axis) {
        target[axis] += delta[axis];
        if (target[axis] < 0.0f) {
            target[axis] = 0.0f;
        } else if (target[axis] >= GamePlayState::kWorldSize) {
            target[axis] = GamePlayState::kWorldSize;
        }
    }
}

void Player::step(float length, GamePlayState& playState) {
    if (position[0] != target[0] || position[1] != target[1]) {
        // At 20 steps the share covered is 0.05 × 20 = 1, the whole remaining distance; a longer
        // step would carry the disc past its target.
        const float l = std::min(length, kMaxStepLength);
        const float dx = target[0] - position[0];
        const float dy = target[1] - position[1];
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Coordinates that differ by very little can have squares that underflow to 0, and
        // dividing by that would give infinities or NaN.
        if (distance > 0.0f) {
            direction[0] = dx / distance;
            direction[1] = dy / distance;
        } else {
            direction[0] = 0.0f;
            direction[1] = 0.0f;
        }
        for (int axis = 0; axis < 2; ++axis) {
            position[axis] += static_cast<float>((target[axis] - position[axis]) * kGlide) * l;
        }
        const float restX = target[0] - position[0];
        const float restY = target[1] - position[1];
        if (std::sqrt(restX * restX + restY * restY) < kLandingDistance) {
            position[0] = target[0];
            position[1] = target[1];
        }
        // The timer restarts at the full interval and drops the overshoot: with 3 left, a step of
        // 5 fires once and sets 15, not 13.
        fireTimer -= l;
        if (fireTimer <= 0.0f) {
            playState.fire(*this, direction);
            fireTimer = kFireInterval;
        }
    }
    // Runs from the tail so that a slot is read before it is overwritten; from the head, the
    // newest point would fill them all. This happens at rest too, so the ribbon shrinks into the
    // disc within 24 calls.
    for (int k = kTrailLength - 1; k >= 1; --k) {
        trailPoints[static_cast<size_t>(k)] = trailPoints[static_cast<size_t>(k - 1)];
    }
    trailPoints[0] = Point2f{position[0], position[1]};
}

void Player::draw(Drawer& drawer) {
    const float* size = drawer.getDrawingAreaSize();
    // Puts the disc in the middle of the drawing area: at (12800, 12800) with an area of 1280 ×
    // 720 the camera is (12160, 12440) and the disc's image starts at (612.5, 332.5).
    const float camera[2] = {position[0] - size[0] / 2.0f, position[1] - size[1] / 2.0f};
    for (size_t k = 0; k < trailPoints.size(); ++k) {
        trailScreenPoints[k] = Point2f{trailPoints[k].x - camera[0], trailPoints[k].y - camera[1]};
    }
    drawer.drawConnectedLine(kTrailImage, trailScreenPoints, trailHalfWidths, trailColours, trailAlphas);
    const float pos[2] = {position[0] - camera[0] - kDiscHalfSize, position[1] - camera[1] - kDiscHalfSize};
    static constexpr float kScale[2] = {1.0f, 1.0f};
    static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    drawer.drawImage(kDiscImage, pos, kScale, kWhite, 1.0f);
}
