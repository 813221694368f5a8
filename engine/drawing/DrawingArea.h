#pragma once

#include <array>

class GameSettings;

// The sizes both OpenGL renderers work out in initialise and setViewport: the window, the
// drawing area in the units the program draws in, and the part of the window the area fills.
// No OpenGL calls; log lines start with `renderer`.
namespace drawingarea {

// The window size (at least 1 x 1; windowWidth and windowHeight are raised to it) and the
// drawing area from the settings (1280 x 720 when a side is below 1; with MatchWindowAspect
// its height follows the window's aspect), each logged.
void setSizes(const wchar_t* renderer, int& windowWidth, int& windowHeight, const GameSettings& settings,
              float windowSize[2], float drawingArea[2]);

// The window viewport x, y, width, height. With KeepRatio and an area of another aspect than
// the window it is the largest centred rectangle of the area's aspect (logged, and the result
// is true); otherwise the whole window.
bool windowViewport(const wchar_t* renderer, int scalingMode, const float windowSize[2],
                    const float drawingArea[2], float viewportRect[4]);

// The window rectangle x, y, width, height (OpenGL's, y from the bottom) that shows the area
// rectangle pos, size.
std::array<int, 4> subViewport(const float* pos, const float* size, const float drawingArea[2],
                               const float viewportRect[4]);

}  // namespace drawingarea
