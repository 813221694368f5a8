// The shader renderer's drawing primitives, transforms and blend modes, checked on the pixels
// they leave in the window. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "TestSupport.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/MatrixStack.h"
#include "engine/drawing/TextureAtlas.h"

namespace glprimitives {

using pixelbuffers::makePixels;
using pixelbuffers::makeSolid;
using pixelbuffers::Rgba;
using testsupport::LogCapture;
using Pixel = std::array<int, 3>;

constexpr float kPi = std::numbers::pi_v<float>;

const Pixel kBlack = {0, 0, 0};
const Pixel kWhite = {255, 255, 255};
const Pixel kRed = {255, 0, 0};
const Pixel kGreen = {0, 255, 0};
const Pixel kBlue = {0, 0, 255};
const Pixel kGrey = {128, 128, 128};

const float kWhiteColour[3] = {1.0f, 1.0f, 1.0f};
const float kRedColour[3] = {1.0f, 0.0f, 0.0f};
const float kGreenColour[3] = {0.0f, 1.0f, 0.0f};
const float kGreyColour[3] = {0.5f, 0.5f, 0.5f};
const float kUnitScale[2] = {1.0f, 1.0f};
const float kOrigin[2] = {0.0f, 0.0f};

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The frame of a drawer whose drawing area is the 320 x 240 test window, one unit per pixel.
class Canvas {
public:
    explicit Canvas(::GLESDrawer& drawer) : drawer(drawer) { drawer.beginFrame(); }

    void read() { drawer.readPixels(frame); }
    // The pixel at (x, y) from the window's top-left corner, in the frame read last.
    [[nodiscard]] Pixel at(int x, int y) const {
        const size_t index = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 3;
        return {frame[index], frame[index + 1], frame[index + 2]};
    }
    [[nodiscard]] bool frameIs(const Pixel& value) const {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (at(x, y) != value) {
                    return false;
                }
            }
        }
        return true;
    }

    void fillBackground(const float* colour) {
        const float size[2] = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        drawer.fillRect(kOrigin, size, colour, 1.0f);
    }
    void loadSolid(const std::wstring& name, int width, int height, Rgba value) {
        drawer.loadSingleImage(makeSolid(width, height, value), width, height, name);
    }

private:
    ::GLESDrawer& drawer;
    std::vector<unsigned char> frame;
};

GLuint boundTextureNow() {
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return static_cast<GLuint>(texture);
}

GLuint boundArrayNow() {
    GLint array = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
    return static_cast<GLuint>(array);
}

// The buffer behind a vertex attribute of the vertex array bound now.
GLuint attributeBuffer(GLuint attribute) {
    GLint buffer = 0;
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    return static_cast<GLuint>(buffer);
}

GLint bufferBytes(GLuint buffer) {
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bytes;
}

// The suite carries the class's name; inside this namespace it names the fixture.
using GLESDrawer = GLDrawerFixture;

// A straight connected line of `count` points from (x0, y) to the right, `step` apart.
struct Line {
    std::vector<Point2f> points;
    std::vector<float> halfWidths;
    std::vector<ColourRGB> colours;
    std::vector<float> alphas;
};
Line horizontalLine(int count, float x0, float y, float step, ColourRGB colour = {1.0f, 0.0f, 0.0f}) {
    Line line;
    for (int i = 0; i < count; ++i) {
        line.points.push_back({x0 + step * static_cast<float>(i), y});
        line.halfWidths.push_back(4.0f);
        line.colours.push_back(colour);
        line.alphas.push_back(1.0f);
    }
    return line;
}

TEST_F(GLESDrawer, DrawImagePlacesTheImageWithPremultipliedColour) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    canvas.loadSolid(L"White", 16, 8, Rgba{255, 255, 255, 255});
    // White at half coverage, premultiplied.
    canvas.loadSolid(L"HalfWhite", 8, 8, Rgba{128, 128, 128, 128});
    // Enlarged to 128 x 64; its last column is red, so the padding must stay out of sight.
    drawer->loadSingleImage(makePixels(100, 50,
                                       [](int x, int) {
                                           return x == 99 ? Rgba{255, 0, 0, 255} : Rgba{255, 255, 255, 255};
                                       }),
                            100, 50, L"Wide");

    const float orange[3] = {1.0f, 0.5f, 0.0f};
    const float at2030[2] = {20.0f, 30.0f};
    drawer->drawImage(L"White", at2030, kUnitScale, orange, 0.5f);

    const float greenPos[2] = {200.0f, 10.0f};
    const float greenSize[2] = {40.0f, 40.0f};
    drawer->fillRect(greenPos, greenSize, kGreenColour, 1.0f);
    const float at21020[2] = {210.0f, 20.0f};
    drawer->drawImage(L"HalfWhite", at21020, kUnitScale, kWhiteColour, 1.0f);

    const float at2060[2] = {20.0f, 60.0f};
    const float scale23[2] = {2.0f, 3.0f};
    drawer->drawImage(L"White", at2060, scale23, kWhiteColour, 1.0f);

    const float at100100[2] = {100.0f, 100.0f};
    drawer->drawImage(L"Wide", at100100, kUnitScale, kWhiteColour, 1.0f);
    canvas.read();

    // Colour (1, 0.5, 0) at alpha 0.5 is sent as (0.5, 0.25, 0, 0.5).
    const Pixel tinted = {128, 64, 0};
    EXPECT_EQ(canvas.at(20, 30), tinted);
    EXPECT_EQ(canvas.at(35, 37), tinted);
    EXPECT_EQ(canvas.at(19, 30), kBlack);
    EXPECT_EQ(canvas.at(36, 30), kBlack);
    EXPECT_EQ(canvas.at(20, 29), kBlack);
    EXPECT_EQ(canvas.at(20, 38), kBlack);

    // Premultiplied blending: half-covered white over green.
    EXPECT_EQ(canvas.at(214, 24), (Pixel{128, 255, 128}));
    EXPECT_EQ(canvas.at(219, 24), kGreen);

    // Scaled: 32 x 24 units.
    EXPECT_EQ(canvas.at(20, 60), kWhite);
    EXPECT_EQ(canvas.at(51, 83), kWhite);
    EXPECT_EQ(canvas.at(52, 70), kBlack);
    EXPECT_EQ(canvas.at(30, 84), kBlack);

    // The enlarged image covers 100 x 50 units with its own pixels only.
    EXPECT_EQ(canvas.at(100, 100), kWhite);
    EXPECT_EQ(canvas.at(198, 149), kWhite);
    EXPECT_EQ(canvas.at(199, 100), kRed);
    EXPECT_EQ(canvas.at(199, 149), kRed);
    EXPECT_EQ(canvas.at(200, 120), kBlack);
    EXPECT_EQ(canvas.at(150, 150), kBlack);
}

TEST_F(GLESDrawer, DrawRotatedImageTurnsClockwiseAboutItsCentre) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    // 64 x 64: the top-left quadrant red, the rest blue.
    drawer->loadSingleImage(
        makePixels(64, 64,
                   [](int x, int y) {
                       return x < 32 && y < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
                   }),
        64, 64, L"Quadrants");
    struct Case {
        float angle;
        float scale;
        // The screen quadrant the red one lands in: 0 top-left, 1 top-right, 2 bottom-right,
        // 3 bottom-left.
        int redQuadrant;
    };
    const Case cases[] = {{0.0f, 1.0f, 0},     {kPi / 2, 1.0f, 1}, {kPi, 1.0f, 2},
                          {-kPi / 2, 1.0f, 3}, {kPi / 2, 2.0f, 1}, {3 * kPi / 2, 1.5f, 3}};
    const float pos[2] = {100.0f, 100.0f};
    const float centre[2] = {32.0f, 32.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << c.scale);
        drawer->beginFrame();
        const float scale[2] = {c.scale, c.scale};
        drawer->drawRotatedImage(L"Quadrants", pos, c.angle, centre, scale, kWhiteColour, 1.0f);
        canvas.read();

        // The centre stays at pos + centre x scale.
        const int cx = static_cast<int>(100 + 32 * c.scale);
        const int cy = cx;
        const int quarter = static_cast<int>(16 * c.scale);
        const std::array<std::array<int, 2>, 4> quadrantCentres = {{{cx - quarter, cy - quarter},
                                                                    {cx + quarter, cy - quarter},
                                                                    {cx + quarter, cy + quarter},
                                                                    {cx - quarter, cy + quarter}}};
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const auto& [x, y] = quadrantCentres[static_cast<size_t>(quadrant)];
            EXPECT_EQ(canvas.at(x, y), quadrant == c.redQuadrant ? kRed : kBlue) << "quadrant " << quadrant;
        }
        // It still covers the square around that centre, and no more.
        const int half = static_cast<int>(32 * c.scale);
        EXPECT_NE(canvas.at(cx - half + 1, cy), kBlack);
        EXPECT_NE(canvas.at(cx + half - 2, cy), kBlack);
        EXPECT_NE(canvas.at(cx, cy - half + 1), kBlack);
        EXPECT_NE(canvas.at(cx, cy + half - 2), kBlack);
        EXPECT_EQ(canvas.at(cx - half - 2, cy), kBlack);
        EXPECT_EQ(canvas.at(cx + half + 1, cy), kBlack);
        EXPECT_EQ(canvas.at(cx, cy - half - 2), kBlack);
        EXPECT_EQ(canvas.at(cx, cy + half + 1), kBlack);
    }
}

TEST_F(GLESDrawer, DrawSubImageShowsThePartAsked) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    // 100 x 50 in a 128 x 64 texture: the left half blue, the right half red.
    drawer->loadSingleImage(makePixels(100, 50,
                                       [](int x, int) {
                                           return x < 50 ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 255};
                                       }),
                            100, 50, L"Halves");
    const float subPos[2] = {0.5f, 0.0f};
    const float subSize[2] = {0.5f, 1.0f};
    const float pos[2] = {10.0f, 10.0f};
    drawer->drawSubImage(L"Halves", pos, subPos, subSize, kUnitScale, kWhiteColour, 1.0f);

    // The coordinates streamed for that draw: u 0.390625 .. 0.78125, v 0 .. 0.78125.
    ASSERT_NE(boundArrayNow(), 0u);
    EXPECT_EQ(pixelbuffers::bufferFloats(attributeBuffer(1)),
              (std::vector<float>{0.390625f, 0.0f, 0.390625f, 0.78125f, 0.78125f, 0.0f, 0.78125f, 0.78125f}));

    const float pos2[2] = {100.0f, 100.0f};
    const float scale[2] = {2.0f, 1.0f};
    drawer->drawSubImage(L"Halves", pos2, subPos, subSize, scale, kWhiteColour, 0.5f);
    canvas.read();

    // 50 x 50 units of the right half.
    EXPECT_EQ(canvas.at(10, 10), kRed);
    EXPECT_EQ(canvas.at(59, 59), kRed);
    EXPECT_EQ(canvas.at(35, 30), kRed);
    EXPECT_EQ(canvas.at(60, 30), kBlack);
    EXPECT_EQ(canvas.at(30, 60), kBlack);
    // Scaled to 100 x 50, at half alpha. (The outermost pixels are filtered with the texels
    // beside the part.)
    EXPECT_EQ(canvas.at(101, 101), (Pixel{128, 0, 0}));
    EXPECT_EQ(canvas.at(198, 148), (Pixel{128, 0, 0}));
    EXPECT_EQ(canvas.at(200, 120), kBlack);
}

TEST_F(GLESDrawer, DrawTiledImageRepeatsTheTexture) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    // 4 x 4: columns 0 and 1 red, 2 and 3 blue.
    drawer->loadSingleImage(makePixels(4, 4,
                                       [](int x, int) {
                                           return x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
                                       }),
                            4, 4, L"Stripes");
    drawer->loadSingleImage(makePixels(4, 4,
                                       [](int x, int) {
                                           return x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
                                       }),
                            4, 4, L"Stripes2");

    // Four tiles of 16 units across 64. The first row binds its texture; the second is drawn
    // right after a plain draw of the same texture, so the tiled draw finds it bound already.
    const float size[2] = {64.0f, 16.0f};
    const float texOrigin[2] = {0.0f, 0.0f};
    const float texSize[2] = {4.0f, 1.0f};
    const float rowOne[2] = {10.0f, 10.0f};
    drawer->drawTiledImage(L"Stripes", rowOne, size, texOrigin, texSize, kWhiteColour, 1.0f);
    const float aside[2] = {300.0f, 200.0f};
    drawer->drawImage(L"Stripes2", aside, kUnitScale, kWhiteColour, 1.0f);
    const float rowTwo[2] = {10.0f, 50.0f};
    drawer->drawTiledImage(L"Stripes2", rowTwo, size, texOrigin, texSize, kWhiteColour, 1.0f);
    canvas.read();

    for (int rowY : {18, 58}) {
        SCOPED_TRACE(rowY);
        EXPECT_EQ(canvas.at(13, rowY), kRed);
        EXPECT_EQ(canvas.at(22, rowY), kBlue);
        // Beyond the first tile only with repeat wrapping.
        EXPECT_EQ(canvas.at(30, rowY), kRed);
        EXPECT_EQ(canvas.at(38, rowY), kBlue);
        EXPECT_EQ(canvas.at(45, rowY), kRed);
        EXPECT_EQ(canvas.at(70, rowY), kBlue);
        EXPECT_EQ(canvas.at(75, rowY), kBlack);
    }
    // Both textures repeat from now on; no other texture changed.
    for (const wchar_t* name : {L"Stripes", L"Stripes2"}) {
        const GLuint texture = drawer->getImage(name)->texture;
        EXPECT_EQ(pixelbuffers::textureParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(pixelbuffers::textureParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    }
    EXPECT_EQ(pixelbuffers::textureParameter(drawer->getImage(L"-default-line-")->texture, GL_TEXTURE_WRAP_S),
              GL_CLAMP_TO_EDGE);
}

TEST_F(GLESDrawer, FillRectAndFillGradientRect) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    const float flatPos[2] = {10.0f, 10.0f};
    const float flatSize[2] = {50.0f, 20.0f};
    drawer->fillRect(flatPos, flatSize, kGreenColour, 0.5f);

    const float gradientPos[2] = {100.0f, 10.0f};
    const float gradientSize[2] = {40.0f, 100.0f};
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    drawer->fillGradientRect(gradientPos, gradientSize, kRedColour, blue, 1.0f, 1.0f);
    // Alphas are premultiplied per corner: white fading out downwards.
    const float fadePos[2] = {200.0f, 10.0f};
    drawer->fillGradientRect(fadePos, gradientSize, kWhiteColour, kWhiteColour, 1.0f, 0.0f);
    canvas.read();

    EXPECT_EQ(canvas.at(10, 10), (Pixel{0, 128, 0}));
    EXPECT_EQ(canvas.at(59, 29), (Pixel{0, 128, 0}));
    EXPECT_EQ(canvas.at(60, 10), kBlack);
    EXPECT_EQ(canvas.at(10, 30), kBlack);
    EXPECT_EQ(canvas.at(9, 10), kBlack);

    auto expectNear = [](const Pixel& actual, const Pixel& expected) {
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(actual[static_cast<size_t>(channel)], expected[static_cast<size_t>(channel)], 2)
                << "channel " << channel;
        }
    };
    expectNear(canvas.at(120, 10), {254, 0, 1});
    expectNear(canvas.at(120, 59), {128, 0, 127});
    expectNear(canvas.at(120, 109), {1, 0, 254});
    EXPECT_EQ(canvas.at(120, 110), kBlack);
    expectNear(canvas.at(220, 10), {254, 254, 254});
    expectNear(canvas.at(220, 59), {128, 128, 128});
    expectNear(canvas.at(220, 109), {1, 1, 1});
}

// A program starts with its uniforms at 0, and the line primitives do not switch textures on:
// a line drawn first with a newly selected shader must still show its image.
TEST_F(GLESDrawer, LinesDrawnFirstWithAShaderAreTextured) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    ASSERT_TRUE(drawer->loadShader(::GLESDrawer::kDefaultVertexShaderSource,
                                   ::GLESDrawer::kDefaultFragmentShaderSource, L"Copy"));
    drawer->useShader(L"Copy");
    drawer->resetViewport();
    drawer->beginFrame();
    const float top[2] = {10.0f, 10.0f};
    const float bottom[2] = {10.0f, 110.0f};
    drawer->drawLine(L"", top, bottom, kGreenColour, 1.0f);
    const Line line = horizontalLine(24, 10.0f, 150.0f, 10.0f);
    drawer->drawConnectedLine(L"", line.points, line.halfWidths, line.colours, line.alphas);
    canvas.read();
    EXPECT_EQ(canvas.at(10, 60), kGreen);
    EXPECT_EQ(canvas.at(7, 60), (Pixel{0, 33, 0}));
    EXPECT_EQ(canvas.at(50, 150), kRed);
    EXPECT_EQ(canvas.at(50, 152), (Pixel{33, 0, 0}));
}

TEST_F(GLESDrawer, DrawConnectedLineCoversAllButTheLastTwoPoints) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    // 24 points from x 10 to 240: the strip runs from point 0 to point 21 (x 220); the first ten
    // points red, the rest green.
    Line line = horizontalLine(24, 10.0f, 100.0f, 10.0f);
    for (size_t i = 10; i < line.colours.size(); ++i) {
        line.colours[i] = {0.0f, 1.0f, 0.0f};
    }
    drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours, line.alphas);

    // 22 points of two vertices (x, y, r, g, b, a) were streamed.
    ASSERT_NE(boundArrayNow(), 0u);
    EXPECT_EQ(bufferBytes(attributeBuffer(0)), 22 * 2 * 6 * 4);
    EXPECT_FLOAT_EQ(uniformFloat("avlUseVertexColour"), 0.0f);

    // A vertical one through a line image that is not loaded: the default line.
    Line vertical;
    for (int i = 0; i < 5; ++i) {
        vertical.points.push_back({300.0f, 20.0f + 20.0f * static_cast<float>(i)});
        vertical.halfWidths.push_back(4.0f);
        vertical.colours.push_back({1.0f, 1.0f, 1.0f});
        vertical.alphas.push_back(0.5f);
    }
    drawer->drawConnectedLine(L"NoSuchLine", vertical.points, vertical.halfWidths, vertical.colours,
                              vertical.alphas);
    canvas.read();

    EXPECT_EQ(canvas.at(10, 100), kRed);
    EXPECT_EQ(canvas.at(50, 100), kRed);
    EXPECT_EQ(canvas.at(180, 100), kGreen);
    EXPECT_EQ(canvas.at(219, 100), kGreen);
    EXPECT_EQ(canvas.at(221, 100), kBlack);
    EXPECT_EQ(canvas.at(235, 100), kBlack);
    EXPECT_EQ(canvas.at(9, 100), kBlack);
    EXPECT_EQ(canvas.at(50, 95), kBlack);
    EXPECT_EQ(canvas.at(50, 104), kBlack);
    // Across the strip the line image's alphas: 33 next to the edge.
    EXPECT_EQ(canvas.at(50, 102), (Pixel{33, 0, 0}));

    // Points 0 .. 2 of the vertical one: y 20 .. 60, half alpha.
    EXPECT_EQ(canvas.at(300, 40), kGrey);
    EXPECT_EQ(canvas.at(300, 20), kGrey);
    EXPECT_EQ(canvas.at(300, 61), kBlack);
    EXPECT_EQ(canvas.at(305, 40), kBlack);
}

TEST_F(GLESDrawer, DrawConnectedLineGrowsItsBuffersForLongerLines) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    struct Case {
        int points;
        GLint texCoordBytes;
    };
    // The buffers start with room for 64 points; texture coordinates come in copies for two
    // points each, and nothing shrinks.
    const Case cases[] = {{24, 32 * 32}, {65, 32 * 32}, {70, 35 * 32}, {66, 35 * 32}, {24, 35 * 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points");
        drawer->beginFrame();
        const Line line = horizontalLine(c.points, 10.0f, 100.0f, 4.0f);
        drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours, line.alphas);
        EXPECT_EQ(bufferBytes(attributeBuffer(1)), c.texCoordBytes);
        EXPECT_EQ(bufferBytes(attributeBuffer(0)), (c.points - 2) * 48);
        canvas.read();
        // The far end of the strip, at point N - 3, is drawn with the image's centre.
        const int lastX = 10 + 4 * (c.points - 3);
        EXPECT_EQ(canvas.at(lastX - 2, 100), kRed);
        EXPECT_EQ(canvas.at(lastX + 1, 100), kBlack);
    }
}

TEST_F(GLESDrawer, DrawConnectedLineWithTooFewValuesDrawsWhatItCan) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    // Ten points but values for three: points 0 .. 2 are drawn, and the rest is reported.
    Line line = horizontalLine(10, 10.0f, 100.0f, 10.0f);
    line.halfWidths.resize(3);
    line.colours.resize(5);
    LogCapture log;
    drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours, line.alphas);
    EXPECT_EQ(log.messages, std::vector<std::wstring>{
                                L"GLESDrawer: drawConnectedLine() got 10 points but only 3 half-widths, "
                                L"colours and alphas; drawing 5 points."});
    canvas.read();
    EXPECT_EQ(canvas.at(25, 100), kRed);
    EXPECT_EQ(canvas.at(35, 100), kBlack);
}

TEST_F(GLESDrawer, DrawConnectedLineUsesTheCurrentTransform) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    const float down[2] = {0.0f, 50.0f};
    drawer->translate(down);
    const Line line = horizontalLine(24, 10.0f, 100.0f, 10.0f);
    drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours, line.alphas);
    canvas.read();
    EXPECT_EQ(canvas.at(100, 150), kRed);
    EXPECT_EQ(canvas.at(100, 100), kBlack);

    // beginFrameBuffer resets the transform without uploading it; the line must not be drawn
    // with the one left in the shader.
    drawer->beginFrameBuffer();
    drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours, line.alphas);
    MatrixStack identity;
    EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), identity.current);
    drawer->endFrameBuffer();
}

TEST_F(GLESDrawer, TransformsComposeUntilBeginFrame) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    const float shift[2] = {10.0f, 20.0f};
    const float twice[2] = {2.0f, 2.0f};
    drawer->translate(shift);
    drawer->scale(twice);
    MatrixStack expected;
    expected.translate(10.0f, 20.0f, 0.0f);
    expected.scale(2.0f, 2.0f, 0.0f);
    EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), expected.current);

    const float pos[2] = {5.0f, 5.0f};
    const float size[2] = {10.0f, 10.0f};
    drawer->fillRect(pos, size, kWhiteColour, 1.0f);
    // The draw restored the transform it found.
    EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), expected.current);
    canvas.read();
    // (5, 5) .. (15, 15) scaled by 2 and moved by (10, 20): (20, 30) .. (40, 50).
    EXPECT_EQ(canvas.at(20, 30), kWhite);
    EXPECT_EQ(canvas.at(39, 49), kWhite);
    EXPECT_EQ(canvas.at(19, 30), kBlack);
    EXPECT_EQ(canvas.at(40, 30), kBlack);
    EXPECT_EQ(canvas.at(20, 29), kBlack);
    EXPECT_EQ(canvas.at(20, 50), kBlack);

    drawer->endFrame();
    drawer->beginFrame();
    MatrixStack identity;
    EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), identity.current);

    // A quarter turn clockwise about (160, 120) takes the square right of it to below it.
    const float centre[2] = {160.0f, 120.0f};
    drawer->rotate(kPi / 2, centre);
    const float rightOf[2] = {170.0f, 110.0f};
    const float side[2] = {20.0f, 20.0f};
    drawer->fillRect(rightOf, side, kWhiteColour, 1.0f);
    canvas.read();
    EXPECT_EQ(canvas.at(160, 140), kWhite);
    EXPECT_EQ(canvas.at(152, 132), kWhite);
    EXPECT_EQ(canvas.at(180, 120), kBlack);

    drawer->endFrame();
    drawer->beginFrame();
    drawer->fillRect(rightOf, side, kWhiteColour, 1.0f);
    canvas.read();
    EXPECT_EQ(canvas.at(180, 120), kWhite);
    EXPECT_EQ(canvas.at(160, 140), kBlack);
}

// Every primitive leaves the transform as it found it, textures on and vertex colours off.
TEST_F(GLESDrawer, PrimitivesLeaveTheSharedStateAsTheyFoundIt) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    canvas.loadSolid(L"Image", 8, 8, Rgba{255, 255, 255, 255});
    const float pos[2] = {10.0f, 10.0f};
    const float size[2] = {20.0f, 20.0f};
    const float to[2] = {50.0f, 60.0f};
    const float half[2] = {0.5f, 0.5f};
    const float scale[2] = {2.0f, 3.0f};
    const Line line = horizontalLine(6, 10.0f, 10.0f, 10.0f);
    const std::vector<std::pair<const char*, std::function<void()>>> draws = {
        {"drawImage", [&] { drawer->drawImage(L"Image", pos, scale, kWhiteColour, 1.0f); }},
        {"drawRotatedImage",
         [&] { drawer->drawRotatedImage(L"Image", pos, 1.0f, half, scale, kWhiteColour, 1.0f); }},
        {"drawSubImage",
         [&] { drawer->drawSubImage(L"Image", pos, kOrigin, half, scale, kWhiteColour, 1.0f); }},
        {"drawTiledImage",
         [&] { drawer->drawTiledImage(L"Image", pos, size, kOrigin, scale, kWhiteColour, 1.0f); }},
        {"drawLine", [&] { drawer->drawLine(L"", pos, to, kWhiteColour, 1.0f); }},
        {"drawConnectedLine",
         [&] { drawer->drawConnectedLine(L"", line.points, line.halfWidths, line.colours, line.alphas); }},
        {"fillRect", [&] { drawer->fillRect(pos, size, kWhiteColour, 1.0f); }},
        {"fillGradientRect",
         [&] { drawer->fillGradientRect(pos, size, kWhiteColour, kRedColour, 1.0f, 0.5f); }},
    };
    const float shift[2] = {3.0f, 4.0f};
    drawer->translate(shift);
    const std::array<float, 16> before = uniformMatrix("avlModelviewMatrix");
    for (const auto& [name, draw] : draws) {
        SCOPED_TRACE(name);
        draw();
        EXPECT_FLOAT_EQ(uniformFloat("avlTextureExists"), 1.0f);
        EXPECT_FLOAT_EQ(uniformFloat("avlUseVertexColour"), 0.0f);
        EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), before);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLESDrawer, ConsecutiveDrawsFromOneAtlasDoNotRebind) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    std::vector<TextureAtlasEntry> entries = {{L"Left", L"Pair", 0.0f, 0.0f, 0.5f, 1.0f},
                                              {L"Right", L"Pair", 0.5f, 0.0f, 0.5f, 1.0f}};
    TextureAtlas atlas;
    atlas.numImages = 2;
    atlas.images = entries.data();
    drawer->loadTextureAtlas(makeSolid(16, 8, Rgba{255, 255, 255, 255}), 16, 8, &atlas);
    canvas.loadSolid(L"Other", 8, 8, Rgba{255, 255, 255, 255});
    const DrawerImage left = *drawer->getImage(L"Left");
    const DrawerImage other = *drawer->getImage(L"Other");
    const float pos[2] = {10.0f, 10.0f};

    drawer->drawImage(L"Left", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), left.texture);
    EXPECT_EQ(boundArrayNow(), left.vertexArray);

    // Bind something else behind the renderer's back: a draw that rebinds would undo it.
    GLuint strayTexture = 0;
    GLuint strayArray = 0;
    glGenTextures(1, &strayTexture);
    glGenVertexArrays(1, &strayArray);
    glBindTexture(GL_TEXTURE_2D, strayTexture);
    glBindVertexArray(strayArray);
    drawer->drawImage(L"Right", pos, kUnitScale, kWhiteColour, 1.0f);
    drawer->drawRotatedImage(L"Right", pos, 1.0f, kOrigin, kUnitScale, kWhiteColour, 1.0f);
    drawer->drawImage(L"Left", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), strayTexture);
    EXPECT_EQ(boundArrayNow(), strayArray);

    // Another image binds its own; going back binds the atlas again.
    drawer->drawImage(L"Other", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), other.texture);
    EXPECT_EQ(boundArrayNow(), other.vertexArray);
    drawer->drawImage(L"Right", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), left.texture);
    EXPECT_EQ(boundArrayNow(), left.vertexArray);

    // endFrame forgets the texture but not the vertex array.
    glBindTexture(GL_TEXTURE_2D, strayTexture);
    glBindVertexArray(strayArray);
    drawer->endFrame();
    drawer->beginFrame();
    drawer->drawImage(L"Left", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), left.texture);
    EXPECT_EQ(boundArrayNow(), strayArray);

    // fillRect unbinds the texture; the next textured draw binds it again.
    drawer->fillRect(pos, pos, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), 0u);
    drawer->drawImage(L"Left", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(boundTextureNow(), left.texture);

    glBindVertexArray(left.vertexArray);
    glDeleteTextures(1, &strayTexture);
    glDeleteVertexArrays(1, &strayArray);
}

// Loading and releasing bind and unbind textures; the next draw must not trust a stale cache.
TEST_F(GLESDrawer, DrawsAfterLoadsAndReleasesBindTheirTexture) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    canvas.loadSolid(L"Red", 8, 8, Rgba{255, 0, 0, 255});
    canvas.fillBackground(kGreyColour);
    const float first[2] = {10.0f, 10.0f};
    drawer->drawImage(L"Red", first, kUnitScale, kWhiteColour, 1.0f);
    canvas.loadSolid(L"Loaded", 8, 8, Rgba{0, 0, 255, 255});
    const float second[2] = {30.0f, 10.0f};
    drawer->drawImage(L"Red", second, kUnitScale, kWhiteColour, 1.0f);

    // The texture bound last is released, and its name may come back for the next load.
    drawer->releaseImage(L"Red");
    canvas.loadSolid(L"Blue", 8, 8, Rgba{0, 0, 255, 255});
    const float third[2] = {50.0f, 10.0f};
    drawer->drawImage(L"Blue", third, kUnitScale, kWhiteColour, 1.0f);
    const float fourth[2] = {70.0f, 10.0f};
    const float eight[2] = {8.0f, 8.0f};
    drawer->drawTiledImage(L"Blue", fourth, eight, kOrigin, kUnitScale, kWhiteColour, 1.0f);
    canvas.read();
    EXPECT_EQ(canvas.at(14, 14), kRed);
    EXPECT_EQ(canvas.at(34, 14), kRed);
    EXPECT_EQ(canvas.at(54, 14), kBlue);
    EXPECT_EQ(canvas.at(74, 14), kBlue);
}

// The frame buffer's colour image has no quad of its own: drawImage draws nothing with it (it is
// drawn with drawSubImage or drawTiledImage), and an image never loaded has no vertex array.
TEST_F(GLESDrawer, ImagesWithoutAQuadDrawNothingWithDrawImage) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    canvas.fillBackground(kGreyColour);
    const float pos[2] = {10.0f, 10.0f};
    drawer->drawImage(L"-frame-buffer-image-", pos, kUnitScale, kWhiteColour, 1.0f);
    drawer->drawImage(L"Unknown", pos, kUnitScale, kWhiteColour, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    canvas.read();
    EXPECT_TRUE(canvas.frameIs(kGrey));
    ASSERT_NE(drawer->getImage(L"Unknown"), nullptr);
    EXPECT_EQ(drawer->getImage(L"Unknown")->vertexArray, 0u);
}

}  // namespace glprimitives
