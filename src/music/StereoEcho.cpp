#include "src/music/StereoEcho.h"

#include <algorithm>
#include <cmath>

void StereoEcho::setDelayTime(float seconds) {
    // The ring reads the slot after the write position, which can run up to one past the
    // ring length: the length plus two slots must fit the lines.
    const float longest = static_cast<float>(kLineLength - 3) / sampleRate;
    const float shortest = 1.0f / sampleRate;
    delayTime = std::isnan(seconds) ? shortest : std::clamp(seconds, shortest, longest);
}

void StereoEcho::process(float* buffer, int frames) {
    // At least one frame, or the write position would run away from the ring (the initial
    // delay time is 0).
    const float ringLength = std::max(sampleRate * delayTime, 1.0f);
    // Frame by frame: write slot n = int(position), step the position by one (back by the
    // ring's length once past it), read slot n + 1. The frames go in runs whose slots follow
    // one another; within a run the position is its start plus the frame count exactly (adding
    // 1 to a float of at least 1 is exact until the sum reaches the next power of two), so a
    // run is one loop over neighbouring slots, and each of its reads comes before the write of
    // the same slot, as frame by frame. The step after a run's last frame is taken as written.
    int i = 0;
    while (i < frames) {
        const float start = writePosition;
        int run = 1;
        if (start >= 1.0f && start <= ringLength) {
            const double nextPowerOfTwo = std::ldexp(1.0, std::ilogb(start) + 1);
            const double exactSteps = std::ceil(nextPowerOfTwo - start) - 1.0;
            const double stepsInRing = std::floor(static_cast<double>(ringLength) - start);
            const double steps = std::min({exactSteps, stepsInRing, static_cast<double>(frames - i - 1)});
            run = 1 + static_cast<int>(steps);
        }
        const size_t first = static_cast<size_t>(start);
        float* __restrict left = leftLine.data() + first;
        float* __restrict right = rightLine.data() + first;
        float* __restrict frame = buffer + 2 * static_cast<size_t>(i);
        const float dry = 1.0f - mix;
        for (int k = 0; k < run; ++k) {
            const float inLeft = frame[2 * k];
            const float inRight = frame[2 * k + 1];
            const float echoLeft = left[k + 1];
            const float echoRight = right[k + 1];
            left[k] = left[k] * feedback + inLeft;
            right[k] = right[k] * feedback + inRight;
            frame[2 * k] = dry * inLeft + mix * echoLeft;
            frame[2 * k + 1] = dry * inRight + mix * echoRight;
        }
        writePosition = start + static_cast<float>(run - 1) + 1.0f;
        if (writePosition > ringLength) {
            writePosition -= ringLength;
        }
        i += run;
    }
}
