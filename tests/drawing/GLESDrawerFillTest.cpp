// Needs a display: run under xvfb-run (scripts/test.sh does).
//
// fillRect draws through a fill shader of its own while the built-in shader is current. Each
// scene is drawn twice by one drawer: with the built-in shader current, and with a copy of it
// loaded under another name, which takes the general path; the pictures must be equal to the
// bit, whatever transform, viewport, frame buffer or projection the built-in shader holds.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "engine/drawing/GLESDrawer.h"

namespace glesfill {

using GLESDrawer = GLDrawerFixture;

// Size in pixels of the window and of the picture read back. The scenes are laid out in 1280 by
// 720 units instead, so one pixel stands for 4 units across and 3 down, and many edges fall
// between pixels.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
const std::wstring kCopyName = L"default-copy";
const std::wstring kOtherName = L"other";

constexpr float kOrigin[2] = {0.0f, 0.0f};
constexpr float kArea[2] = {1280.0f, 720.0f};
constexpr float kBackground[3] = {0.2f, 0.3f, 0.6f};
constexpr float kOrange[3] = {1.0f, 0.55f, 0.1f};
constexpr float kGreen[3] = {0.1f, 0.9f, 0.3f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

// A fragment stage that ignores the colour: whatever it draws is pure green.
const std::wstring kGreenFragmentSource =
    L"#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";

// One drawing sequence, run once per base shader. It must draw the same thing on each call, since
// the two pictures are compared byte for byte, and a scene that changes shader must return through
// `base`, not a fixed name.
struct Scene {
    const char* name;
    // Draws with `base` current where the scene does not choose another shader.
    std::function<void(::GLESDrawer& drawer, const std::wstring& base)> draw;
};

// Covers the whole area opaquely, so that later translucent fills blend over known colours. The
// image draw then puts a textured draw between two fills. The 16 by 16 patch grows to 96 by 64
// units. "Patch" must be loaded first.
void drawBackdrop(::GLESDrawer& drawer) {
    drawer.fillRect(kOrigin, kArea, kBackground, 1.0f);
    const float pos[2] = {200.0f, 150.0f};
    const float scale[2] = {6.0f, 4.0f};
    drawer.drawImage(L"Patch", pos, scale, kWhite, 0.8f);
}

const Scene kScenes[] = {
    {"blended fills over an image",
     [](::GLESDrawer& drawer, const std::wstring&) {
         drawBackdrop(drawer);
         const float pos[2] = {150.5f, 120.25f};
         // The far corner comes to (483.8, 331.95), so both paths must round fractional edges
         // alike.
         const float size[2] = {333.3f, 211.7f};
         drawer.fillRect(pos, size, kOrange, 0.45f);
         // The origin doubles as a zero size here: an empty rectangle must also leave equal
         // pictures.
         drawer.fillRect(pos, kOrigin, kGreen, 1.0f);
     }},
    {"a fill under the caller's transform",
     [](::GLESDrawer& drawer, const std::wstring&) {
         drawBackdrop(drawer);
         const float shift[2] = {300.0f, 200.0f};
         const float factors[2] = {1.5f, 0.75f};
         const float centre[2] = {100.0f, 100.0f};
         drawer.translate(shift);
         // The factors are unequal, so scaling and rotating do not commute: a fill that combined
         // them in another order would land elsewhere.
         drawer.scale(factors);
         drawer.rotate(0.4f, centre);
         const float size[2] = {400.0f, 180.0f};
         drawer.fillRect(kOrigin, size, kOrange, 0.7f);
     }},
    {"fills in a viewport and after it",
     [](::GLESDrawer& drawer, const std::wstring&) {
         drawBackdrop(drawer);
         const float viewPos[2] = {320.0f, 180.0f};
         const float viewSize[2] = {640.0f, 360.0f};
         drawer.setViewport(viewPos, viewSize);
         const float size[2] = {500.0f, 300.0f};
         drawer.fillRect(kOrigin, size, kGreen, 0.6f);
         drawer.resetViewport();
         const float pos[2] = {900.0f, 500.0f};
         // Reaches (1400, 800), past the 1280 by 720 area, so this fill also runs over the edge.
         drawer.fillRect(pos, size, kOrange, 1.0f);
     }},
    {"a projection set while another shader was current",
     [](::GLESDrawer& drawer, const std::wstring& base) {
         drawBackdrop(drawer);
         const float firstPos[2] = {0.0f, 0.0f};
         const float firstSize[2] = {640.0f, 360.0f};
         drawer.setViewport(firstPos, firstSize);
         // Only the other shader takes this projection; `base` keeps the first.
         drawer.useShader(kOtherName);
         const float secondPos[2] = {640.0f, 360.0f};
         const float secondSize[2] = {2560.0f, 1440.0f};
         // Four times the first viewport in each direction, so a fill that used the latest
         // projection instead of the one `base` holds would come out at another size.
         drawer.setViewport(secondPos, secondSize);
         drawer.useShader(base);
         const float size[2] = {400.0f, 200.0f};
         drawer.fillRect(kOrigin, size, kOrange, 1.0f);
     }},
    {"fills into the frame buffer, shown",
     [](::GLESDrawer& drawer, const std::wstring&) {
         drawer.beginFrameBuffer();
         drawBackdrop(drawer);
         const float pos[2] = {100.0f, 400.0f};
         const float size[2] = {700.0f, 150.0f};
         drawer.fillRect(pos, size, kGreen, 0.5f);
         drawer.endFrameBuffer();
         const float whole[2] = {1.0f, 1.0f};
         const float unit[2] = {1.0f, 1.0f};
         // Brings what was drawn off screen into the window; the fill after it checks that drawing
         // has returned there.
         drawer.drawSubImage(drawer.getFrameBufferImageName(), kOrigin, kOrigin, whole, unit, kWhite, 1.0f);
         const float after[2] = {1000.0f, 50.0f};
         drawer.fillRect(after, size, kOrange, 0.8f);
     }},
};

TEST_F(GLESDrawer, FillRectDrawsWhatTheBuiltInShaderDraws) {
    openWindow(kWidth, kHeight);
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        // One setup serves both runs of a scene, so the current shader is the only intended
        // difference between them.
        initialiseForWindow(1280, 720);
        ASSERT_TRUE(drawer->loadShader(::GLESDrawer::kDefaultVertexShaderSource,
                                       ::GLESDrawer::kDefaultFragmentShaderSource, kCopyName));
        ASSERT_TRUE(
            drawer->loadShader(::GLESDrawer::kDefaultVertexShaderSource, kGreenFragmentSource, kOtherName));
        // Pixel (x, y) holds x, y, 16 * y + x and 200 + x. At 16 by 16 the third value peaks at
        // 255, so it still fits a byte and no two pixels are alike.
        drawer->loadSingleImage(pixelbuffers::makeNumbered(16, 16), 16, 16, L"Patch");

        std::vector<unsigned char> pictures[2];
        const std::wstring bases[2] = {L"", kCopyName};
        for (int run = 0; run < 2; ++run) {
            drawer->useShader(bases[run]);
            // Must follow useShader: a projection goes only to the shader current at the time, so
            // the reverse order would leave this one with an old projection.
            drawer->resetViewport();
            drawer->beginFrame();
            scene.draw(*drawer, bases[run]);
            drawer->readPixels(pictures[run]);
            drawer->endFrame();
            // A scene may end with a viewport still set, and `base` would keep that projection.
            // Selecting it again before the reset clears it there.
            drawer->useShader(bases[run]);
            drawer->resetViewport();
        }
        // 320 * 240 * 3 = 230400 bytes. Without this check two empty pictures would pass as equal.
        ASSERT_EQ(pictures[0].size(), static_cast<size_t>(kWidth * kHeight * 3));
        EXPECT_EQ(pictures[0], pictures[1]);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The green stage ignores the fill colour, so the centre pixel tells which shader drew: green for
// the loaded one, about (255, 140, 26) if a fill shader had taken over with the orange.
TEST_F(GLESDrawer, FillRectDrawsThroughAShaderOfTheCaller) {
    initialiseForWindow(kWidth, kHeight);
    ASSERT_TRUE(
        drawer->loadShader(::GLESDrawer::kDefaultVertexShaderSource, kGreenFragmentSource, kOtherName));
    // The fill covers the whole window at full opacity, so the pixel checked at (160, 120) lies
    // well inside it and owes nothing to the background.
    const float size[2] = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    std::vector<unsigned char> rgb;

    drawer->useShader(kOtherName);
    drawer->resetViewport();
    drawer->beginFrame();
    drawer->fillRect(kOrigin, size, kOrange, 1.0f);
    drawer->readPixels(rgb);
    EXPECT_EQ(pixelAt(rgb, kWidth, kHeight, kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 255, 0}));

    // The built-in shader released: fills no longer have its fill shader to stand in for it.
    drawer->useShader(L"");
    drawer->releaseShader(::GLESDrawer::kDefaultShaderName);
    // The replacement takes the built-in shader's name but not its behaviour, so a drawer that
    // chose the fill shader by name alone would draw orange here.
    ASSERT_TRUE(drawer->loadShader(::GLESDrawer::kDefaultVertexShaderSource, kGreenFragmentSource,
                                   ::GLESDrawer::kDefaultShaderName));
    // Selects the newly loaded program; the viewport reset after it supplies the projection, which
    // the released shader's copy cannot pass on.
    drawer->useShader(L"");
    drawer->resetViewport();
    drawer->beginFrame();
    drawer->fillRect(kOrigin, size, kOrange, 1.0f);
    drawer->readPixels(rgb);
    EXPECT_EQ(pixelAt(rgb, kWidth, kHeight, kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 255, 0}));
}

}  // namespace glesfill
