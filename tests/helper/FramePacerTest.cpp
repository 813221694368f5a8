#include "engine/helper/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using Clock = FramePacer::Clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

// A loop driven by made-up times: each frame draws for `drawTime`; with vertical sync the swap
// returns at the display's next refresh (its true period may differ from the one reported);
// a rest ends `overshoot` after the moment asked for, as a sleeping thread wakes late.
struct Display {
    double reportedHz;
    double trueHz;  // 0: no vertical sync, the swap returns at once
    microseconds drawTime;
    microseconds overshoot;
};

struct PacedRun {
    int frames = 0;
    int rests = 0;
    int missedRefreshes = 0;  // with vertical sync: refreshes that passed without a new frame
    double seconds = 0.0;
};

PacedRun runFrames(const Display& display, int frames) {
    FramePacer pacer(static_cast<int>(display.reportedHz));
    const auto start = Clock::time_point{} + std::chrono::hours(1);
    auto now = start;
    const auto refresh =
        display.trueHz > 0.0
            ? duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / display.trueHz))
            : Clock::duration{};
    long lastRefresh = 0;
    PacedRun run;
    for (int i = 0; i < frames; ++i) {
        pacer.beginFrame(now);
        now += display.drawTime;
        if (display.trueHz > 0.0) {
            const long next = (now - start) / refresh + 1;
            run.missedRefreshes += static_cast<int>(next - lastRefresh - 1);
            lastRefresh = next;
            now = start + next * refresh;
        }
        if (const auto until = pacer.endFrame(now)) {
            ++run.rests;
            if (*until > now) {
                now = *until;
            }
            now += display.overshoot;
        }
        ++run.frames;
    }
    run.seconds = std::chrono::duration<double>(now - start).count();
    return run;
}

}  // namespace

// Without vertical sync the loop rests to the refresh period, late wake-ups included.
TEST(FramePacer, RestsToTheRefreshRateWithoutVerticalSync) {
    const struct {
        const char* name;
        Display display;
        double expectedHz;
    } cases[] = {
        {"60 Hz", {60, 0, microseconds(2000), microseconds(80)}, 60.0},
        {"60 Hz, late wake-ups", {60, 0, microseconds(500), microseconds(900)}, 60.0},
        {"144 Hz", {144, 0, microseconds(1000), microseconds(60)}, 144.0},
        {"no rate reported", {0, 0, microseconds(1000), microseconds(60)}, 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PacedRun run = runFrames(c.display, 600);
        EXPECT_EQ(run.rests, 600);
        EXPECT_NEAR(run.frames / run.seconds, c.expectedHz, c.expectedHz * 0.005);
    }
}

// A display that paces the swaps never makes the loop rest, also when its true rate is a little
// off the whole number reported, so no refresh passes without a frame.
TEST(FramePacer, LeavesVerticalSyncAndSlowFramesAlone) {
    const struct {
        const char* name;
        Display display;
    } cases[] = {
        {"59.94 Hz reported as 60", {60, 59.94, microseconds(3000), microseconds(80)}},
        {"60.4 Hz reported as 60", {60, 60.4, microseconds(3000), microseconds(80)}},
        {"59.94 Hz reported as 59", {59, 59.94, microseconds(3000), microseconds(80)}},
        {"143.9 Hz reported as 143", {143, 143.9, microseconds(1000), microseconds(80)}},
        {"29.97 Hz reported as 29", {29, 29.97, microseconds(3000), microseconds(80)}},
        {"slow frames, no sync", {60, 0, microseconds(25000), microseconds(80)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PacedRun run = runFrames(c.display, 3000);
        EXPECT_EQ(run.rests, 0);
        EXPECT_EQ(run.missedRefreshes, 0);
    }
}

TEST(FramePacer, AHeldUpThreadCarriesNoDebt) {
    FramePacer pacer(60);
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    pacer.beginFrame(t0);
    const auto due = pacer.endFrame(t0 + microseconds(1000));
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(*due, t0 + pacer.getPeriod());

    // Woke 2 ms late: the frame counts from when it was due.
    EXPECT_EQ(pacer.beginFrame(*due + microseconds(2000)), *due);
    const auto next = pacer.endFrame(*due + microseconds(3000));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, *due + pacer.getPeriod());

    // Woke three periods late: from now.
    const auto late = *next + 3 * pacer.getPeriod();
    EXPECT_EQ(pacer.beginFrame(late), late);
}
