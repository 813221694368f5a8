/*
 * Turns volume percentages into gains and scales interleaved float samples by a gain that moves
 * smoothly. The percent helpers keep no state. For sound, apply first calls followTarget, which
 * compares the atomic target with the end of the latest ramp; it then scales the frames left in
 * that ramp one by one and the rest of the buffer at a fixed gain. A ramp longer than the buffer
 * carries on in the next call.
 */
#include "engine/sound/OutputLevel.h"

#include <cmath>
#include <cwctype>

float OutputLevel::gainForPercent(int percent) {
    if (percent <= 0) {
        return 0.0f;
    }
    if (percent >= kMaxPercent) {
        return 1.0f;
    }
    // Counts down from full volume: 90 is 10 below the top, so -4 dB, a gain of about 0.631.
    const double decibels = -static_cast<double>(kDecibelsPerPercent) * (kMaxPercent - percent);
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

int OutputLevel::stepUp(int percent) {
    const int clamped = std::clamp(percent, 0, kMaxPercent);
    // The division finds the step at or below, then one is added: 14 gives 20, and 20 gives 30.
    return std::min(kMaxPercent, (clamped / kPercentPerStep + 1) * kPercentPerStep);
}

int OutputLevel::stepDown(int percent) {
    const int clamped = std::clamp(percent, 0, kMaxPercent);
    // Rounds up to a step, then takes one off: 14 becomes 20, then 10. For 0 this gives -10, which
    // max lifts back to 0.
    return std::max(0, (clamped + kPercentPerStep - 1) / kPercentPerStep * kPercentPerStep - kPercentPerStep);
}

bool OutputLevel::parsePercent(const std::wstring& text, int& percent) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) {
        --end;
    }
    // Three digits at most: anything longer is out of range, and cannot overflow here.
    if (begin == end || end - begin > 3) {
        return false;
    }
    int value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        value = value * 10 + (text[i] - L'0');
    }
    if (value > kMaxPercent) {
        return false;
    }
    percent = value;
    return true;
}

void OutputLevel::followTarget(double sampleRate) {
    const float wanted = target.load(std::memory_order_relaxed);
    if (!started) {
        started = true;
        current = wanted;
        rampEnd = wanted;
        rampFramesLeft = 0;
        return;
    }
    // Compared with the ramp's end, not the current gain; otherwise each buffer during a ramp
    // would restart it at full length.
    if (wanted == rampEnd) {
        return;
    }
    // From wherever the gain is now, so a change during a ramp turns without a jump. A rate
    // that makes no sense ramps over one frame rather than never.
    const double frames = sampleRate > 0.0 ? std::round(kRampSeconds * sampleRate) : 1.0;
    rampFramesLeft = static_cast<int>(std::clamp(frames, 1.0, 1048576.0));
    rampEnd = wanted;
    rampStep = (rampEnd - current) / static_cast<float>(rampFramesLeft);
}

void OutputLevel::apply(float* samples, int frames, int channels, double sampleRate) {
    followTarget(sampleRate);
    if (frames <= 0 || channels <= 0) {
        return;
    }
    int frame = 0;
    float* sample = samples;
    for (; frame < frames && rampFramesLeft > 0; ++frame) {
        const float gain = nextGain();
        for (int c = 0; c < channels; ++c) {
            *sample++ *= gain;
        }
    }
    // The exact comparisons here and below work because a finished ramp leaves current equal to
    // rampEnd, with no rounding error.
    if (frame == frames || current == 1.0f) {
        return;
    }
    float* const end = samples + static_cast<size_t>(frames) * static_cast<size_t>(channels);
    if (current == 0.0f) {
        std::fill(sample, end, 0.0f);
        return;
    }
    const float gain = current;
    for (; sample != end; ++sample) {
        *sample *= gain;
    }
}
