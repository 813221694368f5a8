#pragma once

#include <array>
#include <cmath>

// Easing curve of the game: t / (t + (t − 1) × c) with c = −0.33333337, computed in double
// precision and rounded to single. Rises from 0 at t = 0 to 1 at t = 1, about 3t / (2t + 1)
// (0.25 → 0.5, 0.5 → 0.75, 0.75 → 0.9).
float fadeCurve(float t);

// Hue, saturation and lightness, each 0 … 1, to red, green and blue (single precision). A hue
// slightly outside 0 … 1 is wrapped once.
std::array<float, 3> hslToRgb(float hue, float saturation, float lightness);

// The pitch direction of a shot in direction (x, y): (atan2(x, y) + π) / 2π, in 0 … 1, with
// π and 2π as single-precision values. (0, −1) gives 1, (0, 1) gives 0.5.
float directionFraction(float x, float y);

// Squared distance between two points in single precision: dx · dx + dy · dy with d = a − b.
inline float squaredDistance(const float a[2], const float b[2]) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// The distance as the game measures it: the single-precision square root of squaredDistance.
inline float distanceBetween(const float a[2], const float b[2]) {
    return std::sqrt(squaredDistance(a, b));
}
