#pragma once

// One fixed frame of the play state, for drawing through a real renderer: the random source
// seeded with a fixed second, the game's music with five pitch columns, and the player steered
// round a circle for kSteps steps, so the frame holds bullets, blobs, flowers, rings, the trail
// and the disc over the cell's background. The game's built-in images are loaded into the
// renderer as the loading screen does. Used by the renderer comparison on the play state and by
// bench/PlayStateFrameBench.cpp.
#include <SDL_image.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"
#include "engine/drawing/Drawer.h"
#include "src/GameTestSupport.h"
#include "src/play/GamePlayState.h"
#include "src/play/GameRandom.h"
#include "src/play/MainAtlas.h"
#include "src/play/PlayerTrail.h"

namespace playframe {

constexpr std::int32_t kSeed = 1700000000;
constexpr int kSteps = 900;
// The circle the scripted mouse leads the player's target round, once every ten seconds.
constexpr float kCircleRadius = 700.0f;
constexpr int kStepsPerTurn = 600;

class PlayStateFrame {
public:
    PlayStateFrame() {
        {
            const testsupport::TempDir folder;
            gametest::writePitchFolder(folder, 5);
            music = std::make_shared<ThrumvaleSounder>(folder.wide());
        }
        GameRandom::seed(kSeed);
        state = std::make_unique<GamePlayState>(&application, music);
        const float* start = state->getPlayer().getTarget();
        const float centre[2] = {start[0], start[1]};
        for (int step = 0; step < kSteps; ++step) {
            const float angle = 6.2831853f * static_cast<float>(step) / static_cast<float>(kStepsPerTurn);
            const float* target = state->getPlayer().getTarget();
            const float mouse[2] = {640.0f + centre[0] + kCircleRadius * std::cos(angle) - target[0],
                                    360.0f + centre[1] + kCircleRadius * std::sin(angle) - target[1]};
            state->mouseMove(mouse);
            state->update();
            // The audio thread's share: start the queued notes (not rendered).
            music->process(nullptr, nullptr, 0);
        }
    }

    // Loads the main atlas and the trail texture into the renderer; needs its context current.
    static void loadImages(Drawer& drawer) {
        IMG_Init(IMG_INIT_PNG);
        SDL2_0ImageLoader loader;
        MainAtlas atlas;
        LoadedImage atlasImage = loader.loadFromMemory(atlas.imageData, atlas.imageDataSize);
        const auto atlasWidth = static_cast<int>(atlasImage.width);
        const auto atlasHeight = static_cast<int>(atlasImage.height);
        drawer.loadTextureAtlas(atlasImage.release(), atlasWidth, atlasHeight, &atlas);
        PlayerTrail trail;
        LoadedImage trailImage = loader.loadFromMemory(trail.imageData, trail.imageDataSize);
        const auto trailWidth = static_cast<int>(trailImage.width);
        const auto trailHeight = static_cast<int>(trailImage.height);
        drawer.loadSingleImage(trailImage.release(), trailWidth, trailHeight, trail.name());
    }

    // The frame as the event loop draws it, without the swap.
    void draw(std::shared_ptr<Drawer>& drawer) {
        drawer->beginFrame();
        state->draw(drawer, 0.0f);
        drawer->endFrame();
    }

    [[nodiscard]] GamePlayState& getState() { return *state; }

private:
    gametest::FakeApplication application;
    std::shared_ptr<ThrumvaleSounder> music;
    std::unique_ptr<GamePlayState> state;
};

}  // namespace playframe
