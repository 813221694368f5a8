// Rendering cost of the game's music with every voice of both groups sounding: 4096-frame
// buffers (what the SDL device asks for) through ThrumvaleSounder, voices retriggered as
// their notes end. Reports the time per voice-frame and the real-time factor (audio_seconds:
// seconds of audio rendered per second; the goal is at least 8).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "src/music/ThrumvaleSounder.h"

namespace {

constexpr int kBlockFrames = 4096;
constexpr double kSampleRate = 44100.0;

// Keeps both groups full: a group drops the requests it has no idle voice for.
void fillGroups(ThrumvaleSounder& sounder, int& counter) {
    const int columns = sounder.getPitchColumnCount();
    for (int i = 0; i < PolyphonicSynth::kNumVoices; ++i) {
        ++counter;
        sounder.playDirectionNote(static_cast<float>(counter % 8) / 8.0f, counter % columns);
        sounder.playDistanceNote(counter % 8, counter % columns, static_cast<float>(counter % 900), 0.3f);
    }
}

void BM_ThrumvaleSounderAllVoices(benchmark::State& state) {
    // No pitch folder here: the built-in column (C major pentatonic) plays.
    auto sounder = std::make_unique<ThrumvaleSounder>(L"/nonexistent-pitch-folder");
    std::vector<float> buffer(2 * kBlockFrames);
    int counter = 0;
    int64_t voiceFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillGroups(*sounder, counter);
        state.ResumeTiming();
        sounder->process(nullptr, buffer.data(), kBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        voiceFrames += static_cast<int64_t>(sounder->getDirectionVoices().getActiveVoiceCount() +
                                            sounder->getDistanceVoices().getActiveVoiceCount()) *
                       kBlockFrames;
        state.ResumeTiming();
    }
    // Shown as seconds per voice-frame (inverted rate).
    state.counters["per_voice_frame"] = benchmark::Counter(
        static_cast<double>(voiceFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlockFrames / kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThrumvaleSounderAllVoices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
