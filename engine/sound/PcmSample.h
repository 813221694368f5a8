#pragma once

#include <cstdint>

// The one conversion between the callback's float samples and 16-bit PCM, shared by the SDL
// device and the recorder, so a recording holds exactly what the device was given. The
// factor is 32767 both ways; the products are taken in double precision, since a float
// product could round up to the next whole number before the truncation.
namespace PcmSample {

constexpr double kScale = 32767.0;

// Clamped to [-1, 1] (NaN gives 0), scaled and truncated toward zero.
inline std::int16_t fromFloat(float value) {
    if (value > 1.0f) {
        value = 1.0f;
    } else if (value < -1.0f) {
        value = -1.0f;
    } else if (value != value) {
        value = 0.0f;
    }
    return static_cast<std::int16_t>(static_cast<int>(static_cast<double>(value) * kScale));
}

inline float toFloat(std::int16_t sample) {
    return static_cast<float>(sample / kScale);
}

}  // namespace PcmSample
