#pragma once

#include <vector>

#include "engine/drawing/Drawer.h"

class GamePlayState;

// The disc the user steers. Mouse movements shift its target (clamped to the world); each step
// the disc covers 5 % of the remaining distance, landing exactly once it is closer than 1.5.
// While it moves it fires every 15 steps in its direction of motion; a disc at rest keeps its
// fire timer and its last direction. Behind it a ribbon runs through its last 24 positions.
class Player {
public:
    static constexpr int kTrailLength = 24;
    static constexpr float kFireInterval = 15.0f;

    // At the centre of the world, facing up (0, −1); the trail's points all on the disc.
    Player();

    // Adds `delta` to the target, then holds each coordinate to 0 … 25600.
    void moveTarget(const float delta[2]);
    // One step of `length` steps (the game gives 1); may call playState.fire.
    void step(float length, GamePlayState& playState);
    // The trail, then the disc, with the camera centred on the player.
    void draw(Drawer& drawer);

    [[nodiscard]] const float* getPosition() const { return position; }
    [[nodiscard]] const float* getTarget() const { return target; }
    [[nodiscard]] const float* getDirection() const { return direction; }
    [[nodiscard]] float getFireTimer() const { return fireTimer; }
    // Index 0 is the newest point.
    [[nodiscard]] const std::vector<Point2f>& getTrailPoints() const { return trailPoints; }
    [[nodiscard]] const std::vector<float>& getTrailHalfWidths() const { return trailHalfWidths; }
    [[nodiscard]] const std::vector<float>& getTrailAlphas() const { return trailAlphas; }

private:
    float position[2];
    float target[2];
    // Unit vector towards the target, as last computed.
    float direction[2];
    std::vector<Point2f> trailPoints;
    // The trail points relative to the camera, filled at draw time.
    std::vector<Point2f> trailScreenPoints;
    std::vector<float> trailHalfWidths;
    std::vector<ColourRGB> trailColours;
    std::vector<float> trailAlphas;
    float fireTimer;
};
