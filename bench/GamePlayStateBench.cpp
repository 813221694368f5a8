// The play state run headless for a minute of game time (3600 steps at 60 per second): a
// drawer that discards its calls, the game's music (notes are queued and started, never
// rendered) and a scripted mouse that steers the player from flower to flower through the
// clusters near the centre, so its shots set off rings and ring chains. Reports the mean and
// the worst time of one `update` and one `draw`, on the initial field and on a field planted
// ten times as dense, with the random source fixed. Times are the thread's CPU time (this
// machine may be shared); the wall-clock mean is given as well. A third case runs a world
// whose flowers keep themselves going for ten minutes and checks that their number stays
// within the world's flower limit (about half a minute of updates on a 2.6 GHz core).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "src/AppSettings.h"
#include "src/music/ThrumvaleSounder.h"
#include "src/play/Flower.h"
#include "src/play/FlowerRing.h"
#include "src/play/GamePlayState.h"
#include "src/play/GameRandom.h"
#include "src/play/PlayerBullet.h"
#include "tests/RecordingDrawer.h"
#include "tests/src/GameTestSupport.h"

namespace {

constexpr std::int32_t kSeed = 1700000000;
constexpr int kSteps = 3600;
constexpr int kWaypoints = 400;
// How far the scripted mouse moves the target per step at most.
constexpr float kMouseStep = 24.0f;

// The game's music with five pitch columns, read from a temporary folder.
std::shared_ptr<ThrumvaleSounder> makeMusic() {
    const testsupport::TempDir folder;
    gametest::writePitchFolder(folder, 5);
    return std::make_shared<ThrumvaleSounder>(folder.wide());
}

// A path from the centre through the flowers nearest to where it is, one after another.
std::vector<Point2f> flowerTour(GamePlayState& state) {
    std::vector<Point2f> left;
    for (const auto& flower : state.getFlowers()) {
        left.push_back({flower->getPosition()[0], flower->getPosition()[1]});
    }
    std::vector<Point2f> tour;
    Point2f at{12800.0f, 12800.0f};
    for (int i = 0; i < kWaypoints && !left.empty(); ++i) {
        auto nearest = std::min_element(left.begin(), left.end(), [&](const Point2f& a, const Point2f& b) {
            return std::hypot(a.x - at.x, a.y - at.y) < std::hypot(b.x - at.x, b.y - at.y);
        });
        at = *nearest;
        tour.push_back(at);
        left.erase(nearest);
    }
    return tour;
}

// CPU time of the calling thread, in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Timings {
    double wallUpdate = 0.0;
    double wallDraw = 0.0;
    double totalUpdate = 0.0;
    double worstUpdate = 0.0;
    double totalDraw = 0.0;
    double worstDraw = 0.0;
    size_t mostRings = 0;
    size_t mostBullets = 0;
    size_t mostBlobs = 0;
};

void runPlay(benchmark::State& benchState, int extraClusters) {
    gametest::FakeApplication application;
    std::shared_ptr<ThrumvaleSounder> music = makeMusic();
    std::shared_ptr<Sounder> sounder = music;
    auto recorder = std::make_shared<RecordingDrawer>(1280.0f, 720.0f);
    recorder->keepRecords = false;
    std::shared_ptr<Drawer> drawer = recorder;

    Timings timings;
    size_t flowers = 0;
    int directionNotes = 0;
    int distanceNotes = 0;
    for (auto _ : benchState) {
        GameRandom::seed(kSeed);
        GamePlayState state(&application, sounder);
        state.plantClusters(extraClusters);
        flowers = state.getFlowers().size();
        const std::vector<Point2f> tour = flowerTour(state);
        size_t next = 0;
        timings = Timings{};
        for (int step = 0; step < kSteps; ++step) {
            // The mouse nudges the target towards the next flower of the tour, a short way
            // past it so the player keeps moving and firing.
            const float* target = state.getPlayer().getTarget();
            const Point2f waypoint = tour[next % tour.size()];
            const float dx = waypoint.x - target[0];
            const float dy = waypoint.y - target[1];
            const float distance = std::hypot(dx, dy);
            if (distance < kMouseStep) {
                ++next;
            }
            const float scale = distance > kMouseStep ? kMouseStep / distance : 1.0f;
            const float mouse[2] = {640.0f + dx * scale, 360.0f + dy * scale};
            state.mouseMove(mouse);

            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadSeconds();
            state.update();
            const auto updated = std::chrono::steady_clock::now();
            const double updatedCpu = threadSeconds();
            state.draw(drawer, 0.0f);
            const auto drawn = std::chrono::steady_clock::now();
            const double drawnCpu = threadSeconds();

            timings.wallUpdate += std::chrono::duration<double>(updated - start).count();
            timings.wallDraw += std::chrono::duration<double>(drawn - updated).count();
            const double updateSeconds = updatedCpu - startCpu;
            const double drawSeconds = drawnCpu - updatedCpu;
            timings.totalUpdate += updateSeconds;
            timings.worstUpdate = std::max(timings.worstUpdate, updateSeconds);
            timings.totalDraw += drawSeconds;
            timings.worstDraw = std::max(timings.worstDraw, drawSeconds);
            timings.mostRings = std::max(timings.mostRings, state.getRings().size());
            timings.mostBullets = std::max(timings.mostBullets, state.getBullets().size());
            timings.mostBlobs = std::max(timings.mostBlobs, state.getBlobs().getBlobs().size());
            // The audio thread's share: start the queued notes (not rendered here).
            music->process(nullptr, nullptr, 0);
        }
        directionNotes = state.getDirectionNoteCount();
        distanceNotes = state.getDistanceNoteCount();
        benchState.SetIterationTime(timings.totalUpdate + timings.totalDraw);
    }
    benchState.counters["flowers"] = static_cast<double>(flowers);
    benchState.counters["update_mean_ms"] = 1e3 * timings.totalUpdate / kSteps;
    benchState.counters["update_worst_ms"] = 1e3 * timings.worstUpdate;
    benchState.counters["draw_mean_ms"] = 1e3 * timings.totalDraw / kSteps;
    benchState.counters["draw_worst_ms"] = 1e3 * timings.worstDraw;
    benchState.counters["update_wall_mean_ms"] = 1e3 * timings.wallUpdate / kSteps;
    benchState.counters["draw_wall_mean_ms"] = 1e3 * timings.wallDraw / kSteps;
    benchState.counters["direction_notes"] = directionNotes;
    benchState.counters["distance_notes"] = distanceNotes;
    benchState.counters["most_rings"] = static_cast<double>(timings.mostRings);
    benchState.counters["most_bullets"] = static_cast<double>(timings.mostBullets);
    benchState.counters["most_blobs"] = static_cast<double>(timings.mostBlobs);
}

void BM_GamePlayStateInitialField(benchmark::State& state) {
    runPlay(state, 0);
}
BENCHMARK(BM_GamePlayStateInitialField)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GamePlayStateDenseField(benchmark::State& state) {
    runPlay(state, 9 * GamePlayState::kInitialClusters);
}
BENCHMARK(BM_GamePlayStateDenseField)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A runaway world: the field of a fixed second is planted (its size is the world's flower
// limit), then cleared down to one dense patch of flowers around the centre. The scripted
// mouse sweeps the player through the patch for the first minute, so its shots start ring
// chains, then rests. The patch keeps itself going: its rings hit each other's flowers again
// once their cooldown is over, every hit on a ripe flower releases a seed, and the seeds
// plant flowers that join the chains. The session runs for kRunawayMinutes of game time and
// prints, minute by minute, the flower and ring counts and the update time; the counters give
// the peaks, the limit and the update's mean and worst time.
constexpr int kRunawayMinutes = 10;
constexpr int kStepsPerMinute = 3600;
constexpr int kPatchFlowers = 400;
constexpr float kPatchSide = 3000.0f;
constexpr float kSweepRadius = 900.0f;

void BM_GamePlayStateRunawayPatch(benchmark::State& benchState) {
    gametest::FakeApplication application;
    std::shared_ptr<ThrumvaleSounder> music = makeMusic();
    std::shared_ptr<Sounder> sounder = music;

    size_t limit = 0;
    size_t mostFlowers = 0;
    size_t mostRings = 0;
    size_t mostSeeds = 0;
    double totalUpdate = 0.0;
    double worstUpdate = 0.0;
    int notesAsked = 0;
    for (auto _ : benchState) {
        GameRandom::seed(kSeed);
        GamePlayState state(&application, sounder);
        limit = state.getFlowerLimit();
        state.getFlowers().clear();
        constexpr float kCentre = GamePlayState::kWorldSize / 2.0f;
        for (int i = 0; i < kPatchFlowers; ++i) {
            const float position[2] = {kCentre + kPatchSide * (GameRandom::next01() - 0.5f),
                                       kCentre + kPatchSide * (GameRandom::next01() - 0.5f)};
            state.getFlowers().push_back(std::make_shared<Flower>(position, false));
        }

        mostFlowers = mostRings = mostSeeds = 0;
        totalUpdate = worstUpdate = 0.0;
        double minuteUpdate = 0.0;
        int minuteNotes = 0;
        std::fprintf(stderr, "runaway patch: limit %zu flowers\n", limit);
        std::fprintf(stderr, "%6s %8s %8s %8s %10s %8s\n", "minute", "flowers", "rings", "seeds", "update_ms",
                     "notes/s");
        for (int step = 0; step < kRunawayMinutes * kStepsPerMinute; ++step) {
            if (step < kStepsPerMinute) {
                // A circle around the centre, once every ten seconds.
                const float angle = 2.0f * 3.14159265f * static_cast<float>(step) / 600.0f;
                const float* target = state.getPlayer().getTarget();
                const float mouse[2] = {640.0f + kCentre + kSweepRadius * std::cos(angle) - target[0],
                                        360.0f + kCentre + kSweepRadius * std::sin(angle) - target[1]};
                state.mouseMove(mouse);
            }
            const double start = threadSeconds();
            state.update();
            const double seconds = threadSeconds() - start;
            music->process(nullptr, nullptr, 0);

            totalUpdate += seconds;
            minuteUpdate += seconds;
            worstUpdate = std::max(worstUpdate, seconds);
            mostFlowers = std::max(mostFlowers, state.getFlowers().size());
            mostRings = std::max(mostRings, state.getRings().size());
            mostSeeds = std::max(mostSeeds, state.getSeeds().size());
            if ((step + 1) % kStepsPerMinute == 0) {
                const int notes = state.getDistanceNoteCount() + state.getDirectionNoteCount();
                std::fprintf(stderr, "%6d %8zu %8zu %8zu %10.3f %8d\n", (step + 1) / kStepsPerMinute,
                             state.getFlowers().size(), state.getRings().size(), state.getSeeds().size(),
                             1e3 * minuteUpdate / kStepsPerMinute, (notes - minuteNotes) / 60);
                minuteNotes = notes;
                std::fflush(stderr);
                minuteUpdate = 0.0;
            }
        }
        notesAsked = state.getDistanceNoteCount() + state.getDirectionNoteCount();
        benchState.SetIterationTime(totalUpdate);
    }
    constexpr double kSteps = kRunawayMinutes * kStepsPerMinute;
    benchState.counters["flower_limit"] = static_cast<double>(limit);
    benchState.counters["most_flowers"] = static_cast<double>(mostFlowers);
    benchState.counters["most_rings"] = static_cast<double>(mostRings);
    benchState.counters["most_seeds"] = static_cast<double>(mostSeeds);
    benchState.counters["update_mean_ms"] = 1e3 * totalUpdate / kSteps;
    benchState.counters["update_worst_ms"] = 1e3 * worstUpdate;
    benchState.counters["notes_per_s"] = notesAsked / (kSteps / 60.0);
    std::fprintf(stderr,
                 "runaway patch over %d minutes: limit %zu, most flowers %zu, most rings %zu, update mean "
                 "%.3f ms, worst %.3f ms: %s\n",
                 kRunawayMinutes, limit, mostFlowers, mostRings, 1e3 * totalUpdate / kSteps,
                 1e3 * worstUpdate, mostFlowers <= limit ? "within the limit" : "ABOVE THE LIMIT");
    if (mostFlowers > limit) {
        benchState.SkipWithError("the flower count went above the limit");
    }
}
BENCHMARK(BM_GamePlayStateRunawayPatch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
