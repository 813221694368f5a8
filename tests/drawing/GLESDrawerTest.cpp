// Needs a display: run under xvfb-run (scripts/test.sh does).
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLTextures.h"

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
#include "TestSupport.h"

namespace gldrawing {

using testsupport::LogCapture;

// The suites carry the class's name; inside this namespace it names the fixture, and the
// renderer itself is ::GLESDrawer.
using GLESDrawer = GLDrawerFixture;
using Drawer = GLDrawerFixture;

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

// A shader that declares what the renderer needs and paints (tint, 0, 0) where it draws.
// The built-in vertex source, read at run time (it is a static of another file).
const std::wstring& tintVertexSource() {
    return ::GLESDrawer::kDefaultVertexShaderSource;
}
const std::wstring kTintFragmentSource =
    L"#version 120\n"
    L"uniform vec4 avlColour;\n"
    L"uniform sampler2D avlBaseTexture;\n"
    L"uniform float avlTextureExists;\n"
    L"uniform float avlUseVertexColour;\n"
    L"uniform float tint;\n"
    L"varying vec2 avlFragBaseTexCoords;\n"
    L"varying vec4 avlFragVertexColour;\n"
    L"void main() {\n"
    L"    vec4 unused = avlColour * avlTextureExists * avlUseVertexColour * avlFragVertexColour\n"
    L"        * texture2D(avlBaseTexture, avlFragBaseTexCoords);\n"
    L"    gl_FragColor = vec4(tint, 0.0, 0.0, 1.0) + unused * 0.0;\n"
    L"}\n";

TEST_F(GLESDrawer, ConstructsWithoutOpenGL) {
    // No window and no context: construction and destruction make no OpenGL call.
    ::GLESDrawer drawer;
    EXPECT_FLOAT_EQ(drawer.getDrawingAreaSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(drawer.getDrawingAreaSize()[1], 720.0f);
    EXPECT_FLOAT_EQ(drawer.getWindowSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(drawer.getWindowSize()[1], 720.0f);
    EXPECT_EQ(drawer.getImage(L"-frame-buffer-image-"), nullptr);
    EXPECT_EQ(drawer.getFrameBufferImageName(), L"-frame-buffer-image-");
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

TEST_F(GLESDrawer, OpenGL15IsNotSupported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Mesa then offers OpenGL 1.5 only: no shaders, so the factory must fall back.
    EXPECT_EXIT(
        {
            setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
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
        "GLEW initalised(.|\n)*canSupport\\(Shaders\\): 0(.|\n)*System does not support shaders. Shader "
        "Plain not "
        "loaded.");
}

TEST_F(GLESDrawer, IsSupportedOnTheTestDisplay) {
    openWindow(kWindowWidth, kWindowHeight);
    EXPECT_TRUE(::GLESDrawer::isSupported());
}

// The drawing-area size, the window viewport and the KeepRatio line for each scaling mode.
TEST_F(GLESDrawer, ScalingModes) {
    struct Case {
        int windowWidth, windowHeight;
        int areaWidth, areaHeight;
        int mode;
        float expectedAreaWidth, expectedAreaHeight;
        std::array<GLint, 4> viewport;
        const wchar_t* keepRatioLine;  // null: no KeepRatio line
        const wchar_t* areaLine;
    };
    const Case cases[] = {
        // Equal ratios: the whole window, no KeepRatio line.
        {1920, 1080, 1280, 720, 0, 1280, 720, {0, 0, 1920, 1080}, nullptr, L"1280x720"},
        // Relatively wider area: bars above and below.
        {1920, 1200, 1280, 720, 0, 1280, 720, {0, 60, 1920, 1080}, L"0x60 : 1920x1080", L"1280x720"},
        {1024, 768, 1280, 720, 0, 1280, 720, {0, 96, 1024, 576}, L"0x96 : 1024x576", L"1280x720"},
        // Relatively taller area: bars left and right.
        {2560, 1080, 1280, 720, 0, 1280, 720, {320, 0, 1920, 1080}, L"320x0 : 1920x1080", L"1280x720"},
        // Fractions are logged as they are and truncated for OpenGL.
        {1366, 768, 1280, 720, 0, 1280, 720, {0, 0, 1365, 768}, L"0.333313x0 : 1365.33x768", L"1280x720"},
        // MatchWindowAspect: the area's height follows the window.
        {1280, 1024, 1280, 720, 1, 1280, 1024, {0, 0, 1280, 1024}, nullptr, L"1280x1024"},
        {1024, 768, 1280, 720, 1, 1280, 960, {0, 0, 1024, 768}, nullptr, L"1280x960"},
        {1366,
         768,
         1280,
         720,
         1,
         1280,
         1280.0f * (768.0f / 1366.0f),
         {0, 0, 1366, 768},
         nullptr,
         L"1280x719.649"},
        {1920, 1080, 1280, 720, 1, 1280, 720, {0, 0, 1920, 1080}, nullptr, L"1280x720"},
        // Stretch, and any other number.
        {1280, 1024, 1280, 720, 2, 1280, 720, {0, 0, 1280, 1024}, nullptr, L"1280x720"},
        {1024, 768, 1280, 720, 7, 1280, 720, {0, 0, 1024, 768}, nullptr, L"1280x720"},
        {1024, 768, 1280, 720, -1, 1280, 720, {0, 0, 1024, 768}, nullptr, L"1280x720"},
        // Another drawing area.
        {800, 800, 640, 480, 0, 640, 480, {0, 100, 800, 600}, L"0x100 : 800x600", L"640x480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.windowWidth << "x" << c.windowHeight << " area "
                                        << c.areaWidth << "x" << c.areaHeight << " mode " << c.mode);
        LogCapture log;
        initialiseDrawer(c.windowWidth, c.windowHeight, c.areaWidth, c.areaHeight, c.mode);

        EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[0], c.expectedAreaWidth);
        EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[1], c.expectedAreaHeight);
        EXPECT_FLOAT_EQ(drawer->getWindowSize()[0], static_cast<float>(c.windowWidth));
        EXPECT_FLOAT_EQ(drawer->getWindowSize()[1], static_cast<float>(c.windowHeight));
        EXPECT_EQ(glViewportNow(), c.viewport);

        std::wstring windowLine = L"GLESDrawer: Window dimensions: " + std::to_wstring(c.windowWidth) + L"x" +
                                  std::to_wstring(c.windowHeight);
        EXPECT_TRUE(log.contains(windowLine));
        EXPECT_TRUE(log.contains(L"GLESDrawer: Drawing area dimensions: " + std::wstring(c.areaLine)));
        if (c.keepRatioLine != nullptr) {
            EXPECT_TRUE(log.contains(L"GLESDrawer: KeepRatio; setting viewport to: " +
                                     std::wstring(c.keepRatioLine)));
        } else {
            EXPECT_FALSE(log.containsPrefix(L"GLESDrawer: KeepRatio"));
        }

        // The viewport record is what resetViewport restores.
        glViewport(1, 2, 3, 4);
        drawer->resetViewport();
        EXPECT_EQ(glViewportNow(), c.viewport);

        // The frame buffer covers the adjusted drawing area.
        const DrawerImage* frameImage = drawer->getImage(L"-frame-buffer-image-");
        ASSERT_NE(frameImage, nullptr);
        EXPECT_FLOAT_EQ(frameImage->width, c.expectedAreaWidth);
        EXPECT_FLOAT_EQ(frameImage->height, c.expectedAreaHeight);
    }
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

TEST_F(GLESDrawer, InitialiseSetsUpBlendingShaderAndProjection) {
    // Paint the window so that the clear is visible.
    openWindow(kWindowWidth, kWindowHeight);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    initialiseForWindow(320, 180);

    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWindowWidth * kWindowHeight * 3));
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()))
        << "window not cleared to black";

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    EXPECT_NE(currentProgram(), 0u);
    expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(320, 180));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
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

TEST_F(GLESDrawer, ReadPixelsGivesTightRowsBottomFirst) {
    // An odd width: rows of 3 x 77 bytes are not 4-byte aligned.
    openWindow(77, 41);
    initialiseForWindow(77, 41);
    drawer->beginFrame();
    // The bottom 5 rows red, the rest black.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 77, 5);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<unsigned char> rgb(10, 99);
    drawer->readPixels(rgb);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(77 * 41 * 3));
    for (int row = 0; row < 41; ++row) {
        const int expectedRed = row < 5 ? 255 : 0;
        for (int x : {0, 38, 76}) {
            const size_t index = (static_cast<size_t>(row) * 77 + x) * 3;
            EXPECT_EQ(rgb[index], expectedRed) << "row " << row << " x " << x;
            EXPECT_EQ(rgb[index + 1], 0);
        }
    }
}

TEST_F(GLESDrawer, SetViewportMapsASubAreaOfTheWindowViewport) {
    struct Case {
        int windowWidth, windowHeight;
        float pos[2];
        float size[2];
        std::array<GLint, 4> viewport;
    };
    const Case cases[] = {
        // Viewport record (0, 60, 1920, 1080), area 1280 x 720.
        {1920, 1200, {0, 0}, {640, 360}, {0, 600, 960, 540}},
        {1920, 1200, {640, 360}, {640, 360}, {960, 60, 960, 540}},
        {1920, 1080, {0, 0}, {1280, 720}, {0, 0, 1920, 1080}},
        // Record (320, 0, 1920, 1080): x keeps the bar's offset.
        {2560, 1080, {100, 50}, {200, 100}, {470, 855, 300, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "window " << c.windowWidth << "x" << c.windowHeight << " pos " << c.pos[0] << ","
                     << c.pos[1] << " size " << c.size[0] << "," << c.size[1]);
        initialiseDrawer(c.windowWidth, c.windowHeight);
        drawer->setViewport(c.pos, c.size);
        EXPECT_EQ(glViewportNow(), c.viewport);
        expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(c.size[0], c.size[1]));

        drawer->resetViewport();
        expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(1280, 720));
    }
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
    EXPECT_NE(image->texture, 0u);
    EXPECT_FLOAT_EQ(image->width, 320.0f);
    EXPECT_FLOAT_EQ(image->height, 180.0f);
    EXPECT_FLOAT_EQ(image->texX, 0.0f);
    EXPECT_FLOAT_EQ(image->texY, 0.0f);
    EXPECT_FLOAT_EQ(image->texWidth, 1.0f);
    EXPECT_FLOAT_EQ(image->texHeight, 1.0f);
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

TEST_F(GLESDrawer, LoadsAndUsesAShaderWithItsUniforms) {
    initialiseForWindow(320, 180);
    const GLuint defaultProgram = currentProgram();

    LogCapture log;
    EXPECT_TRUE(drawer->loadShader(tintVertexSource(), kTintFragmentSource, L"Tint"));
    expectInOrder(log.messages, {L"GLESDrawer: Loading shader Tint", L"GLESDrawer: canSupport(Shaders): 1",
                                 L"Vertex shader infolog for Tint", L"Fragment shader infolog for Tint",
                                 L"Shader program infolog for Tint", L"GLESDrawer: Shader Tint loaded."});
    EXPECT_TRUE(log.containsPrefix(L"infologLength = "));
    EXPECT_FALSE(containsSubstring(log.messages, L"Could not"));
    // Loading does not select it.
    EXPECT_EQ(currentProgram(), defaultProgram);

    drawer->useShader(L"Tint");
    const GLuint tintProgram = currentProgram();
    EXPECT_NE(tintProgram, defaultProgram);
    EXPECT_NE(tintProgram, 0u);
    // The attributes are bound to the renderer's indices (the built-in shader uses all three).
    EXPECT_EQ(glGetAttribLocation(tintProgram, "avlVertexPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(defaultProgram, "avlVertexPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(defaultProgram, "avlBaseTexCoords"), 1);
    EXPECT_EQ(glGetAttribLocation(defaultProgram, "avlVertexColour"), 2);

    // The projection reaches a newly selected shader only with the next viewport change.
    expectMatrix(uniformMatrix("avlProjectionMatrix"), {});
    drawer->resetViewport();
    expectMatrix(uniformMatrix("avlProjectionMatrix"), orthoRows(320, 180));

    // A uniform takes values only once registered.
    drawer->setUniform(L"tint", 0.5f);
    EXPECT_FLOAT_EQ(uniformFloat("tint"), 0.0f);
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 0.5f);
    EXPECT_FLOAT_EQ(uniformFloat("tint"), 0.5f);
    // Names the program does not have are recorded as -1 and ignored, without an OpenGL error.
    drawer->registerUniform(L"noSuchUniform");
    drawer->setUniform(L"noSuchUniform", 1.0f);
    drawer->setUniform(L"neverRegistered", 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    drawer->beginFrame();
    drawFlatQuad(0.0f, 0.0f, 320.0f, 180.0f, 0.0f, 1.0f, 0.0f);
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    const std::array<int, 3> centre = pixelAt(rgb, kWindowWidth, kWindowHeight, 160, 120);
    EXPECT_NEAR(centre[0], 128, 1);
    EXPECT_EQ(centre[1], 0);
    drawer->endFrame();

    // Registrations stay with their shader across switches.
    drawer->useShader(L"");
    EXPECT_EQ(currentProgram(), defaultProgram);
    drawer->useShader(L"Tint");
    drawer->setUniform(L"tint", 0.25f);
    EXPECT_FLOAT_EQ(uniformFloat("tint"), 0.25f);
}

TEST_F(GLESDrawer, ShaderThatFailsToCompileIsStillRegistered) {
    struct Case {
        const wchar_t* name;
        std::wstring vertex;
        std::wstring fragment;
        const wchar_t* compileLine;
    };
    const Case cases[] = {
        {L"BrokenFragment", ::GLESDrawer::kDefaultVertexShaderSource,
         L"#version 120\nvoid main() { gl_FragColor = vec4(1.0) + ; }\n",
         L"GLESDrawer: loadShader(); Could not compile Fragment shader BrokenFragment"},
        {L"BrokenVertex", L"#version 120\nvoid main() { gl_Position = nothing; }\n",
         ::GLESDrawer::kDefaultFragmentShaderSource,
         L"GLESDrawer: loadShader(); Could not compile Vertex shader BrokenVertex"},
    };
    initialiseForWindow(320, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        LogCapture log;
        EXPECT_TRUE(drawer->loadShader(c.vertex, c.fragment, c.name));
        EXPECT_TRUE(log.contains(c.compileLine));
        EXPECT_TRUE(log.contains(L"GLESDrawer: loadShader(); Could not link shader " + std::wstring(c.name)));
        EXPECT_TRUE(log.contains(L"GLESDrawer: Shader " + std::wstring(c.name) + L" loaded."));
        // Some info log has a length above 0 and its text follows as a line of its own.
        bool sawLog = false;
        for (size_t i = 0; i + 1 < log.messages.size(); ++i) {
            if (log.messages[i].rfind(L"infologLength = ", 0) == 0 &&
                log.messages[i] != L"infologLength = 0" && !log.messages[i + 1].empty() &&
                log.messages[i + 1].rfind(L"infologLength", 0) != 0) {
                sawLog = true;
            }
        }
        EXPECT_TRUE(sawLog);

        // Registered: it can be released.
        LogCapture releaseLog;
        drawer->releaseShader(c.name);
        EXPECT_TRUE(releaseLog.contains(L"GLESDrawer: Shader " + std::wstring(c.name) + L" released."));
    }
}

TEST_F(GLESDrawer, ExistingShaderNameKeepsTheFirstProgram) {
    initialiseForWindow(320, 180);
    ASSERT_TRUE(drawer->loadShader(tintVertexSource(), kTintFragmentSource, L"Tint"));
    drawer->useShader(L"Tint");
    const GLuint first = currentProgram();
    EXPECT_TRUE(drawer->loadShader(::GLESDrawer::kDefaultVertexShaderSource,
                                   ::GLESDrawer::kDefaultFragmentShaderSource, L"Tint"));
    drawer->useShader(L"");
    drawer->useShader(L"Tint");
    EXPECT_EQ(currentProgram(), first);
    EXPECT_NE(glGetUniformLocation(first, "tint"), -1);
}

TEST_F(GLESDrawer, ShaderSelectedBeforeItIsLoaded) {
    initialiseForWindow(320, 180);
    // A name never loaded: an empty entry, no program in use.
    drawer->useShader(L"Later");
    EXPECT_EQ(currentProgram(), 0u);
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 1.0f);
    drawer->beginFrame();
    drawer->resetViewport();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Loading it afterwards fills that entry and puts the program in use.
    EXPECT_TRUE(drawer->loadShader(tintVertexSource(), kTintFragmentSource, L"Later"));
    EXPECT_NE(currentProgram(), 0u);
    EXPECT_NE(glGetUniformLocation(currentProgram(), "tint"), -1);
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 0.75f);
    EXPECT_FLOAT_EQ(uniformFloat("tint"), 0.75f);
}

TEST_F(GLESDrawer, ReleaseShader) {
    initialiseForWindow(320, 180);
    ASSERT_TRUE(drawer->loadShader(tintVertexSource(), kTintFragmentSource, L"Tint"));
    drawer->useShader(L"Tint");
    const GLuint program = currentProgram();

    LogCapture log;
    drawer->releaseShader(L"Tint");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{L"GLESDrawer: Releasing shader Tint",
                                                       L"GLESDrawer: Shader Tint released."}));
    // Deleted once no longer in use.
    drawer->useShader(L"");
    EXPECT_FALSE(glIsProgram(program));

    log.messages.clear();
    drawer->releaseShader(L"Tint");
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{L"GLESDrawer: Releasing shader Tint",
                                         L"GLESDrawer: Could not find shader Tint to release."}));
}

TEST_F(GLESDrawer, CanSupportAnswersAndLogs) {
    initialiseForWindow(320, 180);
    struct Case {
        int capability;
        bool answer;
        const wchar_t* line;  // null: nothing logged
    };
    const Case cases[] = {
        {::Drawer::Shaders, true, L"GLESDrawer: canSupport(Shaders): 1"},
        {::Drawer::FrameBuffer, true, L"GLESDrawer: canSupport(FrameBuffer): 1"},
        {::Drawer::VertexArrayObjects, true, L"GLESDrawer: canSupport(VertexArrayObjects): 1"},
        {3, false, nullptr},
        {7, false, nullptr},
        {-1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capability);
        LogCapture log;
        EXPECT_EQ(drawer->canSupport(c.capability), c.answer);
        if (c.line != nullptr) {
            EXPECT_EQ(log.messages, std::vector<std::wstring>{c.line});
        } else {
            EXPECT_TRUE(log.messages.empty());
        }
    }
}

TEST_F(GLESDrawer, BadSizesFallBackWithALogLine) {
    LogCapture log;
    initialiseDrawer(0, -5, 0, 720, 0);
    EXPECT_TRUE(log.containsPrefix(L"GLESDrawer: Invalid window dimensions 0x-5"));
    EXPECT_TRUE(log.containsPrefix(L"GLESDrawer: Invalid drawing area dimensions 0x720"));
    EXPECT_FLOAT_EQ(drawer->getWindowSize()[0], 1.0f);
    EXPECT_FLOAT_EQ(drawer->getWindowSize()[1], 1.0f);
    EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[1], 720.0f);
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    EXPECT_EQ(rgb.size(), 3u);
}

// Through the interface, as game code sees the renderer.
TEST_F(Drawer, FrameBufferNameAndImageLookups) {
    initialiseForWindow(320, 180);
    ::Drawer& interface = *drawer;
    EXPECT_EQ(interface.getFrameBufferImageName(), L"-frame-buffer-image-");
    EXPECT_EQ(interface.getImage(L"NotLoaded"), nullptr);
    // The lookup creates no entry.
    EXPECT_EQ(interface.getImage(L"NotLoaded"), nullptr);
    EXPECT_NE(interface.getImage(L"-frame-buffer-image-"), nullptr);
    interface.reservedHook(0xdeadbeef);
}

}  // namespace gldrawing
