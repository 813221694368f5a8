#pragma once

#include "src/music/Lanes.h"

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
    // The same on one value or on lanes (EnvelopeLanes).
    template <typename Float>
    static Float valueAt(Float time, Float attack, Float inverseAttack, Float releaseStart, Float release,
                         Float inverseRelease, Float attackShape, Float releaseShape);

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
    return valueAt(time, segments.attack, segments.inverseAttack, segments.releaseStart, segments.release,
                   segments.inverseRelease, attackShape, releaseShape);
}

// Only the ramp a lane is on is shaped, so each step divides once: its position (0 on the
// hold, where no ramp is played) and its curve are chosen first.
template <typename Float>
[[gnu::always_inline]] inline Float Envelope::valueAt(Float time, Float attack, Float inverseAttack,
                                                      Float releaseStart, Float release, Float inverseRelease,
                                                      Float attackShape, Float releaseShape) {
    const Float zero{};
    const Float one = lanes::splat<Float>(1.0f);
    // A release of zero length has nothing left to play (and its position would be 0 × ∞).
    const Float releaseValue = release > 0.0f ? one : zero;
    const Float releasePosition = release > 0.0f ? (time - releaseStart) * inverseRelease : zero;
    const Float position =
        time < attack ? time * inverseAttack : (time < releaseStart ? zero : releasePosition);
    const Float shaped = curve(position, time < attack ? attackShape : releaseShape);
    return time < attack ? shaped : (time < releaseStart ? one : releaseValue - shaped);
}

// Envelopes in the lanes of layout L (Lanes.h): the scalar step's arithmetic on each lane.
template <typename L>
class EnvelopeLanes {
public:
    using Float = typename L::Float;

    void load(int lane, const Envelope::Segments& segments, float attackShapeIn, float releaseShapeIn) {
        attack[lane] = segments.attack;
        inverseAttack[lane] = segments.inverseAttack;
        release[lane] = segments.release;
        inverseRelease[lane] = segments.inverseRelease;
        releaseStart[lane] = segments.releaseStart;
        attackShape[lane] = attackShapeIn;
        releaseShape[lane] = releaseShapeIn;
    }

    [[gnu::always_inline]] Float at(const Float& time) const {
        return Envelope::valueAt(time, attack, inverseAttack, releaseStart, release, inverseRelease,
                                 attackShape, releaseShape);
    }

private:
    Float attack{};
    Float inverseAttack{};
    Float release{};
    Float inverseRelease{};
    Float releaseStart{};
    // Lanes without a voice still compute: a curve constant of 0 would give 0 / 0 there.
    Float attackShape = lanes::splat<Float>(Envelope::kFastCurve);
    Float releaseShape = lanes::splat<Float>(Envelope::kSlowCurve);
};
