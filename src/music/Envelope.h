#pragma once

#include "src/music/FourLanes.h"

// Attack–hold–release envelope over one note: rises from 0 to 1 over the attack, holds 1, and
// falls to 0 over the release, which ends with the note. Each ramp is shaped by the curve
// x / (x + q × (x − 1)) of its position x in 0…1: q = −9 starts slowly, q = −1/3 starts fast.
// Times in seconds, single precision.
class Envelope {
public:
    static constexpr float kSlowCurve = -9.0f;
    static constexpr float kFastCurve = -0.33333337f;
    // The shaping curve, on one value or on four lanes.
    template <typename Float>
    static Float curve(Float x, Float q) {
        return x / (x + q * (x - 1.0f));
    }

    // Segment boundaries for a note of `duration` seconds, with the reciprocals the step
    // multiplies by.
    struct Segments {
        float attack = 0.0f;
        float inverseAttack = 0.0f;
        float release = 0.0f;
        float inverseRelease = 0.0f;
        float releaseStart = 0.0f;
    };
    // The attack takes attackFraction × 0.999 of the note, the release releaseFraction of what
    // is left after the attack (both fractions 0…1).
    static Segments makeSegments(float attackFraction, float releaseFraction, float duration);
    // Envelope value 0…1 at `time`; `attackShape` and `releaseShape` are curve constants q.
    static inline float at(const Segments& segments, float time, float attackShape, float releaseShape);

    Envelope() = default;
    Envelope(const Segments& segments, float attackShape, float releaseShape)
        : segments(segments), attackShape(attackShape), releaseShape(releaseShape) {}

    [[nodiscard]] inline float at(float time) const { return at(segments, time, attackShape, releaseShape); }

    [[nodiscard]] const Segments& getSegments() const { return segments; }
    [[nodiscard]] float getAttackShape() const { return attackShape; }
    [[nodiscard]] float getReleaseShape() const { return releaseShape; }

private:
    Segments segments;
    float attackShape = kFastCurve;
    float releaseShape = kSlowCurve;
};

inline float Envelope::at(const Segments& segments, float time, float attackShape, float releaseShape) {
    if (time < segments.attack) {
        return curve(time * segments.inverseAttack, attackShape);
    }
    if (time < segments.releaseStart) {
        return 1.0f;
    }
    // A release of zero length has nothing left to play (and its position would be 0 × ∞).
    if (!(segments.release > 0.0f)) {
        return 0.0f;
    }
    return 1.0f - curve((time - segments.releaseStart) * segments.inverseRelease, releaseShape);
}

#ifdef LUNNET_FOUR_LANES

// Four Envelopes in lanes: every segment's value computed, each lane's own chosen.
class Envelope4 {
public:
    using Float4 = lanes::Float4;

    void load(int lane, const Envelope& one) {
        const Envelope::Segments& segments = one.getSegments();
        attack[lane] = segments.attack;
        inverseAttack[lane] = segments.inverseAttack;
        release[lane] = segments.release;
        inverseRelease[lane] = segments.inverseRelease;
        releaseStart[lane] = segments.releaseStart;
        attackShape[lane] = one.getAttackShape();
        releaseShape[lane] = one.getReleaseShape();
    }

    [[gnu::always_inline]] Float4 at(Float4 time) const {
        const Float4 attackValue = Envelope::curve(time * inverseAttack, attackShape);
        const Float4 releaseValue =
            1.0f - Envelope::curve((time - releaseStart) * inverseRelease, releaseShape);
        const Float4 zero = {};
        const Float4 one = zero + 1.0f;
        const Float4 afterRelease = release > 0.0f ? releaseValue : zero;
        return time < attack ? attackValue : (time < releaseStart ? one : afterRelease);
    }

private:
    Float4 attack{};
    Float4 inverseAttack{};
    Float4 release{};
    Float4 inverseRelease{};
    Float4 releaseStart{};
    Float4 attackShape{};
    Float4 releaseShape{};
};

#endif
