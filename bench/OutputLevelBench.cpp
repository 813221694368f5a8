// The output level runs on every buffer the device plays: one 4096-frame stereo buffer at a
// steady gain, along a ramp (a change every buffer), and at unity and silence, its two shortcuts.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/sound/OutputLevel.h"

namespace {

enum Case { kUnity, kSteady, kRamping, kSilent };

void BM_OutputLevelApply(benchmark::State& state) {
    constexpr int kFrames = 4096;
    const auto which = static_cast<Case>(state.range(0));
    std::vector<float> buffer(2 * kFrames, 0.5f);
    OutputLevel level;
    level.setTarget(which == kUnity ? 1.0f : which == kSilent ? 0.0f : OutputLevel::gainForPercent(60));
    level.apply(buffer.data(), kFrames, 2, 44100.0);
    bool up = false;
    for (auto _ : state) {
        if (which == kRamping) {
            // A ramp is 441 frames: each buffer starts one and runs it to its end.
            level.setTarget(up ? OutputLevel::gainForPercent(60) : OutputLevel::gainForPercent(50));
            up = !up;
        }
        level.apply(buffer.data(), kFrames, 2, 44100.0);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

}  // namespace

BENCHMARK(BM_OutputLevelApply)->ArgName("case")->Arg(kUnity)->Arg(kSteady)->Arg(kRamping)->Arg(kSilent);
