#pragma once

class Drawer;

// The ring a flower sends out when it accepts a hit: it grows by 4 units per step from
// radius 0 and fades, and is gone after 63 steps (radius above 251). Its edge hits the
// flowers it sweeps over (the play state's ring–flower pass).
class FlowerRing {
public:
    static constexpr float kGrowthPerStep = 4.0f;
    static constexpr float kMaxRadius = 251.0f;

    FlowerRing(const float position[2], const float colour[3]);

    // Advances by `length` steps; true when the ring has grown out. Defined below the class:
    // the play state steps every ring with it each step.
    bool step(float length);
    // Skipped when the ring lies more than its radius outside the screen.
    void draw(Drawer& drawer, const float camera[2]) const;

    [[nodiscard]] const float* getPosition() const { return position; }
    [[nodiscard]] float getRadius() const { return radius; }
    [[nodiscard]] const float* getColour() const { return colour; }

private:
    float position[2];
    float radius = 0.0f;
    float colour[3];
};

inline bool FlowerRing::step(float length) {
    radius += kGrowthPerStep * length;
    return radius > kMaxRadius;
}
