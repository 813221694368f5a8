// The play state run headless for a minute of game time (3600 steps at 60 per second): a
// drawer that discards its calls, the game's music (notes are queued and started, never
// rendered) and a scripted mouse that steers the player from flower to flower through the
// clusters near the centre, so its shots set off rings and ring chains. Reports the mean and
// the worst time of one `update` and one `draw`, on the initial field and on a field planted
// ten times as dense, with the random source fixed. Times are the thread's CPU time (this
// machine may be shared); the wall-clock mean is given as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "src/AppSettings.h"
#include "src/Flower.h"
#include "src/FlowerRing.h"
#include "src/GamePlayState.h"
#include "src/GameRandom.h"
#include "src/PlayerBullet.h"
#include "src/ThrumvaleSounder.h"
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

}  // namespace
