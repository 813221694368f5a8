// Needs a display: run under xvfb-run (scripts/test.sh does).
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLTextures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "TestPlatform.h"
#include "TestShaders.h"
#include "TestSupport.h"

namespace gldrawing {

using testsupport::LogCapture;

// The suite carries the class's name; inside this namespace it names the fixture, and the
// renderer itself is ::GLESDrawer.
using GLESDrawer = GLDrawerFixture;

// Positions of `wanted` in `messages`, in order; fails the test when one is missing.
void expectInOrder(const std::vector<std::wstring>& messages, const std::vector<std::wstring>& wanted) {
    size_t next = 0;
    for (const std::wstring& line : wanted) {
        while (next < messages.size() && messages[next] != line) {
            ++next;
        }
        EXPECT_LT(next, messages.size())
            << "missing or out of order: " << std::string(line.begin(), line.end());
        if (next == messages.size()) {
            return;
        }
        ++next;
    }
}

bool containsSubstring(const std::vector<std::wstring>& messages, const std::wstring& part) {
    for (const std::wstring& m : messages) {
        if (m.find(part) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

std::array<float, 16> orthoRows(float width, float height) {
    MatrixStack m;
    m.setOrtho(0.0f, width, height, 0.0f);
    return m.current;
}

// The frame buffer's projection: y grows upwards.
std::array<float, 16> orthoRowsUp(float width, float height) {
    MatrixStack m;
    m.setOrtho(0.0f, width, 0.0f, height);
    return m.current;
}

void expectMatrix(const std::array<float, 16>& actual, const std::array<float, 16>& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "element " << i;
    }
}

const std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The built-in vertex source, read at run time (it is a static of another file).
const std::wstring& tintVertexSource() {
    return ::GLESDrawer::kDefaultVertexShaderSource;
}

TEST_F(GLESDrawer, DefaultShaderSourcesHaveTheirFixedLength) {
    EXPECT_EQ(::GLESDrawer::kDefaultVertexShaderSource.size(), 551u);
    EXPECT_EQ(::GLESDrawer::kDefaultFragmentShaderSource.size(), 547u);
    EXPECT_EQ(::GLESDrawer::kDefaultVertexShaderSource.rfind(L"\t#version 120\n\t\t", 0), 0u);
    EXPECT_EQ(::GLESDrawer::kDefaultFragmentShaderSource.rfind(L"\t#version 120\n\t\t", 0), 0u);
}

TEST_F(GLESDrawer, DefaultLineImageIsASoftStripe) {
    const unsigned char alphas[8] = {2, 33, 192, 255, 255, 192, 33, 2};
    std::unique_ptr<unsigned char[]> pixels(gltextures::drawDefaultLinePixels());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                // White premultiplied by alpha: every channel holds the alpha.
                EXPECT_EQ(pixels[(y * 8 + x) * 4 + channel], alphas[x])
                    << x << "," << y << " channel " << channel;
            }
        }
    }
}

// The next two run their statement in a fresh process (the "threadsafe" death-test style runs
// the test again from its start there), so that GLEW has not been started yet; the outcome is
// told through the exit code and standard error.
TEST_F(GLESDrawer, GlewCannotStartWithoutAContext) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture log;
            const bool supported = ::GLESDrawer::isSupported();
            for (const std::wstring& m : log.messages) {
                std::cerr << std::string(m.begin(), m.end()) << "\n";
            }
            std::exit(supported ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "GLESDrawer: Could not initialise GLEW: ");
}

// Each of the lines after the one before, whatever comes between (the death tests' regular
// expressions have no groups on Windows).
MATCHER_P(LogsInOrder, lines, "") {
    size_t at = 0;
    for (const std::string& line : lines) {
        at = arg.find(line, at);
        if (at == std::string::npos) {
            return false;
        }
        at += line.size();
    }
    return true;
}

TEST_F(GLESDrawer, OpenGL15IsNotSupported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Mesa then offers OpenGL 1.5 only: no shaders, so the factory must fall back.
    EXPECT_EXIT(
        {
            testsupport::setEnv("MESA_GL_VERSION_OVERRIDE", "1.5");
            GLTestWindow window(64, 64);
            if (!window.isOpen()) {
                std::cerr << window.getError() << "\n";
                std::exit(2);
            }
            LogCapture log;
            const bool supported = ::GLESDrawer::isSupported();
            ::GLESDrawer drawer;
            const bool shaders = drawer.canSupport(::Drawer::Shaders);
            const bool loaded = drawer.loadShader(::GLESDrawer::kDefaultVertexShaderSource,
                                                  ::GLESDrawer::kDefaultFragmentShaderSource, L"Plain");
            for (const std::wstring& m : log.messages) {
                std::cerr << std::string(m.begin(), m.end()) << "\n";
            }
            std::exit(!supported && !shaders && !loaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        LogsInOrder(std::vector<std::string>{"GLEW initalised", "canSupport(Shaders): 0",
                                             "System does not support shaders. Shader Plain not loaded."}));
}

TEST_F(GLESDrawer, IsSupportedOnTheTestDisplay) {
    openWindow(kWindowWidth, kWindowHeight);
    EXPECT_TRUE(::GLESDrawer::isSupported());
}

TEST_F(GLESDrawer, InitialiseLogsItsStepsInOrder) {
    // As in the application: the factory asks isSupported first, which starts GLEW.
    openWindow(kWindowWidth, kWindowHeight);
    ASSERT_TRUE(::GLESDrawer::isSupported());
    LogCapture log;
    initialiseDrawer(1920, 1080);
    expectInOrder(log.messages, {
                                    L"GLESDrawer: Window dimensions: 1920x1080",
                                    L"GLESDrawer: Drawing area dimensions: 1280x720",
                                    L"GLESDrawer: Loading default shader.",
                                    L"GLESDrawer: Loading shader -default-shader-",
                                    L"GLESDrawer: canSupport(Shaders): 1",
                                    L"Vertex shader infolog for -default-shader-",
                                    L"Fragment shader infolog for -default-shader-",
                                    L"Shader program infolog for -default-shader-",
                                    L"GLESDrawer: Shader -default-shader- loaded.",
                                    L"GLESDrawer: Default shader loaded.",
                                    L"GLESDrawer: fillRect() VAO initialised.",
                                    L"GLESDrawer: drawSubImage()/drawTiledImage() VAO initialised.",
                                    L"GLESDrawer: Connected line VAO initialised.",
                                    L"GLESDrawer: canSupport(FrameBuffer): 1",
                                    L"GLESDrawer: Frame buffer initialised.",
                                    // The line image, decoded from its built-in PNG.
                                    L"SDL2.0ImageLoader: Loading image from memory.",
                                    L"SDL2.0ImageLoader: Image loaded from memory.",
                                    L"GLESDrawer: Loading single image: -default-line-",
                                    L"GLESDrawer: Single image -default-line- loaded.",
                                });
    EXPECT_TRUE(log.containsPrefix(L"GLESDrawer: OpenGL implementation = "));
    EXPECT_TRUE(log.containsPrefix(L"GLESDrawer: GL_MAX_TEXTURE_SIZE = "));
    // The built-in sources compile and link cleanly.
    EXPECT_FALSE(containsSubstring(log.messages, L"Could not"));
    // GLEW is started once per process.
    EXPECT_FALSE(log.containsPrefix(L"GLESDrawer: GLEW initalised."));
}

TEST_F(GLESDrawer, InitialiseSetsUpTheShaderAndItsProjection) {
    initialiseForWindow(320, 180);
    EXPECT_NE(currentProgram(), 0u);
    expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(320, 180));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESDrawer, BeginFrameClearsAndResetsTheModelView) {
    initialiseForWindow(320, 180);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    expectMatrix(uniformMatrix("avlModelviewMatrix"), {});

    drawer->beginFrame();
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()));
    expectMatrix(uniformMatrix("avlModelviewMatrix"), kIdentity);
    drawer->endFrame();
}

TEST_F(GLESDrawer, DrawsThroughTheKeepRatioViewportWithYDown) {
    // Window 320 x 240, area 320 x 180: the viewport is 320 x 180 at y 30 (from the bottom).
    initialiseForWindow(320, 180);
    ASSERT_EQ(glViewportNow(), (std::array<GLint, 4>{0, 30, 320, 180}));
    drawer->beginFrame();
    drawFlatQuad(0.0f, 0.0f, 32.0f, 18.0f, 0.0f, 1.0f, 0.0f);
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);

    const std::array<int, 3> green = {0, 255, 0};
    const std::array<int, 3> black = {0, 0, 0};
    // The area's top-left corner is 30 pixels below the window's top (the bar).
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 1, 31), green);
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 31, 47), green);
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 1, 28), black);
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 1, 49), black);
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 33, 40), black);
    drawer->endFrame();
}

TEST_F(GLESDrawer, DrawsIntoASetViewport) {
    initialiseForWindow(320, 180);  // viewport (0, 30, 320, 180)
    drawer->beginFrame();
    const float pos[2] = {160.0f, 90.0f};
    const float size[2] = {160.0f, 90.0f};
    drawer->setViewport(pos, size);
    ASSERT_EQ(glViewportNow(), (std::array<GLint, 4>{160, 30, 160, 90}));
    drawFlatQuad(0.0f, 0.0f, 16.0f, 9.0f, 1.0f, 1.0f, 1.0f);
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    // Area (160, 90) is window pixel (160, 30 + 90).
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 161, 121), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 175, 128), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 158, 121), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 161, 118), (std::array<int, 3>{0, 0, 0}));
    drawer->resetViewport();
    EXPECT_EQ(glViewportNow(), (std::array<GLint, 4>{0, 30, 320, 180}));
    drawer->endFrame();
}

TEST_F(GLESDrawer, FrameBufferCatchesDrawingUntilEnded) {
    initialiseForWindow(320, 180);  // window viewport (0, 30, 320, 180)
    const DrawerImage* image = drawer->getImage(drawer->getFrameBufferImageName());
    ASSERT_NE(image, nullptr);
    // No quad of its own: it is drawn with drawSubImage or drawTiledImage.
    EXPECT_EQ(image->vertexArray, 0u);
    EXPECT_EQ(image->firstVertex, 0);

    drawer->beginFrame();
    // A sub-viewport does not survive beginFrameBuffer.
    const float pos[2] = {10.0f, 10.0f};
    const float size[2] = {20.0f, 20.0f};
    drawer->setViewport(pos, size);
    drawer->beginFrameBuffer();
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_NE(binding, 0);
    EXPECT_EQ(glViewportNow(), (std::array<GLint, 4>{0, 0, 320, 180}));
    expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRowsUp(320, 180));

    glClear(GL_COLOR_BUFFER_BIT);
    drawFlatQuad(0.0f, 0.0f, 32.0f, 18.0f, 0.0f, 0.0f, 1.0f);
    drawer->endFrameBuffer();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(glViewportNow(), (std::array<GLint, 4>{0, 30, 320, 180}));
    expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(320, 180));

    // The window saw nothing of it.
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()));

    // y grows upwards in the frame buffer: the quad at y 0 .. 18 is in the texture's first 18
    // rows, which OpenGL counts from the bottom.
    std::vector<unsigned char> texels(320 * 180 * 4);
    glBindTexture(GL_TEXTURE_2D, image->texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    auto texel = [&](int x, int rowFromBottom) {
        const size_t index = (static_cast<size_t>(rowFromBottom) * 320 + x) * 4;
        return std::array<int, 4>{texels[index], texels[index + 1], texels[index + 2], texels[index + 3]};
    };
    EXPECT_EQ(texel(0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(texel(31, 17), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(texel(0, 18), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(texel(32, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(texel(0, 179), (std::array<int, 4>{0, 0, 0, 255}));
    drawer->endFrame();
}

// What is drawn into the frame buffer comes out the right way up when its image is drawn,
// with drawSubImage and with drawTiledImage.
TEST_F(GLESDrawer, FrameBufferImageIsDrawnUpright) {
    initialiseForWindow(320, 180);  // window viewport (0, 30, 320, 180)
    const std::wstring name = drawer->getFrameBufferImageName();
    const float origin[2] = {0.0f, 0.0f};
    const float whole[2] = {1.0f, 1.0f};
    const float unitScale[2] = {1.0f, 1.0f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const float areaSize[2] = {320.0f, 180.0f};
    const std::function<void()> draws[] = {
        [&] { drawer->drawSubImage(name, origin, origin, whole, unitScale, white, 1.0f); },
        [&] { drawer->drawTiledImage(name, origin, areaSize, origin, whole, white, 1.0f); },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(i == 0 ? "drawSubImage" : "drawTiledImage");
        drawer->beginFrame();
        drawer->beginFrameBuffer();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // A blue band across the area's top, 18 units high.
        const float bandSize[2] = {320.0f, 18.0f};
        const float blue[3] = {0.0f, 0.0f, 1.0f};
        drawer->fillRect(origin, bandSize, blue, 1.0f);
        drawer->endFrameBuffer();

        glClear(GL_COLOR_BUFFER_BIT);
        draws[i]();
        std::vector<unsigned char> rgb;
        drawer->readPixels(rgb);
        drawer->endFrame();
        // Area (x, y) is window pixel (x, 30 + y).
        EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 100, 30 + 5), (std::array<int, 3>{0, 0, 255}));
        EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 100, 30 + 100), (std::array<int, 3>{0, 0, 0}));
        EXPECT_EQ(pixelAt(rgb, kWindowWidth, kWindowHeight, 100, 30 + 175), (std::array<int, 3>{0, 0, 0}));
    }
}

// What only this renderer does with a shader of the game's: its attributes get the renderer's
// indices, and the projection reaches it with the next viewport change.
TEST_F(GLESDrawer, ShadersGetTheAttributeIndicesAndLaterTheProjection) {
    initialiseForWindow(320, 180);
    const GLuint defaultProgram = currentProgram();
    ASSERT_TRUE(drawer->loadShader(tintVertexSource(), testshaders::kShaderRendererTintFragment, L"Tint"));
    drawer->useShader(L"Tint");
    const GLuint tintProgram = currentProgram();
    EXPECT_NE(tintProgram, defaultProgram);
    EXPECT_NE(tintProgram, 0u);
    // The attributes are bound to the renderer's indices (the built-in shader uses all three).
    EXPECT_EQ(glGetAttribLocation(tintProgram, "avlVertexPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(defaultProgram, "avlVertexPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(defaultProgram, "avlBaseTexCoords"), 1);
    EXPECT_EQ(glGetAttribLocation(defaultProgram, "avlVertexColour"), 2);

    expectMatrix(uniformMatrix("avlProjectionMatrix"), {});
    drawer->resetViewport();
    expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(320, 180));

    // The empty name selects the built-in shader again.
    drawer->useShader(L"");
    EXPECT_EQ(currentProgram(), defaultProgram);
}

}  // namespace gldrawing
