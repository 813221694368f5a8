#pragma once

#include <chrono>
#include <optional>

// When the event loop rests. Vertical sync paces the loop where the driver honours it; where it
// does not (no vertical sync, or a driver that ignores it) frames come back much sooner than
// the display's refresh period, and the loop rests for the rest of it instead of running
// free. A frame that takes nearly a period (15/16) or more is taken for a synchronised (or slow) one
// and never waits, so a working vertical sync sees no change even when the display's true rate
// differs a little from the whole number SDL reports. A rest that overshoots is made good on
// the next frame, so resting frames keep the refresh rate on average.
//
// Times come from the caller (a steady clock in the loop, made-up ones in tests
// (FramePacer suite)). Main thread only.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // Refresh rate in Hz; 0 or less (SDL reports none) means 60.
    explicit FramePacer(int refreshRate = 60) { setRefreshRate(refreshRate); }

    void setRefreshRate(int refreshRate);
    [[nodiscard]] Clock::duration getPeriod() const { return period; }

    // The frame starts at `now`. Returns when the frame counts as begun: the moment its rest
    // was due when it follows a rest that overslept, else `now`.
    Clock::time_point beginFrame(Clock::time_point now);
    // The frame (swap included) ended at `now`: the moment to rest until, or empty when the
    // loop goes straight on.
    std::optional<Clock::time_point> endFrame(Clock::time_point now);

private:
    Clock::duration period{};
    Clock::time_point frameBegan{};
    // When the last rest was due to end, while the next frame has not begun.
    std::optional<Clock::time_point> restDue;
};
