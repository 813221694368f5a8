// Cost of one frame of 5000 atlas sub-images drawn through the shader renderer, the game's
// typical load (one drawImage or drawRotatedImage per entity, all from one atlas, so the
// texture and vertex array stay bound). Each frame ends with glFinish, so the time includes
// the rasterising; under Xvfb that is Mesa's software renderer. Needs a display:
//     xvfb-run -a -s "-screen 0 1280x720x24" lunnet_bench --benchmark_filter=GLESDrawer
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bench/BenchWindow.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/TextureAtlas.h"
#include "src/AppSettings.h"

namespace {

constexpr int kImagesPerFrame = 5000;
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 512;

// Six sub-images in a row, 64 x 64 pixels each, like the game's atlas of white shapes.
class BenchAtlas : public TextureAtlas {
public:
    BenchAtlas() {
        for (int i = 0; i < 6; ++i) {
            entries.push_back({L"Shape" + std::to_wstring(i), L"BenchAtlas", 0.0625f * static_cast<float>(i),
                               0.0f, 0.0625f, 0.125f});
        }
        numImages = static_cast<int>(entries.size());
        images = entries.data();
    }
    std::vector<TextureAtlasEntry> entries;
};

void BM_GLESDrawerAtlasSubImages(benchmark::State& state) {
    BenchWindow window(1280, 720);
    if (!window.isOpen()) {
        state.SkipWithError(window.getError().c_str());
        return;
    }
    if (!GLESDrawer::isSupported()) {
        state.SkipWithError("the shader renderer is not supported here");
        return;
    }
    {
        AppSettings settings;
        GLESDrawer drawer;
        drawer.initialise(window.drawableWidth, window.drawableHeight, settings);
        BenchAtlas atlas;
        auto* pixels = new unsigned char[kAtlasWidth * kAtlasHeight * 4];
        std::fill(pixels, pixels + kAtlasWidth * kAtlasHeight * 4, static_cast<unsigned char>(255));
        drawer.loadTextureAtlas(pixels, kAtlasWidth, kAtlasHeight, &atlas);

        const float scale[2] = {0.5f, 0.5f};
        const float centre[2] = {32.0f, 32.0f};
        const float colour[3] = {0.8f, 0.9f, 1.0f};
        std::vector<std::array<float, 2>> positions(kImagesPerFrame);
        for (int i = 0; i < kImagesPerFrame; ++i) {
            positions[static_cast<size_t>(i)] = {static_cast<float>((i * 37) % 1248),
                                                 static_cast<float>((i * 53) % 688)};
        }
        for (auto _ : state) {
            drawer.beginFrame();
            for (int i = 0; i < kImagesPerFrame; ++i) {
                const std::wstring& name = atlas.entries[static_cast<size_t>(i % 6)].name;
                const float* pos = positions[static_cast<size_t>(i)].data();
                if (i % 2 == 0) {
                    drawer.drawImage(name, pos, scale, colour, 0.75f);
                } else {
                    drawer.drawRotatedImage(name, pos, 0.001f * static_cast<float>(i), centre, scale, colour,
                                            0.75f);
                }
            }
            drawer.endFrame();
            glFinish();
        }
        state.SetItemsProcessed(state.iterations() * kImagesPerFrame);
    }
}
// Real time: the rasteriser works on threads of its own; the CPU column is the calling thread's share.
BENCHMARK(BM_GLESDrawerAtlasSubImages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
