#pragma once

#include <algorithm>
#include <atomic>
#include <string>

// The loudness of everything the game plays: the player's volume (0 to 100 %) and mute, as a
// gain on the interleaved output buffer. The main thread sets the gain wanted; the audio
// thread moves the gain in use there along a straight ramp of kRampSeconds, so a change never
// clicks. The first buffer takes the gain wanted at once (a muted start plays no blip).
//
// The volume is on a decibel scale, even to the ear: 0.4 dB per percent (4 dB per step of
// 10 %), 100 % is unity and 0 % is silence (-36 dB at 10 %).
class OutputLevel {
public:
    static constexpr int kMaxPercent = 100;
    static constexpr int kPercentPerStep = 10;
    static constexpr float kDecibelsPerPercent = 0.4f;
    static constexpr double kRampSeconds = 0.01;

    // The gain of a volume in percent (clamped to 0 to 100).
    [[nodiscard]] static float gainForPercent(int percent);
    // The next multiple of kPercentPerStep above (at most 100) or below (at least 0): a volume
    // between two steps moves to the nearer step in the key's direction.
    [[nodiscard]] static int stepUp(int percent);
    [[nodiscard]] static int stepDown(int percent);
    // A volume as typed: a whole number from 0 to 100, blanks around it allowed. False for
    // anything else (`percent` untouched).
    [[nodiscard]] static bool parsePercent(const std::wstring& text, int& percent);

    // Any thread: the gain the output moves to (0 is silence, 1 leaves it as it is).
    void setTarget(float gain) { target.store(std::max(gain, 0.0f), std::memory_order_relaxed); }
    [[nodiscard]] float getTarget() const { return target.load(std::memory_order_relaxed); }

    // Audio thread: scales `frames` frames of `channels` interleaved samples played at
    // `sampleRate` frames per second. No locks, allocation or I/O; a buffer whose gain is 1 is
    // not touched, one whose gain is 0 becomes exact silence.
    void apply(float* samples, int frames, int channels, double sampleRate);
    // Audio thread: the gain of the last frame scaled.
    [[nodiscard]] float getCurrent() const { return current; }

private:
    // The gain of the next frame: one step along the ramp while one runs, counted back from
    // its end so that no rounding builds up and the last frame is the target exactly.
    float nextGain() {
        if (rampFramesLeft > 0) {
            --rampFramesLeft;
            current = rampEnd - rampStep * static_cast<float>(rampFramesLeft);
        }
        return current;
    }
    // Starts a ramp to the target when it changed since the last buffer.
    void followTarget(double sampleRate);

    std::atomic<float> target{1.0f};
    static_assert(std::atomic<float>::is_always_lock_free, "the audio thread reads the target without locks");

    // Audio thread only.
    bool started = false;
    float current = 1.0f;
    float rampEnd = 1.0f;
    float rampStep = 0.0f;
    int rampFramesLeft = 0;
};
