#include "engine/helper/FramePacer.h"

namespace {

constexpr int kFallbackRate = 60;

}  // namespace

void FramePacer::setRefreshRate(int refreshRate) {
    const int rate = refreshRate > 0 ? refreshRate : kFallbackRate;
    period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

FramePacer::Clock::time_point FramePacer::beginFrame(Clock::time_point now) {
    // Waking a little late from a rest: the frame counts from when it was due, so the next
    // rest is that much shorter. Much later (the thread was held up): from now, with no debt.
    frameBegan = restDue && now >= *restDue && now - *restDue < period ? *restDue : now;
    restDue.reset();
    return frameBegan;
}

std::optional<FramePacer::Clock::time_point> FramePacer::endFrame(Clock::time_point now) {
    // A frame within a sixteenth of a period of a whole one was paced by the display (its true
    // rate may lie a little either side of the whole number reported) or is slow: no rest.
    // Whole-number rates are off by less than 1 Hz, inside a sixteenth from 24 Hz up; so a
    // frame without vertical sync runs at most 1/15 above the rate.
    if (now - frameBegan >= period - period / 16) {
        return std::nullopt;
    }
    restDue = frameBegan + period;
    return restDue;
}
