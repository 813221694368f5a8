/*
 * Turns the window size and the settings into the numbers a renderer needs for its viewport and
 * projection. No state is kept here: setSizes fills windowSize and drawingArea, windowViewport
 * derives viewportRect from both, and subViewport places an area rectangle inside that result.
 * They build on each other in this order, so a new window size means starting again from setSizes.
 */
#include "engine/drawing/DrawingArea.h"

#include <algorithm>

#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/drawing/Drawer.h"
#include "engine/helper/DebugLog.h"

namespace drawingarea {

namespace {

int truncated(float value) {
    return static_cast<int>(value);
}

}  // namespace

void setSizes(const wchar_t* renderer, int& windowWidth, int& windowHeight, const GameSettings& settings,
              float windowSize[2], float drawingArea[2]) {
    // The ratios here and in windowViewport divide by these sizes, so neither side may be zero.
    if (windowWidth < 1 || windowHeight < 1) {
        LOG(renderer << L": Invalid window dimensions " << windowWidth << L"x" << windowHeight
                     << L"; using at least 1x1.");
        windowWidth = std::max(windowWidth, 1);
        windowHeight = std::max(windowHeight, 1);
    }
    windowSize[0] = static_cast<float>(windowWidth);
    windowSize[1] = static_cast<float>(windowHeight);
    if (settings.drawingAreaWidth < 1 || settings.drawingAreaHeight < 1) {
        LOG(renderer << L": Invalid drawing area dimensions " << settings.drawingAreaWidth << L"x"
                     << settings.drawingAreaHeight << L"; using 1280x720.");
        drawingArea[0] = 1280.0f;
        drawingArea[1] = 720.0f;
    } else {
        drawingArea[0] = static_cast<float>(settings.drawingAreaWidth);
        drawingArea[1] = static_cast<float>(settings.drawingAreaHeight);
    }

    const float windowRatio = windowSize[1] / windowSize[0];
    const float areaRatio = drawingArea[1] / drawingArea[0];
    if (settings.scalingMode == Drawer::MatchWindowAspect && areaRatio != windowRatio) {
        // The width stays and the height follows: a 1280x720 area in a 1920x1200 window becomes
        // 1280 x 0.625 = 800 units high.
        drawingArea[1] = drawingArea[0] * windowRatio;
    }
    LOG(renderer << L": Window dimensions: " << windowSize[0] << L"x" << windowSize[1]);
    LOG(renderer << L": Drawing area dimensions: " << drawingArea[0] << L"x" << drawingArea[1]);
}

bool windowViewport(const wchar_t* renderer, int scalingMode, const float windowSize[2],
                    const float drawingArea[2], float viewportRect[4]) {
    const float windowRatio = windowSize[1] / windowSize[0];
    const float areaRatio = drawingArea[1] / drawingArea[0];
    // With MatchWindowAspect the area already has the window's aspect from setSizes, so filling
    // the window does not distort it; Stretch accepts the distortion.
    if (scalingMode != Drawer::KeepRatio || areaRatio == windowRatio) {
        viewportRect[0] = 0.0f;
        viewportRect[1] = 0.0f;
        viewportRect[2] = windowSize[0];
        viewportRect[3] = windowSize[1];
        return false;
    }
    // An 800x600 area in a 1920x1080 window (0.75 against 0.5625) gets 1440x1080 at x 240; a
    // 1280x720 area in a 1920x1200 window gets 1920x1080 at y 60.
    if (areaRatio > windowRatio) {
        // The area is relatively taller: bars left and right.
        viewportRect[2] = drawingArea[0] / drawingArea[1] * windowSize[1];
        viewportRect[3] = windowSize[1];
        viewportRect[0] = (windowSize[0] - viewportRect[2]) * 0.5f;
        viewportRect[1] = 0.0f;
    } else {
        // Relatively wider: bars above and below.
        viewportRect[2] = windowSize[0];
        viewportRect[3] = areaRatio * windowSize[0];
        viewportRect[0] = 0.0f;
        viewportRect[1] = (windowSize[1] - viewportRect[3]) * 0.5f;
    }
    LOG(renderer << L": KeepRatio; setting viewport to: " << viewportRect[0] << L"x" << viewportRect[1]
                 << L" : " << viewportRect[2] << L"x" << viewportRect[3]);
    // A side that came out as nothing falls back to the window's.
    if (viewportRect[2] <= 0.0f) {
        viewportRect[2] = windowSize[0];
    }
    if (viewportRect[3] <= 0.0f) {
        viewportRect[3] = windowSize[1];
    }
    return true;
}

std::array<int, 4> subViewport(const float* pos, const float* size, const float drawingArea[2],
                               const float viewportRect[4]) {
    const float areaWidth = drawingArea[0];
    const float areaHeight = drawingArea[1];
    const int h = truncated(size[1] / areaHeight * viewportRect[3]);
    const int w = truncated(size[0] / areaWidth * viewportRect[2]);
    const int x = truncated(pos[0] / areaWidth * viewportRect[2]) + truncated(viewportRect[0]);
    // The area's y runs down and OpenGL's runs up, so the rectangle's lower edge is measured back
    // from the viewport's top. With a 1280x720 area shown at 0, 60, 1920x1080, pos (320, 180) and
    // size (640, 360) give h 540 and y = 60 + 1080 - 270 - 540 = 330.
    const int y = truncated(viewportRect[1]) + truncated(viewportRect[3]) -
                  truncated(pos[1] / areaHeight * viewportRect[3]) - h;
    return {x, y, w, h};
}

}  // namespace drawingarea
