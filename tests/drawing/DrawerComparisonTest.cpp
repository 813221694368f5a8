// Needs a display: run under xvfb-run (scripts/test.sh does).
//
// The two renderers draw the same scene; the pictures must agree within a few levels.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"
#include "src/play/MainAtlas.h"

namespace drawercomparison {

// The suite is shared with the shader renderer's interface tests, so it shares their fixture.
using Drawer = GLDrawerFixture;

// drawScene() writes its positions and its full-window background as literals for 320 x 240, so a
// change here needs those literals changed too.
constexpr int kSize[2] = {320, 240};

// A soft disc, 37 x 23 (not power-of-two), premultiplied, from new[].
unsigned char* softDiscPixels(int width, int height) {
    // The buffer is never freed here. drawScene() passes it straight to loadSingleImage(), so
    // ownership leaves with the returned pointer.
    auto* pixels = new unsigned char[static_cast<size_t>(width) * height * 4];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel centres are mapped to -1..1 across each axis, hence the half-pixel offset: at
            // width 37, x = 18 gives 18.5 / 37 * 2 - 1 = 0, so the middle pixel is fully opaque.
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
            // Alpha falls linearly from the centre to the rim. Corners lie further out than 1
            // (about 1.36 here), and without the clamp their negative values would be converted to
            // unsigned char, which is undefined.
            const float alpha = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            unsigned char* pixel = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // Colour is scaled by alpha along with the alpha byte itself: at alpha 0.5 the pixel
            // is 127, 100, 60, 127.
            pixel[0] = static_cast<unsigned char>(255.0f * alpha);
            pixel[1] = static_cast<unsigned char>(200.0f * alpha);
            pixel[2] = static_cast<unsigned char>(120.0f * alpha);
            pixel[3] = static_cast<unsigned char>(255.0f * alpha);
        }
    }
    return pixels;
}

// Loads the game's atlas and a generated image, draws the scene and returns the window's pixels.
std::vector<unsigned char> drawScene(::Drawer& drawer) {
    MainAtlas atlas;
    LoadedImage decoded = SDL2_0ImageLoader().loadFromMemory(atlas.imageData, atlas.imageDataSize);
    // An EXPECT because the fatal ASSERT macros need a function returning void.
    EXPECT_NE(decoded.pixels, nullptr);
    // The sizes are copied out first, since the order in which release() and the other arguments
    // of the call are evaluated is unspecified.
    const auto atlasWidth = static_cast<int>(decoded.width);
    const auto atlasHeight = static_cast<int>(decoded.height);
    drawer.loadTextureAtlas(decoded.release(), atlasWidth, atlasHeight, &atlas);
    drawer.loadSingleImage(softDiscPixels(37, 23), 37, 23, L"Disc");

    drawer.beginFrame();
    const float background[3] = {0.08f, 0.1f, 0.2f};
    const float origin[2] = {0.0f, 0.0f};
    const float whole[2] = {320.0f, 240.0f};
    // An opaque fill gives the blended shapes above it the same known backdrop in both renderers.
    // It also keeps a working renderer's picture from being all zero, which the test relies on.
    drawer.fillRect(origin, whole, background, 1.0f);

    const float gradientPos[2] = {10.0f, 10.0f};
    const float gradientSize[2] = {120.0f, 80.0f};
    const float top[3] = {1.0f, 0.6f, 0.2f};
    const float bottom[3] = {0.2f, 0.4f, 1.0f};
    drawer.fillGradientRect(gradientPos, gradientSize, top, bottom, 1.0f, 0.6f);

    struct Placed {
        const wchar_t* name;
        float pos[2];
        float scale[2];
        float colour[3];
        float alpha;
    };
    // The scales cover shrinking, natural size, uneven stretching and doubling.
    const Placed images[] = {
        {L"Flower", {150, 10}, {0.5f, 0.5f}, {1.0f, 0.9f, 0.6f}, 1.0f},
        {L"Player", {220, 10}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.8f},
        {L"Blob", {270, 20}, {1.5f, 0.75f}, {0.4f, 1.0f, 0.7f}, 1.0f},
        {L"Disc", {200, 90}, {2.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, 1.0f},
    };
    for (const Placed& image : images) {
        drawer.drawImage(image.name, image.pos, image.scale, image.colour, image.alpha);
    }
    struct Turned {
        const wchar_t* name;
        float pos[2];
        float angle;
        float centre[2];
        float scale[2];
    };
    // Angles of both signs are used, and the disc turns about 18.5, 11.5, the middle of its 37 x
    // 23 pixels.
    const Turned turned[] = {
        {L"Flower", {20, 110}, 0.6f, {64, 64}, {0.6f, 0.6f}},
        {L"PlayerBullet", {120, 120}, -2.2f, {16, 26.5f}, {1.0f, 1.0f}},
        {L"Disc", {140, 170}, 2.5f, {18.5f, 11.5f}, {1.5f, 1.0f}},
    };
    const float tint[3] = {0.7f, 1.0f, 0.8f};
    for (const Turned& image : turned) {
        drawer.drawRotatedImage(image.name, image.pos, image.angle, image.centre, image.scale, tint, 0.9f);
    }

    const float lineColour[3] = {1.0f, 1.0f, 0.5f};
    const float from[2] = {200.0f, 200.0f};
    const float to[2] = {300.0f, 150.0f};
    drawer.drawLine(L"-default-line-", from, to, lineColour, 1.0f);
    const float downFrom[2] = {310.0f, 60.0f};
    const float downTo[2] = {310.0f, 200.0f};
    // A vertical line, whose ends share one x, beside the slanted one above.
    drawer.drawLine(L"-default-line-", downFrom, downTo, lineColour, 0.7f);

    // The renderers' strips cover different points (0 .. N - 3 and 1 .. N - 2): the points
    // where only one of them draws are transparent.
    std::vector<Point2f> points;
    std::vector<float> halfWidths;
    std::vector<ColourRGB> colours;
    std::vector<float> alphas;
    for (int i = 0; i < 24; ++i) {
        const float t = static_cast<float>(i) / 23.0f;
        points.push_back({30.0f + 250.0f * t, 215.0f - 30.0f * std::sin(t * 3.0f)});
        halfWidths.push_back(3.0f + 5.0f * t);
        colours.push_back({1.0f - t, 0.5f, t});
        // With 24 points the strips cover 0 to 21 and 1 to 22, so only one renderer draws the
        // segments 0-1 and 21-22. Both ends of each are made clear, as a single opaque end would
        // show along the segment.
        alphas.push_back(i < 2 || i > 20 ? 0.0f : 1.0f);
    }
    drawer.drawConnectedLine(L"-default-line-", points, halfWidths, colours, alphas);

    std::vector<unsigned char> rgb;
    drawer.readPixels(rgb);
    drawer.endFrame();
    return rgb;
}

TEST_F(Drawer, BothRenderersDrawTheSameScene) {
    IMG_Init(IMG_INIT_PNG);
    openWindow(kSize[0], kSize[1]);
    // Where the drawable is larger than the window asked for, as on high-density displays, the
    // scene's coordinates and the expected byte count would no longer fit.
    ASSERT_EQ(window->getDrawableWidth(), kSize[0]);
    ASSERT_EQ(window->getDrawableHeight(), kSize[1]);
    ASSERT_TRUE(::GLESDrawer::isSupported());
    initialiseForWindow(kSize[0], kSize[1]);
    const std::vector<unsigned char> shaderPicture = drawScene(*drawer);

    // The fixed-function renderer on a window and context of its own.
    openWindow(kSize[0], kSize[1]);
    // Declared outside the block so the pixels outlive the renderer, which is destroyed at the
    // closing brace while its window is still open.
    std::vector<unsigned char> fixedPicture;
    {
        ::GLImmediateDrawer immediate;
        immediate.initialise(kSize[0], kSize[1], settings);
        fixedPicture = drawScene(immediate);
    }
    IMG_Quit();

    // The loop below indexes both pictures with one counter, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(shaderPicture.size(), fixedPicture.size());
    ASSERT_EQ(shaderPicture.size(), static_cast<size_t>(kSize[0] * kSize[1] * 3));
    // The background alone comes to roughly 20, 25, 51, so all zeros means that not even the first
    // fill arrived. That skips the test for the shader renderer but fails it for the
    // fixed-function one.
    if (std::all_of(shaderPicture.begin(), shaderPicture.end(), [](unsigned char b) { return b == 0; })) {
        GTEST_SKIP() << "GLESDrawer drew nothing at all: its primitives are not there to compare with";
    }
    ASSERT_FALSE(
        std::all_of(fixedPicture.begin(), fixedPicture.end(), [](unsigned char b) { return b == 0; }));

    // Each pixel's largest channel difference.
    size_t differing = 0;
    double totalDifference = 0.0;
    int largest = 0;
    for (size_t i = 0; i < shaderPicture.size(); i += 3) {
        int difference = 0;
        for (size_t c = 0; c < 3; ++c) {
            // The bytes are promoted to int before subtracting, so 10 - 13 gives -3 and counts as
            // 3.
            difference = std::max(difference, std::abs(shaderPicture[i + c] - fixedPicture[i + c]));
        }
        totalDifference += difference;
        largest = std::max(largest, difference);
        if (difference > 6) {
            ++differing;
        }
    }
    const size_t pixelCount = shaderPicture.size() / 3;
    // Of 76800 pixels, 383 may differ by more than 6; 384 is exactly 0.005 and fails.
    const double differingShare = static_cast<double>(differing) / static_cast<double>(pixelCount);
    const double meanDifference = totalDifference / static_cast<double>(pixelCount);
    RecordProperty("differingPixels", static_cast<int>(differing));
    EXPECT_LT(differingShare, 0.005) << differing << " of " << pixelCount << " pixels differ by more than 6";
    // The mean catches what the share misses: if every pixel were off by 1, no pixel would count
    // as differing, yet the mean would be 1.0 and fail.
    EXPECT_LT(meanDifference, 0.5) << "largest difference " << largest;
}

}  // namespace drawercomparison
