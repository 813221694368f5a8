/*
 * Loads the registered resources one item per frame, so the screen keeps redrawing in between. The
 * first `draw` counts the work and picks the starting phase: 0 atlases, 1 single images, 2 image
 * directories, 3 shaders, 4 fonts, 5 sound files, 6 nothing to load. `index` and `subIndex` mark
 * the next item of the current phase, and `done` over `total` sets how far the spiral has run.
 * Once `fade` rises above 0 no more is loaded, and the fade alone leads to the state change. The
 * registry's lists must stay unchanged meanwhile, because the total is taken only once.
 */
#include "engine/SDL2.0Backend/LoadingScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/SDL2.0Backend/Application.h"
#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"
#include "engine/drawing/Drawer.h"
#include "engine/helper/FilePath.h"
#include "engine/sound/Sounder.h"

namespace {

constexpr float kStep = 0.02f;  // dimming, fading and spiral step per frame

int countDirectoryFiles(const std::vector<std::wstring>& directories) {
    int files = 0;
    for (const std::wstring& directory : directories) {
        files += FilePath(directory).getNumEntries();
    }
    return files;
}

}  // namespace

// The base is initialised before the member, so it gets a copy of the pointer while `sounderIn`
// still holds it; only then is it moved.
LoadingScreen::LoadingScreen(Application* application, std::shared_ptr<Sounder> sounderIn)
    : GameState(application, sounderIn), sounder(std::move(sounderIn)) {}

void LoadingScreen::setColours(const float colours[12]) {
    std::copy(colours, colours + 3, background);
    std::copy(colours + 3, colours + 6, lit);
    std::copy(colours + 6, colours + 9, unlit);
    std::copy(colours + 9, colours + 12, fadeColour);
}

// Sums the lists in phase order. `phase` starts at 6, so the first list that makes the total
// positive sets it and the later tests no longer match. With no atlases or single images but 3
// files in directories, the total reaches 3 and the phase becomes 2.
void LoadingScreen::count() {
    ResourceRegistry& resources = getResources();
    total = static_cast<int>(resources.atlases.size());
    if (total > 0) {
        phase = 0;
    }
    total += static_cast<int>(resources.singleImages.size());
    if (total > 0 && phase == 6) {
        phase = 1;
    }
    total += countDirectoryFiles(resources.imageDirectories);
    if (total > 0 && phase == 6) {
        phase = 2;
    }
    total += static_cast<int>(resources.shaders.size());
    if (total > 0 && phase == 6) {
        phase = 3;
    }
    total += static_cast<int>(resources.fonts.size());
    if (total > 0 && phase == 6) {
        phase = 4;
    }
    total += static_cast<int>(resources.soundFiles.size());
    if (total > 0 && phase == 6) {
        phase = 5;
    }
    // With nothing to load the fade starts at once. Setting `done` to 1 keeps `draw` from counting
    // again, which would add another step to the fade each frame.
    if (phase == 6) {
        fade += kStep;
        done = 1;
        total = 1;
    }
}

// Skips phases with empty lists, since `loadOneItem` indexes its list without checking for that.
// With only atlases and fonts, a call with 1 goes straight to 4. If none is left the old phase
// stays, which is harmless when the last item was just loaded: `done` then reaches `total` in the
// same frame and loading stops.
void LoadingScreen::advancePhase(int from) {
    const ResourceRegistry& resources = getResources();
    for (int candidate = from; candidate <= 5; ++candidate) {
        bool hasItems = false;
        switch (candidate) {
            case 1:
                hasItems = !resources.singleImages.empty();
                break;
            case 2:
                hasItems = countDirectoryFiles(resources.imageDirectories) > 0;
                break;
            case 3:
                hasItems = !resources.shaders.empty();
                break;
            case 4:
                hasItems = !resources.fonts.empty();
                break;
            case 5:
                hasItems = !resources.soundFiles.empty();
                break;
            default:
                break;
        }
        if (hasItems) {
            phase = candidate;
            return;
        }
    }
}

void LoadingScreen::loadOneItem(Drawer& drawer) {
    ResourceRegistry& resources = getResources();
    SDL2_0ImageLoader loader;
    switch (phase) {
        case 0: {
            TextureAtlas& atlas = *resources.atlases[static_cast<size_t>(index)];
            LoadedImage image = loader.loadFromMemory(atlas.imageData, atlas.imageDataSize);
            // The size is copied out before `release()`, because the order in which a call's
            // arguments are evaluated is not fixed.
            const auto width = static_cast<int>(image.width);
            const auto height = static_cast<int>(image.height);
            drawer.loadTextureAtlas(image.release(), width, height, &atlas);
            if (++index >= static_cast<int>(resources.atlases.size())) {
                advancePhase(1);
                index = 0;
            }
            break;
        }
        case 1: {
            SingleImage& item = *resources.singleImages[static_cast<size_t>(index)];
            LoadedImage image = loader.loadFromMemory(item.imageData, item.imageDataSize);
            const auto width = static_cast<int>(image.width);
            const auto height = static_cast<int>(image.height);
            drawer.loadSingleImage(image.release(), width, height, item.name());
            if (++index >= static_cast<int>(resources.singleImages.size())) {
                advancePhase(2);
                index = 0;
            }
            break;
        }
        case 2: {
            // Folders that hold nothing are passed over, so every frame loads a file.
            skipEmptyDirectories();
            // Reached when the directories hold nothing more by now; the frame then loads no file
            // but still counts as one item.
            if (index >= static_cast<int>(resources.imageDirectories.size())) {
                advancePhase(3);
                index = 0;
                subIndex = 0;
                break;
            }
            const FilePath directory(resources.imageDirectories[static_cast<size_t>(index)]);
            const FilePath file(directory.getEntry(subIndex));
            LoadedImage image = loader.loadFromFile(file.getPath());
            const auto width = static_cast<int>(image.width);
            const auto height = static_cast<int>(image.height);
            drawer.loadSingleImage(image.release(), width, height, file.getBaseName());
            if (++subIndex >= directory.getNumEntries()) {
                ++index;
                subIndex = 0;
                // Passing over empty folders here too lets the phase end in the same frame as its
                // last file. With folders of 2, 0 and 1 entries, `index` goes from 0 to 2 after
                // the second file.
                skipEmptyDirectories();
                if (index >= static_cast<int>(resources.imageDirectories.size())) {
                    advancePhase(3);
                    index = 0;
                }
            }
            break;
        }
        case 3: {
            const ShaderEntry& entry = *resources.shaders[static_cast<size_t>(index)];
            drawer.loadShader(entry.vertexSource, entry.fragmentSource, entry.name);
            if (++index >= static_cast<int>(resources.shaders.size())) {
                advancePhase(4);
                index = 0;
            }
            break;
        }
        case 4: {
            const FontEntry& entry = *resources.fonts[static_cast<size_t>(index)];
            drawer.loadFont(FilePath(entry.fontFile).getBaseName(), entry.size, entry.name);
            if (++index >= static_cast<int>(resources.fonts.size())) {
                advancePhase(5);
                index = 0;
            }
            break;
        }
        case 5: {
            std::shared_ptr<SoundFileLoader> soundFile =
                resources.loadSoundFile(resources.soundFiles[static_cast<size_t>(index)]);
            // A sound that yields no loader is left out, but the index and `done` still advance,
            // so it cannot stall the screen.
            if (soundFile && sounder) {
                sounder->addSoundFile(soundFile);
            }
            if (++index >= static_cast<int>(resources.soundFiles.size())) {
                phase = 6;
                index = 0;
            }
            break;
        }
        default:
            break;
    }
}

// The bound on `index` is tested first, as the second condition reads the list at that place.
void LoadingScreen::skipEmptyDirectories() {
    const std::vector<std::wstring>& directories = getResources().imageDirectories;
    while (index < static_cast<int>(directories.size()) &&
           subIndex >= FilePath(directories[static_cast<size_t>(index)]).getNumEntries()) {
        ++index;
        subIndex = 0;
    }
}

void LoadingScreen::dimGrid() {
    for (float& cell : grid) {
        if (cell > 0.0f) {
            cell -= kStep;
            if (cell < 0.0f) {
                cell = 0.0f;
            }
        }
    }
}

// Catches the spiral up with the progress in steps of at most 0.02. With 4 items the first raises
// the target to 0.25, which takes 13 steps, the last cut to 0.01. `total` must not be 0; `count`
// sees to that.
void LoadingScreen::lightSpiral() {
    const float target = static_cast<float>(done) / static_cast<float>(total);
    while (shown < target) {
        shown = std::min(shown + kStep, target);
        // Makes four turns as `shown` goes from 0 to 1, the radius growing to 4.41 cells around
        // column 8.0, row 4.5. At the end the cosine is 1, so the row is 8.91, cut to 8, the last
        // one.
        const float angle = shown * 6.2831855f * 4.0f;
        const int column = static_cast<int>(std::sin(angle) * shown * 4.41f + 8.0f);
        const int row = static_cast<int>(std::cos(angle) * shown * 4.41f + 4.5f);
        if (row >= 0 && row < kRows && column >= 0 && column < kColumns) {
            auto brighten = [this](int r, int c) {
                float& cell = grid[kColumns * r + c];
                cell = std::min(cell + 0.5f, 1.0f);
            };
            grid[kColumns * row + column] = 1.0f;
            if (row >= 1) {
                brighten(row - 1, column);
            }
            if (row <= 7) {
                brighten(row + 1, column);
            }
            if (column >= 1) {
                brighten(row, column - 1);
            }
            if (column <= 14) {
                brighten(row, column + 1);
            }
        }
        // Dimming after every step, not just every frame, leaves a fading trail even when one item
        // moves the spiral many steps.
        dimGrid();
    }
}

void LoadingScreen::draw(std::shared_ptr<Drawer>& drawerRef, float /*interpolation*/) {
    Drawer& drawer = *drawerRef;
    const float* areaSize = drawer.getDrawingAreaSize();
    const float size[2] = {areaSize[0], areaSize[1]};
    // `done` is at least 1 by the end of the first frame, so the count runs once.
    if (done < 1) {
        count();
    }

    const float origin[2] = {0.0f, 0.0f};
    drawer.fillRect(origin, size, background, 1.0f);

    const float cellWidth = size[0] / kColumns;
    const float cellHeight = size[1] / kRows;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            float& v = grid[kColumns * row + column];
            const float colour[3] = {(1.0f - v) * unlit[0] + v * lit[0], (1.0f - v) * unlit[1] + v * lit[1],
                                     (1.0f - v) * unlit[2] + v * lit[2]};
            // The value sets size, colour and opacity together. In a 1280 × 720 area a cell is 80
            // × 80, so at 0.5 the square is 40 × 40 and the one in column 0 starts at x = 20,
            // centred in its cell.
            const float square[2] = {v * cellWidth, v * cellHeight};
            const float position[2] = {(static_cast<float>(column) + 0.5f) * cellWidth - square[0] / 2.0f,
                                       (static_cast<float>(row) + 0.5f) * cellHeight - square[1] / 2.0f};
            drawer.fillRect(position, square, colour, v);
            // Dims after drawing, so a fully lit cell takes about 50 frames to vanish.
            if (v > 0.0f) {
                v -= kStep;
                if (v < 0.0f) {
                    v = 0.0f;
                }
            }
        }
    }

    // Runs after the grid is drawn, so newly lit cells show from the next frame on.
    if (fade <= 0.0f) {
        loadOneItem(drawer);
        ++done;
        // The last item starts the fade, and the block below already draws its first step in this
        // frame.
        if (done >= total) {
            fade += kStep;
        }
        lightSpiral();
    }

    if (fade > 0.0f) {
        drawer.fillRect(origin, size, fadeColour, fade);
        fade += kStep;
    }
    if (fade >= 1.0f) {
        changeState(L"-start state-");  // destroys this state
    }
}
