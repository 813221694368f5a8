#pragma once

// What the renderer tests hand the renderers: atlas descriptions and connected lines.
#include <utility>
#include <vector>

#include "engine/drawing/Drawer.h"
#include "engine/drawing/TextureAtlas.h"

namespace drawinputs {

// An atlas description owning its entries, as the game's static atlases do.
class TestAtlas : public TextureAtlas {
public:
    explicit TestAtlas(std::vector<TextureAtlasEntry> entryList) : entries(std::move(entryList)) {
        numImages = static_cast<int>(entries.size());
        images = entries.empty() ? nullptr : entries.data();
    }

private:
    std::vector<TextureAtlasEntry> entries;
};

inline TextureAtlasEntry entry(const wchar_t* name, float x, float y, float w, float h,
                               const wchar_t* atlasName = L"TestAtlas") {
    return TextureAtlasEntry{name, atlasName, x, y, w, h};
}

// Three entries of a 1024 x 512 atlas "Main": Flower (128 x 128 from x 503), Blob (64 x 64)
// and Wide (512 x 128).
inline std::vector<TextureAtlasEntry> mainAtlasEntries() {
    return {entry(L"Flower", 0.4912109375f, 0.0f, 0.125f, 0.25f, L"Main"),
            entry(L"Blob", 0.0f, 0.5f, 0.0625f, 0.125f, L"Main"),
            entry(L"Wide", 0.25f, 0.75f, 0.5f, 0.25f, L"Main")};
}

// A connected line's points and per-point values.
struct Line {
    std::vector<Point2f> points;
    std::vector<float> halfWidths;
    std::vector<ColourRGB> colours;
    std::vector<float> alphas;
};

// A straight line of `count` points from (x0, y) to the right, `step` apart, half-width 4, opaque.
inline Line horizontalLine(int count, float x0, float y, float step, ColourRGB colour = {1.0f, 0.0f, 0.0f}) {
    Line line;
    for (int i = 0; i < count; ++i) {
        line.points.push_back({x0 + step * static_cast<float>(i), y});
        line.halfWidths.push_back(4.0f);
        line.colours.push_back(colour);
        line.alphas.push_back(1.0f);
    }
    return line;
}

}  // namespace drawinputs
