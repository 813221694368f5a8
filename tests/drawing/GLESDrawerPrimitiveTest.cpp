// What the shader renderer's primitives do that is its own: the connected line's geometry and
// buffers, the uniforms and bindings a draw leaves. What both renderers draw alike is pinned in
// GLDrawerBaseTest.cpp. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "DrawInputs.h"
#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "TestSupport.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/MatrixStack.h"
#include "engine/drawing/TextureAtlas.h"

namespace glprimitives {

using drawinputs::horizontalLine;
using drawinputs::Line;
using pixelbuffers::makeSolid;
using pixelbuffers::Rgba;
using testsupport::LogCapture;
using Pixel = std::array<int, 3>;

const Pixel kBlack = {0, 0, 0};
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

    void read() { drawer.readPixels(frame.rgb); }
    // The pixel at (x, y) from the window's top-left corner, in the frame read last.
    [[nodiscard]] Pixel at(int x, int y) const { return frame.at(x, y); }
    [[nodiscard]] bool frameIs(const Pixel& value) const { return frame.is(value); }

    void fillBackground(const float* colour) {
        const float size[2] = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        drawer.fillRect(kOrigin, size, colour, 1.0f);
    }
    void loadSolid(const std::wstring& name, int width, int height, Rgba value) {
        drawer.loadSingleImage(makeSolid(width, height, value), width, height, name);
    }

private:
    ::GLESDrawer& drawer;
    pixelbuffers::Frame frame{kWidth, kHeight, {}};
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

// The part of the texture a sub-image covers is streamed as its texture coordinates.
TEST_F(GLESDrawer, DrawSubImageStreamsThePartsTextureCoordinates) {
    initialiseForWindow(kWidth, kHeight);
    Canvas canvas(*drawer);
    // 100 x 50 in a 128 x 64 texture.
    canvas.loadSolid(L"Halves", 100, 50, Rgba{255, 0, 0, 255});
    const float subPos[2] = {0.5f, 0.0f};
    const float subSize[2] = {0.5f, 1.0f};
    const float pos[2] = {10.0f, 10.0f};
    drawer->drawSubImage(L"Halves", pos, subPos, subSize, kUnitScale, kWhiteColour, 1.0f);
    // u 0.390625 .. 0.78125, v 0 .. 0.78125.
    ASSERT_NE(boundArrayNow(), 0u);
    EXPECT_EQ(pixelbuffers::bufferFloats(attributeBuffer(1)),
              (std::vector<float>{0.390625f, 0.0f, 0.390625f, 0.78125f, 0.78125f, 0.0f, 0.78125f, 0.78125f}));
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

// The transforms compose in the model-view uniform; a draw restores what it found, and
// beginFrame starts from identity.
TEST_F(GLESDrawer, TransformsComposeInTheModelViewUniform) {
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
    EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), expected.current);

    drawer->endFrame();
    drawer->beginFrame();
    MatrixStack identity;
    EXPECT_EQ(uniformMatrix("avlModelviewMatrix"), identity.current);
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
