#pragma once

#include <array>
#include <cstddef>

class Drawer;
class GamePlayState;

// A flower of the field. It grows through stages 0 … 7 (about 1000 steps each) and dies when
// it would pass stage 7. A hit is accepted at most once per 90 steps. Flowers in stages 3 … 5
// can carry a seed: a hit arms the countdown, and the first hit after it has run out
// releases the seed.
class Flower {
public:
    static constexpr int kLastStage = 7;
    static constexpr float kHitCooldown = 90.0f;
    // Seed countdown value meaning "no seed on the way".
    static constexpr float kSeedIdle = -1000.0f;
    // How far outside the screen a flower may lie and still be drawn.
    static constexpr float kDrawMargin = 64.0f;

    // A flower grown from a seed starts at stage 0 with growth 0; one of the initial field
    // draws its growth and stage. Either way its hue is drawn last (light colours).
    Flower(const float position[2], bool fromSeed);

    // Advances by `length` steps; true when the flower has died.
    bool step(float length);
    // 12.8 at stage 0, 6.4 more per stage.
    [[nodiscard]] float radius() const { return stageScale() * kImageHalfSize; }
    // A bullet or ring reached the flower; true when the hit is accepted (not in cooldown).
    // May release a seed through playState.spawnSeed, or arm the seed countdown.
    bool hit(GamePlayState& playState);
    // True when a hit now would change nothing: it would be refused (cooldown running) and
    // would neither release a seed nor arm the countdown. Decided as `hit` decides.
    [[nodiscard]] bool ignoresHits() const { return !acceptsHit() && !seedRipe() && !hitArmsSeed(); }
    // Skipped when the flower lies more than 64 units outside the screen.
    void draw(Drawer& drawer, const float camera[2]) const;

    [[nodiscard]] const float* getPosition() const { return position; }
    [[nodiscard]] float getGrowth() const { return growth; }
    [[nodiscard]] int getStage() const { return stage; }
    [[nodiscard]] const float* getColour() const { return colour; }
    [[nodiscard]] float getHitCooldown() const { return hitCooldown; }
    [[nodiscard]] float getSeedCountdown() const { return seedCountdown; }

    // For tests and tools that set up a field by hand.
    void setStage(int newStage, float newGrowth) {
        stage = newStage;
        growth = newGrowth;
    }
    void setHitCooldown(float steps) { hitCooldown = steps; }
    void setSeedCountdown(float value) { seedCountdown = value; }

private:
    // Growth per step (1000 steps a stage) and the seed countdown's fall per step. `step` is
    // defined below the class: the play state walks every flower with it each step.
    static constexpr float kGrowthPerStep = 0.001f;
    static constexpr float kSeedCountdownPerStep = 0.005f;
    // Half the "Flower" image (128 × 128) at scale 1.
    static constexpr float kImageHalfSize = 64.0f;

    // The image scale of a stage: stage × 0.125 × 0.8 + 0.2, computed in double precision
    // and rounded once. The stages a flower lives through are read from a table of these
    // values, which the play state asks for every flower each step.
    static constexpr float scaleOfStage(int stage) {
        return static_cast<float>(static_cast<double>(stage) * 0.125 * 0.8 + 0.2);
    }
    static constexpr std::array<float, kLastStage + 1> stageScaleTable() {
        std::array<float, kLastStage + 1> table{};
        for (int k = 0; k <= kLastStage; ++k) {
            table[static_cast<size_t>(k)] = scaleOfStage(k);
        }
        return table;
    }
    static const std::array<float, kLastStage + 1> kStageScales;
    [[nodiscard]] float stageScale() const {
        return stage >= 0 && stage <= kLastStage ? kStageScales[static_cast<size_t>(stage)]
                                                 : scaleOfStage(stage);
    }
    // The three decisions of a hit, shared by `hit` and `ignoresHits`.
    [[nodiscard]] bool acceptsHit() const { return hitCooldown <= 0.0f; }
    [[nodiscard]] bool seedRipe() const { return seedCountdown > kSeedIdle && seedCountdown <= 0.0f; }
    // Only when the seed is not ripe.
    [[nodiscard]] bool hitArmsSeed() const { return seedCountdown <= kSeedIdle && stage > 2 && stage < 6; }

    float position[2];
    // Progress through the current stage, 0 … 1.
    float growth = 0.0f;
    int stage = 0;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float hitCooldown = 0.0f;
    // kSeedIdle: idle; above 0: counting down; above kSeedIdle up to 0: ripe.
    float seedCountdown = kSeedIdle;
};

inline const std::array<float, Flower::kLastStage + 1> Flower::kStageScales = Flower::stageScaleTable();

inline bool Flower::step(float length) {
    if (hitCooldown > 0.0f) {
        hitCooldown -= length;
    }
    bool died = false;
    growth += kGrowthPerStep * length;
    if (growth >= 1.0f) {
        ++stage;
        growth = 0.0f;
        died = stage > kLastStage;
    }
    if (seedCountdown > 0.0f) {
        seedCountdown -= kSeedCountdownPerStep * length;
    }
    return died;
}
