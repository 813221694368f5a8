/*
 * Places a flower's expanding ring in the world and draws it relative to the camera, fainter as it
 * grows.
 */
#include "src/play/FlowerRing.h"

#include <string>

#include "engine/drawing/Drawer.h"
#include "src/play/GameMath.h"

namespace {

const std::wstring kImageName = L"FlowerRing";

}  // namespace

FlowerRing::FlowerRing(const float startPosition[2], const float ringColour[3])
    : position{startPosition[0], startPosition[1]}, colour{ringColour[0], ringColour[1], ringColour[2]} {}

void FlowerRing::draw(Drawer& drawer, const float camera[2]) const {
    const float* size = drawer.getDrawingAreaSize();
    // Written as a negated conjunction so that a NaN coordinate also skips the drawing.
    if (!(camera[0] - radius < position[0] && position[0] < camera[0] + size[0] + radius &&
          camera[1] - radius < position[1] && position[1] < camera[1] + size[1] + radius)) {
        return;
    }
    // The "FlowerRing" image is 502 × 502: at scale k it spans the ring's diameter.
    const float k = radius / kMaxRadius;
    const float pos[2] = {position[0] - camera[0] - radius, position[1] - camera[1] - radius};
    const float scale[2] = {k, k};
    // Opacity falls as the ring grows: at radius 125.5, k is 0.5 and the curve gives 0.75.
    drawer.drawImage(kImageName, pos, scale, colour, fadeCurve(1.0f - k));
}
