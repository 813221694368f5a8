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
    for (int i = 0; i < frames; ++i) {
        const int n = static_cast<int>(writePosition);
        float& left = buffer[2 * i];
        float& right = buffer[2 * i + 1];
        leftLine[static_cast<size_t>(n)] = leftLine[static_cast<size_t>(n)] * feedback + left;
        rightLine[static_cast<size_t>(n)] = rightLine[static_cast<size_t>(n)] * feedback + right;
        writePosition += 1.0f;
        if (writePosition > ringLength) {
            writePosition -= ringLength;
        }
        left = (1.0f - mix) * left + mix * leftLine[static_cast<size_t>(n) + 1];
        right = (1.0f - mix) * right + mix * rightLine[static_cast<size_t>(n) + 1];
    }
}
