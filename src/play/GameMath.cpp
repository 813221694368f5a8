/*
 * Stateless maths for the play code: an easing curve, a colour conversion that runs one piecewise
 * function per channel, and a direction's angle as a fraction of a turn.
 */
#include "src/play/GameMath.h"

#include <cmath>
#include <numbers>

float fadeCurve(float t) {
    // The single-precision constant whose bits are 0xBEAAAAAC.
    constexpr double kCurve = static_cast<double>(-0.33333337f);
    const double x = t;
    return static_cast<float>(x / (x + (x - 1.0) * kCurve));
}

namespace {

float hueChannel(float p, float q, float t) {
    if (t < 0.0f) {
        t += 1.0f;
    }
    if (t > 1.0f) {
        t -= 1.0f;
    }
    if (t < 1.0f / 6.0f) {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < 2.0f / 3.0f) {
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    }
    return p;
}

}  // namespace

std::array<float, 3> hslToRgb(float hue, float saturation, float lightness) {
    if (saturation == 0.0f) {
        return {lightness, lightness, lightness};
    }
    // q is the largest channel and p the smallest: saturation 0.25 and lightness 0.66 give q =
    // 0.745 and p = 0.575.
    const float q =
        lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    return {hueChannel(p, q, hue + 1.0f / 3.0f), hueChannel(p, q, hue), hueChannel(p, q, hue - 1.0f / 3.0f)};
}

float directionFraction(float x, float y) {
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // With x passed first, the angle is measured from the +y axis, so (1, 0) gives 0.75.
    float a = std::atan2(x, y) + kPi;
    if (a > kTwoPi) {
        a -= kTwoPi;
    }
    return a / kTwoPi;
}
