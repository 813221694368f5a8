#pragma once

class Drawer;

// A droplet fired by the player: flies in a straight line, 12 world units per step, for 120
// steps (1440 units), unless a flower takes it first. Seeds fly and look the same.
class PlayerBullet {
public:
    static constexpr float kSpeed = 12.0f;
    static constexpr float kLifetime = 120.0f;

    // `direction` is a unit vector (or zero).
    PlayerBullet(const float position[2], const float direction[2]);

    // Advances by `length` steps; true when the bullet has expired (life ≤ 0).
    bool step(float length);
    // `camera` is the world position of the screen's top-left corner. Drawn without any test
    // against the screen.
    void draw(Drawer& drawer, const float camera[2]) const;

    [[nodiscard]] const float* getPosition() const { return position; }
    [[nodiscard]] const float* getDirection() const { return direction; }
    // Steps left.
    [[nodiscard]] float getLife() const { return life; }

protected:
    PlayerBullet() = default;

    float position[2] = {0.0f, 0.0f};
    float direction[2] = {0.0f, 0.0f};
    float life = kLifetime;
};
