// Rendering cost of the game's music with every voice of both groups sounding: 4096-frame
// buffers (what the SDL device asks for) through ThrumvaleSounder, voices retriggered as
// their notes end. Reports the time per voice-frame and the real-time factor (audio_seconds:
// seconds of audio rendered per second; the goal is at least 8). BM_SynthVoicesAgainstReference
// (below) compares the game's path with the plain arithmetic at a given number of voices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "src/music/SynthReference.h"
#include "src/music/ThrumvaleSounder.h"
#include "src/music/VoiceLanes.h"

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

// The game's sounder against the plain arithmetic of tests/src/music/SynthReference.h, the same
// notes side by side in one run, with a given number of voices kept sounding (the direction
// group takes the odd one). Each iteration renders one 735-frame block (a 60 Hz frame of
// audio) through both and times each; `vs_reference` is the reference's time over the
// sounder's, so 5 means five times as fast. Second argument, the renderer's path: 0 = portable,
// 1 = AVX2, 2 = AVX-512 (skipped where the processor lacks it); the label names it.
struct SideBySide {
    std::unique_ptr<ThrumvaleSounder> sounder =
        std::make_unique<ThrumvaleSounder>(L"/nonexistent-pitch-folder");
    std::unique_ptr<synthref::Sounder> reference = std::make_unique<synthref::Sounder>();
    int counter = 0;

    static int sounding(const synthref::Group& group) {
        int count = 0;
        for (const synthref::Voice& voice : group.voices) {
            count += voice.active ? 1 : 0;
        }
        return count;
    }

    // Starts the same notes on both until each group has its share of `voices` sounding.
    void topUp(int voices) {
        const int columns = sounder->getPitchColumnCount();
        const PitchTable& pitches = sounder->getPitchTable();
        for (int n = sounding(reference->direction); n < (voices + 1) / 2; ++n) {
            ++counter;
            const int row = counter % 8;
            const int column = counter % columns;
            sounder->playDirectionNote((static_cast<float>(row) + 0.5f) / 8.0f, column);
            reference->direction.noteOn(2.0f * pitches.lookup(row, column).value_or(0.0f), 0, 1.0f, 0.5f);
        }
        for (int n = sounding(reference->distance); n < voices / 2; ++n) {
            ++counter;
            const int row = counter % 8;
            const int column = counter % columns;
            const float distance = static_cast<float>((counter * 37) % 900);
            const float pan = static_cast<float>(counter % 5) / 4.0f;
            sounder->playDistanceNote(row, column, distance, pan);
            const float y = 1.0f - distance / 1024.0f;
            const float velocity = y / (y + (y - 1.0f) * -0.33333337f);
            reference->distance.noteOn(pitches.lookup(row, column).value_or(0.0f), 0, velocity, pan);
        }
    }
};

void BM_SynthVoicesAgainstReference(benchmark::State& state) {
    constexpr int kFrames = 735;
    const int voices = static_cast<int>(state.range(0));
    const auto path = static_cast<VoiceLanes::Path>(state.range(1));
    if (path > VoiceLanes::fastestPath()) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    VoiceLanes::limitPath(path);
    state.SetLabel(VoiceLanes::pathName(path));
    SideBySide sides;
    std::vector<float> sounderBuffer(2 * kFrames);
    std::vector<float> referenceBuffer(2 * kFrames);
    double sounderSeconds = 0.0;
    double referenceSeconds = 0.0;
    int64_t voiceFrames = 0;
    for (auto _ : state) {
        sides.topUp(voices);
        voiceFrames += static_cast<int64_t>(SideBySide::sounding(sides.reference->direction) +
                                            SideBySide::sounding(sides.reference->distance)) *
                       kFrames;
        const auto start = std::chrono::steady_clock::now();
        sides.reference->process(referenceBuffer.data(), kFrames);
        const auto middle = std::chrono::steady_clock::now();
        sides.sounder->process(nullptr, sounderBuffer.data(), kFrames);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(referenceBuffer.data());
        benchmark::DoNotOptimize(sounderBuffer.data());
        benchmark::ClobberMemory();
        const double referenceTime = std::chrono::duration<double>(middle - start).count();
        const double sounderTime = std::chrono::duration<double>(end - middle).count();
        referenceSeconds += referenceTime;
        sounderSeconds += sounderTime;
        state.SetIterationTime(sounderTime);
    }
    VoiceLanes::limitPath(VoiceLanes::Path::Avx512);
    const auto perVoiceFrame = [&](double seconds) {
        return voiceFrames > 0 ? seconds * 1e9 / static_cast<double>(voiceFrames) : 0.0;
    };
    state.counters["ns_per_voice_frame"] = perVoiceFrame(sounderSeconds);
    state.counters["reference_ns"] = perVoiceFrame(referenceSeconds);
    state.counters["vs_reference"] = sounderSeconds > 0.0 ? referenceSeconds / sounderSeconds : 0.0;
}
BENCHMARK(BM_SynthVoicesAgainstReference)
    ->ArgNames({"voices", "path"})
    ->ArgsProduct({{1, 2, 3, 4, 8, 32, 128}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

}  // namespace
