#pragma once

#include <array>

// A feedback delay with one ring buffer per channel: every frame writes the dry sample on top
// of the slot's old content × feedback and mixes in the slot after it, which holds what was
// written one ring length earlier. Single precision throughout. The ring lines hold 2 s at
// 44100 Hz and live inside the object, so processing never allocates.
class StereoEcho {
public:
    static constexpr int kLineLength = 88200;

    // Seconds; kept within what the lines can hold (at least one frame, at most the line
    // length less the two slots the ring reads past its end).
    void setDelayTime(float seconds);
    void setFeedback(float newFeedback) { feedback = newFeedback; }
    void setMix(float newMix) { mix = newMix; }

    [[nodiscard]] float getDelayTime() const { return delayTime; }
    [[nodiscard]] float getFeedback() const { return feedback; }
    [[nodiscard]] float getMix() const { return mix; }

    // Replaces the interleaved stereo `buffer` with the echoed sound, in place.
    void process(float* buffer, int frames);

private:
    std::array<float, kLineLength> leftLine{};
    std::array<float, kLineLength> rightLine{};
    float writePosition = 0.0f;
    float delayTime = 0.0f;
    float feedback = 0.0f;
    float mix = 0.5f;
    float sampleRate = 44100.0f;
};
