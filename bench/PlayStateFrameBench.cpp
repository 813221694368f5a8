// Frames per second of one fixed play-state frame (tests/drawing/PlayStateFrame.h) drawn through
// each renderer in a 1280 x 720 window: beginFrame, the state's draw, endFrame, the swap and a
// glFinish, as the event loop does it. Under Xvfb the rasteriser is Mesa's llvmpipe. The first
// two cases run one renderer each (counter "fps"); the third alternates the two frame by frame
// in two windows, so both see the same load on a shared machine, and prints their ratio.
//     xvfb-run -a -s "-screen 0 1280x720x24 -noreset" build-test/bench/lunnet_bench
//         --benchmark_filter=PlayStateFrame
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <time.h>

#include "bench/BenchWindow.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"
#include "src/AppSettings.h"
#include "tests/drawing/PlayStateFrame.h"

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// CPU time of the process, all threads, in seconds: on a shared machine a steadier figure of
// the work a frame takes than the wall clock.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

enum class Renderer { Shader, FixedFunction };

// A window of its own with one renderer initialised in it and the game's images loaded.
class RendererWindow {
public:
    explicit RendererWindow(Renderer renderer) : window(kWindowWidth, kWindowHeight) {
        if (!window.isOpen()) {
            error = window.getError();
            return;
        }
        if (renderer == Renderer::Shader) {
            if (!GLESDrawer::isSupported()) {
                error = "the shader renderer is not supported here";
                return;
            }
            drawer = std::make_shared<GLESDrawer>();
        } else {
            drawer = std::make_shared<GLImmediateDrawer>();
        }
        AppSettings settings;
        drawer->initialise(window.drawableWidth, window.drawableHeight, settings);
        playframe::PlayStateFrame::loadImages(*drawer);
    }

    [[nodiscard]] bool isReady() const { return drawer != nullptr; }
    [[nodiscard]] const std::string& getError() const { return error; }

    // Draws and shows one frame; returns its wall-clock time in seconds and adds the CPU time
    // of the whole process (the rasteriser's threads included) to cpuSeconds.
    double drawFrame(playframe::PlayStateFrame& frame) {
        window.makeCurrent();
        const double startCpu = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        frame.draw(drawer);
        window.swap();
        glFinish();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += processSeconds() - startCpu;
        return wall;
    }

    double cpuSeconds = 0.0;

private:
    BenchWindow window;
    std::shared_ptr<Drawer> drawer;
    std::string error;
};

void runOneRenderer(benchmark::State& state, Renderer renderer) {
    playframe::PlayStateFrame frame;
    RendererWindow target(renderer);
    if (!target.isReady()) {
        state.SkipWithError(target.getError().c_str());
        return;
    }
    // A few frames first: the driver compiles its shader variants on first use.
    for (int i = 0; i < 10; ++i) {
        target.drawFrame(frame);
    }
    target.cpuSeconds = 0.0;
    for (auto _ : state) {
        target.drawFrame(frame);
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = 1e3 * target.cpuSeconds / frames;
}

void BM_PlayStateFrameGLESDrawer(benchmark::State& state) {
    runOneRenderer(state, Renderer::Shader);
}
BENCHMARK(BM_PlayStateFrameGLESDrawer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_PlayStateFrameGLImmediateDrawer(benchmark::State& state) {
    runOneRenderer(state, Renderer::FixedFunction);
}
BENCHMARK(BM_PlayStateFrameGLImmediateDrawer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// One iteration is one frame through each renderer; the time is the pair's.
void BM_PlayStateFrameBothRenderers(benchmark::State& state) {
    playframe::PlayStateFrame frame;
    RendererWindow shader(Renderer::Shader);
    RendererWindow fixed(Renderer::FixedFunction);
    for (const RendererWindow* target : {&shader, &fixed}) {
        if (!target->isReady()) {
            state.SkipWithError(target->getError().c_str());
            return;
        }
    }
    for (int i = 0; i < 10; ++i) {
        shader.drawFrame(frame);
        fixed.drawFrame(frame);
    }
    shader.cpuSeconds = 0.0;
    fixed.cpuSeconds = 0.0;
    double shaderSeconds = 0.0;
    double fixedSeconds = 0.0;
    for (auto _ : state) {
        const double shaderFrame = shader.drawFrame(frame);
        const double fixedFrame = fixed.drawFrame(frame);
        shaderSeconds += shaderFrame;
        fixedSeconds += fixedFrame;
        state.SetIterationTime(shaderFrame + fixedFrame);
    }
    const auto frames = static_cast<double>(state.iterations());
    const double shaderFps = frames / shaderSeconds;
    const double fixedFps = frames / fixedSeconds;
    state.counters["shader_fps"] = shaderFps;
    state.counters["fixed_fps"] = fixedFps;
    state.counters["ratio"] = shaderFps / fixedFps;
    state.counters["shader_cpu_ms"] = 1e3 * shader.cpuSeconds / frames;
    state.counters["fixed_cpu_ms"] = 1e3 * fixed.cpuSeconds / frames;
    std::fprintf(stderr,
                 "play-state frame at %d x %d: GLESDrawer %.1f fps, GLImmediateDrawer %.1f fps, ratio %.3f; "
                 "process CPU per frame %.2f ms and %.2f ms\n",
                 kWindowWidth, kWindowHeight, shaderFps, fixedFps, shaderFps / fixedFps,
                 1e3 * shader.cpuSeconds / frames, 1e3 * fixed.cpuSeconds / frames);
    std::fflush(stderr);
}
BENCHMARK(BM_PlayStateFrameBothRenderers)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);

}  // namespace
