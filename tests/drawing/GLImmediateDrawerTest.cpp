// Needs a display: run under xvfb-run (scripts/test.sh does).
#include "engine/drawing/GLImmediateDrawer.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "ProcessRunner.h"
#include "TestPlatform.h"
#include "StandInGame.h"
#include "TestShaders.h"
#include "TestSupport.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/TextLayout.h"
#include "engine/drawing/TextureAtlas.h"

namespace immediatedrawing {

using testsupport::LogCapture;

using Rgb = std::array<int, 3>;
using Matrix = std::array<float, 16>;

const float kWhite[3] = {1.0f, 1.0f, 1.0f};
const float kRed[3] = {1.0f, 0.0f, 0.0f};
const float kGreen[3] = {0.0f, 1.0f, 0.0f};
const float kUnitScale[2] = {1.0f, 1.0f};

// The environment variable under which the suite runs a second time, on OpenGL 1.5.
constexpr const char* kVersionOverride = "MESA_GL_VERSION_OVERRIDE";

bool runningOnOpenGL15() {
    const char* value = std::getenv(kVersionOverride);
    return value != nullptr && std::strcmp(value, "1.5") == 0;
}

// width x height pixels of one RGBA value, from new[] as the renderer takes them.
unsigned char* solidPixels(int width, int height, std::array<unsigned char, 4> rgba) {
    auto* pixels = new unsigned char[static_cast<size_t>(width) * height * 4];
    for (int i = 0; i < width * height; ++i) {
        std::memcpy(pixels + static_cast<size_t>(i) * 4, rgba.data(), 4);
    }
    return pixels;
}

// The matrix gluOrtho2D multiplies on, in OpenGL's column order.
Matrix orthoMatrix(float left, float right, float bottom, float top) {
    return {2.0f / (right - left),
            0,
            0,
            0,
            0,
            2.0f / (top - bottom),
            0,
            0,
            0,
            0,
            -1,
            0,
            -(right + left) / (right - left),
            -(top + bottom) / (top - bottom),
            0,
            1};
}

const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix glMatrix(GLenum which) {
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

void expectMatrix(const Matrix& actual, const Matrix& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    }
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The program in use: GL_CURRENT_PROGRAM, or the same state through GL_ARB_shader_objects
// where OpenGL is older than 2.0.
GLuint currentProgram() {
    if (GLEW_VERSION_2_0) {
        return static_cast<GLuint>(glInteger(GL_CURRENT_PROGRAM));
    }
    return glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
}

std::string narrow(const std::wstring& text) {
    return {text.begin(), text.end()};
}

// Fails the test unless each of `wanted` starts some message, in this order.
void expectPrefixesInOrder(const std::vector<std::wstring>& messages,
                           const std::vector<std::wstring>& wanted) {
    size_t next = 0;
    for (const std::wstring& prefix : wanted) {
        while (next < messages.size() && messages[next].rfind(prefix, 0) != 0) {
            ++next;
        }
        ASSERT_LT(next, messages.size()) << "missing or out of order: " << narrow(prefix);
        ++next;
    }
}

bool containsSubstring(const std::vector<std::wstring>& messages, const std::wstring& part) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::wstring& m) { return m.find(part) != std::wstring::npos; });
}

// Shaders of this renderer read the fixed-function inputs and sample "base".
const std::wstring& kBaseVertexSource = testshaders::kFixedFunctionVertex;
const std::wstring& kGreenTexelFragmentSource = testshaders::kFixedFunctionGreenTexelFragment;
const std::wstring& kTintFragmentSource = testshaders::kFixedFunctionTintFragment;

class ImmediateDrawerFixture : public GLWindowFixture<::GLImmediateDrawer> {
protected:
    // One drawing-area unit per window pixel.
    void initialiseOneToOne() {
        if (!window) {
            openWindow(kWindowWidth, kWindowHeight);
        }
        ASSERT_TRUE(window->isOpen());
        ASSERT_EQ(window->getDrawableWidth(), kWindowWidth);
        ASSERT_EQ(window->getDrawableHeight(), kWindowHeight);
        initialiseDrawer(kWindowWidth, kWindowHeight, kWindowWidth, kWindowHeight);
    }

    void capture() { drawer->readPixels(rgb); }

    // The captured pixel at (x, y) from the window's top-left corner.
    [[nodiscard]] Rgb at(int x, int y) const {
        const size_t index =
            (static_cast<size_t>(kWindowHeight - 1 - y) * static_cast<size_t>(kWindowWidth) + x) * 3;
        return {rgb[index], rgb[index + 1], rgb[index + 2]};
    }

    void expectPixel(int x, int y, Rgb expected, int tolerance = 2) const {
        const Rgb actual = at(x, y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(actual[c], expected[c], tolerance)
                << "pixel " << x << "," << y << " is " << actual[0] << "," << actual[1] << "," << actual[2];
        }
    }

    // Loads DejaVu Sans at 20 pixels as "Sans".
    void loadSans() {
        initialiseOneToOne();
        ASSERT_FALSE(FontAtlas::findFontFile(L"DejaVuSans").empty()) << "needs fonts-dejavu-core";
        drawer->loadFont(L"DejaVuSans", 20.0f, L"Sans");
        ASSERT_NE(drawer->getImage(L"SansA"), nullptr);
    }

    [[nodiscard]] pixelbuffers::InkBox inkBox() const {
        return pixelbuffers::inkBox(rgb, kWindowWidth, kWindowHeight);
    }

    // The frame with only `text` drawn directly at (20, 100) in "Sans".
    std::vector<unsigned char> drawnAlone(const std::wstring& text, float scale = 1.0f) {
        drawer->beginFrame();
        const float pos[2] = {20.0f, 100.0f};
        drawer->drawTextDirect(text, L"Sans", pos, 1000.0f, 0, scale, kWhite, 1.0f);
        capture();
        drawer->endFrame();
        return rgb;
    }

    [[nodiscard]] bool allBlack() const {
        return std::all_of(rgb.begin(), rgb.end(), [](unsigned char byte) { return byte == 0; });
    }

    std::vector<unsigned char> rgb;
};

// The suite carries the class's name; in this namespace it names the fixture.
using GLImmediateDrawer = ImmediateDrawerFixture;

// Without a context it answers an unknown capability without logging or asking OpenGL (the
// shader renderer starts GLEW for any question).
TEST_F(GLImmediateDrawer, CanSupportNeedsNoContextForAnUnknownCapability) {
    ::GLImmediateDrawer offline;
    LogCapture log;
    EXPECT_FALSE(offline.canSupport(7));
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(GLImmediateDrawer, InitialiseLogsItsStepsInOrder) {
    openWindow(kWindowWidth, kWindowHeight);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LogCapture log;
        initialiseDrawer(1920, 1080);
        // GLEW is started by every initialise; no shader is loaded.
        expectPrefixesInOrder(log.messages, {
                                                L"GLImmediateDrawer: Window dimensions: 1920x1080",
                                                L"GLImmediateDrawer: Drawing area dimensions: 1280x720",
                                                L"GLImmediateDrawer: GLEW initalised. Using version: ",
                                                L"GLImmediateDrawer: OpenGL implementation = ",
                                                L"GLImmediateDrawer: GL_MAX_TEXTURE_SIZE = ",
                                                L"GLImmediateDrawer: GL_TEXTURE_WIDTH = 2048",
                                                L"GLImmediateDrawer: Frame buffer initialised.",
                                                L"SDL2.0ImageLoader: Loading image from memory.",
                                                L"SDL2.0ImageLoader: Image loaded from memory.",
                                                L"GLImmediateDrawer: Loading single image: -default-line-",
                                                L"GLImmediateDrawer: Single image -default-line- loaded.",
                                            });
        EXPECT_FALSE(containsSubstring(log.messages, L"hader"));
        EXPECT_FALSE(containsSubstring(log.messages, L"Could not"));
        // Its own lines, and the image loader's for the built-in line image.
        for (const std::wstring& m : log.messages) {
            EXPECT_TRUE(m.rfind(L"GLImmediateDrawer: ", 0) == 0 || m.rfind(L"SDL2.0ImageLoader: ", 0) == 0)
                << narrow(m);
        }
    }
}

TEST_F(GLImmediateDrawer, InitialiseSetsUpTheFixedFunctionState) {
    initialiseOneToOne();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(glInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    GLfloat clearDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(clearDepth, 1.0f);
    expectMatrix(glMatrix(GL_MODELVIEW_MATRIX), kIdentity);
    expectMatrix(glMatrix(GL_PROJECTION_MATRIX), orthoMatrix(0, 320, 240, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Viewport changes load the projection and leave the model-view matrix the current one.
TEST_F(GLImmediateDrawer, ViewportChangesLeaveTheModelViewMatrixCurrent) {
    initialiseDrawer(1920, 1200);
    const float pos[2] = {640.0f, 360.0f};
    const float size[2] = {640.0f, 360.0f};
    drawer->setViewport(pos, size);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    drawer->resetViewport();
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(GLImmediateDrawer, EmptyShaderNameLeavesNoProgramInUse) {
    initialiseOneToOne();
    EXPECT_EQ(currentProgram(), 0u);
    drawer->useShader(L"");
    EXPECT_EQ(currentProgram(), 0u);

    ASSERT_TRUE(drawer->loadShader(kBaseVertexSource, kTintFragmentSource, L"Tint"));
    // Loading does not select it.
    EXPECT_EQ(currentProgram(), 0u);
    drawer->useShader(L"Tint");
    EXPECT_NE(currentProgram(), 0u);
    drawer->useShader(L"");
    EXPECT_EQ(currentProgram(), 0u);

    // Fixed-function drawing again: the colour is what fillRect asked for.
    drawer->beginFrame();
    const float pos[2] = {0.0f, 0.0f};
    const float size[2] = {10.0f, 10.0f};
    drawer->fillRect(pos, size, kGreen, 1.0f);
    capture();
    expectPixel(5, 5, {0, 255, 0});
    drawer->endFrame();
}

TEST_F(GLImmediateDrawer, ShaderDrawsWithItsBaseSamplerOnUnitZero) {
    initialiseOneToOne();
    ASSERT_TRUE(drawer->loadShader(kBaseVertexSource, kGreenTexelFragmentSource, L"GreenTexel"));

    drawer->useShader(L"GreenTexel");
    const auto program = currentProgram();
    ASSERT_NE(program, 0u);
    const GLint base = glGetUniformLocationARB(program, "base");
    ASSERT_NE(base, -1);
    // Point the sampler elsewhere: the renderer sets it back before it draws a texture.
    glUniform1iARB(base, 5);

    drawer->loadSingleImage(solidPixels(4, 4, {255, 200, 100, 255}), 4, 4, L"Solid");
    drawer->beginFrame();
    const float pos[2] = {20.0f, 20.0f};
    drawer->drawImage(L"Solid", pos, kUnitScale, kWhite, 1.0f);
    GLint sampler = -1;
    glGetUniformivARB(program, base, &sampler);
    EXPECT_EQ(sampler, 0);
    capture();
    expectPixel(21, 21, {0, 200, 0});
    expectPixel(25, 25, {0, 0, 0});
    drawer->endFrame();
}

// An image is one quad, and drawing it leaves the model-view matrix as it was.
TEST_F(GLImmediateDrawer, DrawImageIsOneQuadAndKeepsTheModelView) {
    initialiseOneToOne();
    drawer->loadSingleImage(solidPixels(8, 8, {255, 255, 255, 255}), 8, 8, L"White");
    drawer->beginFrame();
    const float pos[2] = {10.0f, 20.0f};
    const float scale[2] = {2.0f, 3.0f};
    const std::uint64_t before = drawer->getQuadsDrawn();
    drawer->drawImage(L"White", pos, scale, kWhite, 0.5f);
    EXPECT_EQ(drawer->getQuadsDrawn(), before + 1);
    expectMatrix(glMatrix(GL_MODELVIEW_MATRIX), kIdentity);
    drawer->endFrame();
}

// A line image of any width makes an 8-unit line: the whole texture is squeezed across it.
TEST_F(GLImmediateDrawer, LinesAreEightUnitsWideWithTheWholeTexture) {
    initialiseOneToOne();
    drawer->loadSingleImage(solidPixels(16, 8, {255, 255, 255, 255}), 16, 8, L"Wide");
    drawer->beginFrame();
    const float from[2] = {50.0f, 10.0f};
    const float to[2] = {50.0f, 110.0f};
    drawer->drawLine(L"Wide", from, to, kWhite, 1.0f);
    // No length, no line (and no quad of undefined corners).
    const std::uint64_t before = drawer->getQuadsDrawn();
    drawer->drawLine(L"-default-line-", from, from, kWhite, 1.0f);
    EXPECT_EQ(drawer->getQuadsDrawn(), before);
    capture();
    for (int x = 46; x < 54; ++x) {
        expectPixel(x, 60, {255, 255, 255}, 0);
    }
    for (int x : {45, 54}) {
        expectPixel(x, 60, {0, 0, 0}, 0);
    }
    drawer->endFrame();
}

// Points along a horizontal line at y 100, from x 20 in steps of 12.
std::vector<Point2f> horizontalPoints(int count) {
    std::vector<Point2f> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({20.0f + 12.0f * static_cast<float>(i), 100.0f});
    }
    return points;
}

TEST_F(GLImmediateDrawer, ConnectedLineCoversPointsOneToNMinusTwo) {
    initialiseOneToOne();
    const std::vector<Point2f> points = horizontalPoints(24);
    const std::vector<float> halfWidths(24, 10.0f);
    const std::vector<ColourRGB> colours(24, ColourRGB{1.0f, 0.0f, 0.0f});
    const std::vector<float> alphas(24, 1.0f);

    drawer->beginFrame();
    const std::uint64_t before = drawer->getQuadsDrawn();
    drawer->drawConnectedLine(L"-default-line-", points, halfWidths, colours, alphas);
    EXPECT_EQ(drawer->getQuadsDrawn() - before, 21u);
    capture();
    // Points 1 (x 32) .. 22 (x 284); the stripe's middle is on the line.
    expectPixel(40, 100, {255, 0, 0}, 1);
    expectPixel(280, 100, {255, 0, 0}, 1);
    expectPixel(28, 100, {0, 0, 0}, 0);
    expectPixel(290, 100, {0, 0, 0}, 0);
    // Half-width 10: y 90 .. 110, with the stripe's faint edges there.
    expectPixel(150, 90, {2, 0, 0}, 1);
    expectPixel(150, 109, {2, 0, 0}, 1);
    expectPixel(150, 89, {0, 0, 0}, 0);
    expectPixel(150, 110, {0, 0, 0}, 0);
    drawer->endFrame();
}

TEST_F(GLImmediateDrawer, ConnectedLineQuadCounts) {
    initialiseOneToOne();
    struct Case {
        const char* what;
        std::vector<Point2f> points;
        size_t perPoint;  // entries in halfWidths, colours and alphas
        std::uint64_t quads;
    };
    // Left, then straight back to the right: the turn fails the angle test once.
    std::vector<Point2f> uTurn = {{200, 50}, {180, 50}, {160, 50}, {180, 50}, {200, 50}, {220, 50}};
    // A gentle arc of 24 points: every segment drawn.
    std::vector<Point2f> arc;
    for (int i = 0; i < 24; ++i) {
        const float angle = 0.1f * static_cast<float>(i);
        arc.push_back({160.0f + 80.0f * std::cos(angle), 120.0f + 80.0f * std::sin(angle)});
    }
    const Case cases[] = {
        {"24 points", horizontalPoints(24), 24, 21},
        {"24 points on an arc", arc, 24, 21},
        {"N - 1 entries are enough", horizontalPoints(24), 23, 21},
        {"4 points", horizontalPoints(4), 4, 1},
        {"3 points", horizontalPoints(3), 3, 0},
        {"2 points", horizontalPoints(2), 2, 0},
        {"1 point", horizontalPoints(1), 1, 0},
        {"no points", {}, 0, 0},
        {"u-turn", uTurn, 6, 2},
        // Short per-point data cuts the line short instead of reading past it.
        {"10 entries for 24 points", horizontalPoints(24), 10, 8},
        {"2 entries for 24 points", horizontalPoints(24), 2, 0},
    };
    drawer->beginFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> halfWidths(c.perPoint, 5.0f);
        const std::vector<ColourRGB> colours(c.perPoint, ColourRGB{1.0f, 1.0f, 1.0f});
        const std::vector<float> alphas(c.perPoint, 1.0f);
        const std::uint64_t before = drawer->getQuadsDrawn();
        LogCapture log;
        drawer->drawConnectedLine(L"-default-line-", c.points, halfWidths, colours, alphas);
        EXPECT_EQ(drawer->getQuadsDrawn() - before, c.quads);
        // Two points are a line of no length; fewer cannot be drawn at all.
        EXPECT_EQ(log.containsPrefix(L"GLImmediateDrawer: drawConnectedLine() needs at least two points"),
                  c.points.size() < 2);
    }
    drawer->endFrame();

    LogCapture log;
    drawer->drawConnectedLine(L"-default-line-", horizontalPoints(24), std::vector<float>(10, 1.0f),
                              std::vector<ColourRGB>(24), std::vector<float>(24, 1.0f));
    EXPECT_TRUE(
        log.contains(L"GLImmediateDrawer: drawConnectedLine() got 24 points but only 10 half-widths, "
                     L"colours and alphas; drawing 11 points."));
}

TEST_F(GLImmediateDrawer, ConnectedLineColoursFollowTheirPoints) {
    initialiseOneToOne();
    // Red at the start fading to blue at the end, half-transparent at the end.
    const std::vector<Point2f> points = horizontalPoints(24);
    std::vector<ColourRGB> colours;
    std::vector<float> alphas;
    for (int i = 0; i < 24; ++i) {
        const float t = static_cast<float>(i) / 23.0f;
        colours.push_back({1.0f - t, 0.0f, t});
        alphas.push_back(1.0f - 0.5f * t);
    }
    drawer->loadSingleImage(solidPixels(8, 8, {255, 255, 255, 255}), 8, 8, L"Solid");
    drawer->beginFrame();
    drawer->drawConnectedLine(L"Solid", points, std::vector<float>(24, 6.0f), colours, alphas);
    capture();
    // At point i, colour i premultiplied by alpha i.
    for (int i : {1, 11, 21}) {
        const float t = static_cast<float>(i) / 23.0f;
        const float alpha = 1.0f - 0.5f * t;
        expectPixel(20 + 12 * i, 100,
                    {static_cast<int>(std::lround((1.0f - t) * alpha * 255)), 0,
                     static_cast<int>(std::lround(t * alpha * 255))},
                    3);
    }
    drawer->endFrame();
}

TEST_F(GLImmediateDrawer, FrameBufferYAxisPointsUp) {
    initialiseOneToOne();
    drawer->beginFrame();
    // The model-view stays as it was; a sub-viewport does not survive beginFrameBuffer.
    const float delta[2] = {5.0f, 0.0f};
    drawer->translate(delta);
    const float subPos[2] = {10.0f, 10.0f};
    const float subSize[2] = {20.0f, 20.0f};
    drawer->setViewport(subPos, subSize);
    drawer->beginFrameBuffer();
    EXPECT_NE(glInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(glViewportNow(), (std::array<GLint, 4>{0, 0, 320, 240}));
    expectMatrix(glMatrix(GL_PROJECTION_MATRIX), orthoMatrix(0, 320, 0, 240));
    Matrix shifted = kIdentity;
    shifted[12] = 5.0f;
    expectMatrix(glMatrix(GL_MODELVIEW_MATRIX), shifted);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);

    glClear(GL_COLOR_BUFFER_BIT);
    // A band at drawing-area y 0 .. 10 (x 5 .. 45 with the translation).
    const float pos[2] = {0.0f, 0.0f};
    const float size[2] = {40.0f, 10.0f};
    drawer->fillRect(pos, size, kRed, 1.0f);
    // y = 0 is the frame buffer's bottom row.
    std::array<unsigned char, 4> bottom{};
    std::array<unsigned char, 4> top{};
    glReadPixels(10, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom.data());
    glReadPixels(10, 239, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top.data());
    EXPECT_EQ(bottom, (std::array<unsigned char, 4>{255, 0, 0, 255}));
    EXPECT_EQ(top[0], 0);

    drawer->endFrameBuffer();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(glViewportNow(), (std::array<GLint, 4>{0, 0, 320, 240}));
    expectMatrix(glMatrix(GL_PROJECTION_MATRIX), orthoMatrix(0, 320, 240, 0));
    capture();
    EXPECT_TRUE(allBlack()) << "the window saw the frame buffer's drawing";

    // Drawn as an image, the frame buffer comes out upright: the band is at the top.
    drawer->beginFrame();
    drawer->drawImage(drawer->getFrameBufferImageName(), pos, kUnitScale, kWhite, 1.0f);
    capture();
    expectPixel(20, 2, {255, 0, 0}, 0);
    expectPixel(20, 12, {0, 0, 0}, 0);
    expectPixel(20, 235, {0, 0, 0}, 0);
    drawer->endFrame();
}

TEST_F(GLImmediateDrawer, TextSitsOnItsBaselineAtItsScale) {
    ASSERT_NO_FATAL_FAILURE(loadSans());
    struct Case {
        float scale;
        int minHeight, maxHeight;  // of the capitals H and I (about 15 pixels at size 20)
    };
    for (const Case c : {Case{1.0f, 13, 17}, Case{2.0f, 27, 33}}) {
        SCOPED_TRACE(c.scale);
        drawnAlone(L"HI", c.scale);
        const pixelbuffers::InkBox box = inkBox();
        ASSERT_FALSE(box.empty());
        EXPECT_GE(box.left, 20);
        EXPECT_LE(box.left, 20 + static_cast<int>(4 * c.scale));
        // Capitals stand on the baseline at y = 100.
        EXPECT_GE(box.bottom, 98);
        EXPECT_LE(box.bottom, 100);
        EXPECT_GE(box.height(), c.minHeight);
        EXPECT_LE(box.height(), c.maxHeight);
    }
}

TEST_F(GLImmediateDrawer, DrawTextLaysOutOnceAtItsScaleAndKeepsTheLayout) {
    ASSERT_NO_FATAL_FAILURE(loadSans());
    const std::vector<unsigned char> direct = drawnAlone(L"Hello", 2.0f);

    TextLayout layout;
    drawer->beginFrame();
    const float pos[2] = {20.0f, 100.0f};
    drawer->drawText(L"Hello", L"Sans", layout, pos, 1000.0f, 0, 2.0f, kWhite, 1.0f);
    capture();
    drawer->endFrame();
    ASSERT_EQ(layout.size(), 5u);
    EXPECT_EQ(layout[0].character, U'H');
    // Laid out at the given scale: the same picture as direct drawing.
    EXPECT_EQ(rgb, direct);

    TextLayout unscaled;
    drawer->drawText(L"Hello", L"Sans", unscaled, pos, 1000.0f, 0, 1.0f, kWhite, 1.0f);
    EXPECT_NEAR(layout[4].x, 2.0f * unscaled[4].x, 1e-3f);
    EXPECT_NEAR(layout[0].advance, 2.0f * unscaled[0].advance, 1e-3f);

    // A filled layout is drawn as it is: other text makes no difference.
    drawer->beginFrame();
    drawer->drawText(L"World", L"Sans", layout, pos, 1000.0f, 0, 2.0f, kWhite, 1.0f);
    capture();
    drawer->endFrame();
    EXPECT_EQ(rgb, direct);
    EXPECT_EQ(layout[0].character, U'H');
}

// The renderer exists for systems below OpenGL 2.0: the suite runs again in a process where
// Mesa reports OpenGL 1.5 (which must be set before the process's first context).
TEST_F(GLImmediateDrawer, WorksOnOpenGL15) {
    if (!runningOnOpenGL15()) {
        // This suite and the shared contract's cases for this renderer, again on OpenGL 1.5.
        const testsupport::ProcessResult result = testsupport::runProcess(
            {testsupport::utf8(testsupport::thisProgram()),
             "--gtest_filter=GLImmediateDrawer.*:Renderers/GLDrawerBase.*/GLImmediateDrawer"},
            {{kVersionOverride, "1.5"}}, 240);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("[  PASSED  ]"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("GLImmediateDrawer.WorksOnOpenGL15"), std::string::npos);
        return;
    }
    // Here, in the second process.
    initialiseOneToOne();
    EXPECT_FALSE(GLEW_VERSION_2_0);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind("1.5", 0) == 0);
    // Shaders come from GL_ARB_shader_objects.
    EXPECT_TRUE(drawer->canSupport(::Drawer::Shaders));
    ASSERT_TRUE(drawer->loadShader(kBaseVertexSource, kTintFragmentSource, L"Tint"));
    drawer->useShader(L"Tint");
    EXPECT_NE(currentProgram(), 0u);
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 1.0f);
    drawer->beginFrame();
    const float pos[2] = {0.0f, 0.0f};
    const float size[2] = {10.0f, 10.0f};
    drawer->fillRect(pos, size, kGreen, 1.0f);
    capture();
    expectPixel(5, 5, {255, 0, 0}, 0);
    drawer->useShader(L"");
    EXPECT_EQ(currentProgram(), 0u);
    drawer->endFrame();
}

}  // namespace immediatedrawing
