#pragma once

#include "src/music/Lanes.h"

// Drive stage: a gain (1…4 in the game's presets) into a tanh soft clip, so the output stays
// inside −1…1.
//
// tanh is a rational approximation in single precision: an odd polynomial of degree 13 over an
// even one of degree 6, with the input held to ±7.9053 (where tanh is 1 − 3e-7). Its error
// against tanh is below 4e-7 everywhere (below 1e-6 is the bound the tests pin, on a dense
// sweep of the range the drive reaches), it costs one division, and the same arithmetic runs
// on one value and on lanes. Not a number stays not a number.
class Drive {
public:
    Drive() = default;
    explicit Drive(float gain) : gain(gain) {}

    [[nodiscard]] inline float process(float input) const { return softClip(gain * input); }
    [[nodiscard]] float getGain() const { return gain; }

    // tanh on one value (float) or on lanes.
    template <typename Float>
    [[gnu::always_inline]] static Float softClip(Float x);

    // Beyond this, tanh is 1 to within the approximation's error.
    static constexpr float kClamp = 7.90531110763549805f;

private:
    float gain = 1.0f;
};

template <typename Float>
inline Float Drive::softClip(Float x) {
    // Comparisons leave a value that is not a number untouched.
    x = lanes::lesser(lanes::splat<Float>(kClamp), x);
    x = lanes::greater(lanes::splat<Float>(-kClamp), x);
    const Float x2 = x * x;
    Float numerator = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    numerator = numerator * x2 + -8.60467152213735e-11f;
    numerator = numerator * x2 + 5.12229709037114e-08f;
    numerator = numerator * x2 + 1.48572235717979e-05f;
    numerator = numerator * x2 + 6.37261928875436e-04f;
    numerator = numerator * x2 + 4.89352455891786e-03f;
    Float denominator = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    denominator = denominator * x2 + 2.26843463243900e-03f;
    denominator = denominator * x2 + 4.89352518554385e-03f;
    return x * numerator / denominator;
}

// Drives in the lanes of layout L (Lanes.h), the scalar step's arithmetic on each lane.
template <typename L>
class DriveLanes {
public:
    using Float = typename L::Float;

    void load(int lane, float gainIn) { gain[lane] = gainIn; }

    [[gnu::always_inline]] Float process(const Float& input) const { return Drive::softClip(gain * input); }

private:
    Float gain{};
};
