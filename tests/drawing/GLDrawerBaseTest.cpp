// The contract both OpenGL renderers promise, run once against each: initialise and the scaling
// modes, viewports and readPixels; images and atlases (empty entries, loads, refusals,
// duplicates, releases); shaders and uniforms; fonts and late glyphs; blend modes; and what the
// primitives draw (images, sub-images, tiles, rectangles, lines, transforms). What only one
// renderer does is pinned in its own suite. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "DrawInputs.h"
#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "StandInGame.h"
#include "TestShaders.h"
#include "TestSupport.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"
#include "engine/drawing/MatrixStack.h"
#include "engine/drawing/TextLayout.h"
#include "engine/drawing/TextureAtlas.h"

namespace drawercontract {

using drawinputs::entry;
using drawinputs::horizontalLine;
using drawinputs::Line;
using drawinputs::TestAtlas;
using pixelbuffers::countLiveObjects;
using pixelbuffers::LiveObjects;
using pixelbuffers::makePixels;
using pixelbuffers::makeSolid;
using pixelbuffers::Rgba;
using testsupport::LogCapture;
using Pixel = std::array<int, 3>;
using Matrix = std::array<float, 16>;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

const Pixel kBlack = {0, 0, 0};
const Pixel kRed = {255, 0, 0};
const Pixel kGreen = {0, 255, 0};
const Pixel kBlue = {0, 0, 255};
const Pixel kWhite = {255, 255, 255};
const Pixel kGrey = {128, 128, 128};
const float kWhiteColour[3] = {1.0f, 1.0f, 1.0f};
const float kRedColour[3] = {1.0f, 0.0f, 0.0f};
const float kGreenColour[3] = {0.0f, 1.0f, 0.0f};
const float kBlueColour[3] = {0.0f, 0.0f, 1.0f};
const float kGreyColour[3] = {0.5f, 0.5f, 0.5f};
const float kUnitScale[2] = {1.0f, 1.0f};
const float kOrigin[2] = {0.0f, 0.0f};

// Shaders a renderer can load: a vertex source, a fragment source that paints (tint, 0, 0) and
// one that draws as the renderer's own drawing does.
struct ShaderSources {
    std::wstring vertex;
    std::wstring tintFragment;
    std::wstring plainFragment;
};

// The program in use: GL_CURRENT_PROGRAM, or the same state through GL_ARB_shader_objects
// where OpenGL is older than 2.0 (the fixed-function renderer's suite runs there too).
GLuint currentProgram() {
    if (GLEW_VERSION_2_0) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return static_cast<GLuint>(program);
    }
    return glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
}

GLint uniformLocation(GLuint program, const char* name) {
    return GLEW_VERSION_2_0 ? glGetUniformLocation(program, name) : glGetUniformLocationARB(program, name);
}

// A float uniform of the program in use; -12345 when it has no such uniform.
float uniformFloat(const char* name) {
    float value = -12345.0f;
    const GLuint program = currentProgram();
    const GLint location = uniformLocation(program, name);
    if (location != -1) {
        if (GLEW_VERSION_2_0) {
            glGetUniformfv(program, location, &value);
        } else {
            glGetUniformfvARB(program, location, &value);
        }
    }
    return value;
}

// Whether a program still exists (one that was deleted while in use lives on until unused).
bool programExists(GLuint program) {
    if (GLEW_VERSION_2_0) {
        return glIsProgram(program) == GL_TRUE;
    }
    GLint type = 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGetObjectParameterivARB(program, GL_OBJECT_TYPE_ARB, &type);
    return glGetError() == GL_NO_ERROR;
}

std::array<GLint, 4> viewportNow() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

void expectNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    for (size_t channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(actual[channel], expected[channel], tolerance)
            << "channel " << channel << " of " << actual[0] << "," << actual[1] << "," << actual[2];
    }
}

void expectMatrix(const Matrix& actual, const Matrix& expected) {
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "element " << i;
    }
}

// Fails the test unless each of `wanted` is a message, in this order.
void expectInOrder(const std::vector<std::wstring>& messages, const std::vector<std::wstring>& wanted,
                   bool prefixesOnly = false) {
    size_t next = 0;
    for (const std::wstring& line : wanted) {
        while (next < messages.size() &&
               (prefixesOnly ? messages[next].rfind(line, 0) != 0 : messages[next] != line)) {
            ++next;
        }
        ASSERT_LT(next, messages.size())
            << "missing or out of order: " << std::string(line.begin(), line.end());
        ++next;
    }
}

// One renderer under test, the texts its log lines start with and what it draws with.
struct Renderer {
    const char* name;
    std::wstring prefix;
    // What comes before the image or atlas name in a line that refuses a load.
    std::wstring singleImageRefusal;
    std::wstring atlasRefusal;
    // The whole line for an atlas without entries.
    std::wstring atlasWithoutImages;
    std::unique_ptr<::Drawer> (*make)();
    ShaderSources (*shaders)();
    // The projection the renderer draws with now, and what it is for a drawing area of
    // width x height with y down.
    Matrix (*projection)();
    Matrix (*ortho)(float width, float height);
    // The renderer's static helpers for texture sizes: the power of two an image side is
    // enlarged to, and the enlarged copy of an image (taking over `rgba`).
    int (*powerOfTwo)(int n);
    unsigned char* (*makePowerOfTwo)(unsigned char* rgba, int width, int height, int& textureWidth,
                                     int& textureHeight);
};

void PrintTo(const Renderer& renderer, std::ostream* out) {
    *out << renderer.name;
}

const Renderer kShaderRenderer = {
    "GLESDrawer", L"GLESDrawer", L"GLESDrawer: Could not load image ",
    L"GLESDrawer: Could not load image << ", L"GLESDrawer: Could not load texture atlas: it has no images.",
    [] { return std::unique_ptr<::Drawer>(std::make_unique<::GLESDrawer>()); },
    // The built-in sources are read when a test runs: they are statics of another file.
    [] {
        return ShaderSources{::GLESDrawer::kDefaultVertexShaderSource,
                             testshaders::kShaderRendererTintFragment,
                             ::GLESDrawer::kDefaultFragmentShaderSource};
    },
    // A uniform of the program in use, stored as MatrixStack stores it.
    [] {
        Matrix values{};
        const GLuint program = currentProgram();
        const GLint location = glGetUniformLocation(program, "avlProjectionMatrix");
        if (location != -1) {
            glGetUniformfv(program, location, values.data());
        }
        return values;
    },
    [](float width, float height) {
        MatrixStack m;
        m.setOrtho(0.0f, width, height, 0.0f);
        return m.current;
    },
    ::GLESDrawer::powerOfTwo, ::GLESDrawer::makePowerOfTwo};
const Renderer kFixedFunctionRenderer = {
    "GLImmediateDrawer", L"GLImmediateDrawer",
    L"GLImmediateDrawer: loadSingleImage() could not load image << ",
    L"GLImmediateDrawer: loadTextureAtlas() could not load image << ",
    L"GLImmediateDrawer: loadTextureAtlas() could not load an atlas without images.",
    [] { return std::unique_ptr<::Drawer>(std::make_unique<::GLImmediateDrawer>()); },
    [] {
        return ShaderSources{testshaders::kFixedFunctionVertex, testshaders::kFixedFunctionTintFragment,
                             testshaders::kFixedFunctionGreenTexelFragment};
    },
    [] {
        Matrix values{};
        glGetFloatv(GL_PROJECTION_MATRIX, values.data());
        return values;
    },
    // gluOrtho2D's matrix, in OpenGL's column order.
    [](float width, float height) {
        return Matrix{2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    },
    ::GLImmediateDrawer::powerOfTwoAtLeast,
    [](unsigned char* rgba, int width, int height, int& textureWidth, int& textureHeight) {
        ::GLImmediateDrawer::makePowerOfTwo(rgba, width, height, textureWidth, textureHeight);
        return rgba;
    }};

// A renderer of the kind the parameter names, initialised for a 320 x 240 window whose
// drawing area is the same size, one unit per pixel.
class ContractFixture : public testing::TestWithParam<Renderer> {
protected:
    void SetUp() override {
        // A case named "...WithoutOpenGL" gets no window and no context: in its own process
        // (as CTest runs each case) nothing has started OpenGL.
        if (std::string_view(testing::UnitTest::GetInstance()->current_test_info()->name())
                .find("WithoutOpenGL/") != std::string_view::npos) {
            return;
        }
        window = std::make_unique<GLTestWindow>(kWidth, kHeight);
        ASSERT_TRUE(window->isOpen()) << window->getError();
        ASSERT_EQ(window->getDrawableWidth(), kWidth);
        ASSERT_EQ(window->getDrawableHeight(), kHeight);
        settings.drawingAreaWidth = kWidth;
        settings.drawingAreaHeight = kHeight;
        settings.scalingMode = 0;
        drawer = GetParam().make();
        drawer->initialise(kWidth, kHeight, settings);
    }

    void TearDown() override {
        drawer.reset();
        window.reset();
    }

    // A fresh renderer for the given window size (which need not be the real one when no pixels
    // are read) and drawing area.
    void initialiseDrawer(int windowWidth, int windowHeight, int areaWidth = 1280, int areaHeight = 720,
                          int scalingMode = 0) {
        settings.drawingAreaWidth = areaWidth;
        settings.drawingAreaHeight = areaHeight;
        settings.scalingMode = scalingMode;
        drawer = GetParam().make();
        drawer->initialise(windowWidth, windowHeight, settings);
    }

    // The renderer's log text: its prefix, ": " and `text`.
    [[nodiscard]] static std::wstring logLine(const std::wstring& text) {
        return GetParam().prefix + L": " + text;
    }

    void read() { drawer->readPixels(frame.rgb); }
    // The pixel at (x, y) from the window's top-left corner, in the frame read last.
    [[nodiscard]] Pixel at(int x, int y) const { return frame.at(x, y); }
    [[nodiscard]] bool frameIs(const Pixel& value) const { return frame.is(value); }
    void fillBackground(const float* colour) {
        const float size[2] = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        drawer->fillRect(kOrigin, size, colour, 1.0f);
    }
    // The frame after `draw`, drawn between beginFrame and endFrame.
    template <typename Draw>
    std::vector<unsigned char> frameOf(Draw draw) {
        drawer->beginFrame();
        draw();
        read();
        drawer->endFrame();
        return frame.rgb;
    }
    void loadSolid(const std::wstring& name, int width, int height, Rgba value) {
        drawer->loadSingleImage(makeSolid(width, height, value), width, height, name);
    }
    // DejaVu Sans at 20 pixels as "Sans".
    void loadSans() {
        ASSERT_FALSE(FontAtlas::findFontFile(L"DejaVuSans").empty()) << "needs fonts-dejavu-core";
        drawer->loadFont(L"DejaVuSans", 20.0f, L"Sans");
        ASSERT_NE(drawer->getImage(L"SansA"), nullptr);
    }

    std::unique_ptr<GLTestWindow> window;
    testsupport::StandInSettings settings;
    std::unique_ptr<::Drawer> drawer;
    pixelbuffers::Frame frame{kWidth, kHeight, {}};
};

// The suite carries the name of the class both renderers share.
using GLDrawerBase = ContractFixture;

TEST_P(GLDrawerBase, ImagesNeverLoadedDrawNothingAndLeaveAnEmptyEntry) {
    const float pos[2] = {10.0f, 10.0f};
    const float size[2] = {100.0f, 100.0f};
    const float half[2] = {0.5f, 0.5f};
    struct Case {
        const char* primitive;
        std::function<void(const std::wstring&)> draw;
    };
    const Case cases[] = {
        {"drawImage",
         [&](const std::wstring& name) { drawer->drawImage(name, pos, size, kWhiteColour, 1.0f); }},
        {"drawRotatedImage",
         [&](const std::wstring& name) {
             drawer->drawRotatedImage(name, pos, 1.0f, half, size, kWhiteColour, 1.0f);
         }},
        {"drawSubImage",
         [&](const std::wstring& name) {
             drawer->drawSubImage(name, pos, kOrigin, kUnitScale, size, kWhiteColour, 1.0f);
         }},
        {"drawTiledImage",
         [&](const std::wstring& name) {
             drawer->drawTiledImage(name, pos, size, kOrigin, kUnitScale, kWhiteColour, 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primitive);
        const std::wstring name =
            L"Unknown" + std::wstring(c.primitive, c.primitive + std::strlen(c.primitive));
        // Twice: the first draw makes the empty entry, the second draws with it.
        frameOf([&] {
            fillBackground(kGreyColour);
            c.draw(name);
            c.draw(name);
        });
        EXPECT_TRUE(frameIs(kGrey));
        const DrawerImage* empty = drawer->getImage(name);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->texture, 0u);
        EXPECT_FLOAT_EQ(empty->width, 0.0f);
        EXPECT_FLOAT_EQ(empty->height, 0.0f);
        EXPECT_FLOAT_EQ(empty->texWidth, 0.0f);

        // Loaded afterwards, the empty entry gives way and the image draws.
        loadSolid(name, 8, 8, Rgba{255, 0, 0, 255});
        ASSERT_NE(drawer->getImage(name), nullptr);
        EXPECT_NE(drawer->getImage(name)->texture, 0u);
        EXPECT_FLOAT_EQ(drawer->getImage(name)->width, 8.0f);
        frameOf([&] { c.draw(name); });
        EXPECT_EQ(at(60, 60), kRed);

        // Released, it draws nothing again.
        drawer->releaseImage(name);
        frameOf([&] {
            fillBackground(kGreyColour);
            c.draw(name);
        });
        EXPECT_TRUE(frameIs(kGrey));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLDrawerBase, AtlasEntriesAndGlyphsTakeThePlaceOfEmptyEntries) {
    const float pos[2] = {10.0f, 10.0f};
    const float scale[2] = {4.0f, 4.0f};
    drawer->beginFrame();
    drawer->drawImage(L"Part", pos, scale, kWhiteColour, 1.0f);
    drawer->drawImage(L"Sans\u00e9", pos, scale, kWhiteColour, 1.0f);
    drawer->endFrame();

    TestAtlas atlas({entry(L"Part", 0, 0, 0.5f, 1)});
    drawer->loadTextureAtlas(makeSolid(16, 16, Rgba{255, 0, 0, 255}), 16, 16, &atlas);
    ASSERT_NE(drawer->getImage(L"Part"), nullptr);
    EXPECT_NE(drawer->getImage(L"Part")->texture, 0u);
    EXPECT_FLOAT_EQ(drawer->getImage(L"Part")->width, 8.0f);

    // A glyph loaded late fills the empty entry of its name too.
    ASSERT_NO_FATAL_FAILURE(loadSans());
    frameOf([&] { drawer->drawTextDirect(L"\u00e9", L"Sans", pos, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f); });
    const DrawerImage* glyph = drawer->getImage(L"Sans\u00e9");
    ASSERT_NE(glyph, nullptr);
    EXPECT_NE(glyph->texture, 0u);
    EXPECT_GT(glyph->width, 0.0f);
    EXPECT_FALSE(frameIs(kBlack));
}

TEST_P(GLDrawerBase, LinesNamedAfterAnythingButALoadedImageUseTheDefaultLine) {
    const float from[2] = {20.0f, 20.0f};
    const float to[2] = {200.0f, 150.0f};
    const Line connected = horizontalLine(24, 20.0f, 200.0f, 12.0f);
    const float markerPos[2] = {300.0f, 220.0f};
    loadSolid(L"Marker", 8, 8, Rgba{0, 0, 255, 255});
    const auto lines = [&](const std::wstring& name) {
        return frameOf([&] {
            // Another texture is bound when the lines are drawn.
            drawer->drawImage(L"Marker", markerPos, kUnitScale, kWhiteColour, 1.0f);
            drawer->drawLine(name, from, to, kWhiteColour, 1.0f);
            drawer->drawConnectedLine(name, connected.points, connected.halfWidths, connected.colours,
                                      connected.alphas);
        });
    };
    const std::vector<unsigned char> reference = lines(L"-default-line-");
    ASSERT_FALSE(frameIs(kBlack));

    // A name never seen, and a name whose entry is empty because it was drawn before its load.
    EXPECT_TRUE(lines(L"NeverSeen") == reference);
    frameOf([&] { drawer->drawImage(L"Pending", from, kUnitScale, kWhiteColour, 1.0f); });
    ASSERT_NE(drawer->getImage(L"Pending"), nullptr);
    EXPECT_TRUE(lines(L"Pending") == reference);
    EXPECT_EQ(drawer->getImage(L"NeverSeen"), nullptr);

    // A loaded image replaces the default: a solid image has no soft edges.
    loadSolid(L"Pending", 8, 8, Rgba{255, 255, 255, 255});
    EXPECT_FALSE(lines(L"Pending") == reference);
}

TEST_P(GLDrawerBase, DrawConnectedLineRefusesTooFewPointsAndCutsShortLinesAlike) {
    frameOf([&] {
        for (int count : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << count << " points");
            const Line line = horizontalLine(count, 10.0f, 100.0f, 10.0f);
            LogCapture log;
            drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours,
                                      line.alphas);
            // Two points are a line of no length; fewer cannot be drawn at all.
            const std::vector<std::wstring> expected =
                count < 2 ? std::vector<std::wstring>{logLine(
                                L"drawConnectedLine() needs at least two points; got " +
                                std::to_wstring(count) + L".")}
                          : std::vector<std::wstring>{};
            EXPECT_EQ(log.messages, expected);
        }
    });
    EXPECT_TRUE(frameIs(kBlack));

    // Values for fewer points than given: the line is drawn as far as they reach, and the
    // shortfall is reported in the same words by both renderers.
    Line line = horizontalLine(24, 10.0f, 100.0f, 10.0f);
    line.halfWidths.resize(3);
    LogCapture log;
    frameOf([&] {
        drawer->drawConnectedLine(L"-default-line-", line.points, line.halfWidths, line.colours, line.alphas);
    });
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].rfind(
                  logLine(L"drawConnectedLine() got 24 points but only 3 half-widths, colours and "
                          L"alphas; drawing "),
                  0),
              0u)
        << std::string(log.messages[0].begin(), log.messages[0].end());
    EXPECT_EQ(at(200, 100), kBlack);
}

TEST_P(GLDrawerBase, LoadsWithoutPixelsOrWithUnusableSizesAreRefused) {
    const LiveObjects before = countLiveObjects();
    LogCapture log;
    drawer->loadSingleImage(nullptr, 16, 16, L"Nothing");
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{logLine(L"Loading single image: Nothing"),
                                         GetParam().singleImageRefusal + L"Nothing No data passed in!"}));
    log.messages.clear();
    TestAtlas atlas({entry(L"NothingEither", 0, 0, 1, 1, L"Empty")});
    drawer->loadTextureAtlas(nullptr, 16, 16, &atlas);
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{logLine(L"Loading texture atlas: Empty"),
                                         logLine(L"Atlas num images: 1"), logLine(L"Atlas dimensions: 16x16"),
                                         GetParam().atlasRefusal + L"Empty No data passed in!"}));
    EXPECT_EQ(drawer->getImage(L"Nothing"), nullptr);
    EXPECT_EQ(drawer->getImage(L"NothingEither"), nullptr);

    // Sizes the loads cannot work with; the buffer is still released (the address sanitizer
    // build checks that).
    const std::array<std::array<int, 2>, 4> sizes = {{{0, 4}, {4, 0}, {-1, 4}, {0, 0}}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        log.messages.clear();
        drawer->loadSingleImage(new unsigned char[16](), width, height, L"Bad");
        EXPECT_TRUE(log.containsPrefix(GetParam().singleImageRefusal + L"Bad Invalid dimensions"));
        EXPECT_EQ(drawer->getImage(L"Bad"), nullptr);
        TestAtlas bad({entry(L"BadEntry", 0, 0, 1, 1, L"BadAtlas")});
        drawer->loadTextureAtlas(new unsigned char[16](), width, height, &bad);
        EXPECT_TRUE(log.containsPrefix(GetParam().atlasRefusal + L"BadAtlas Invalid dimensions"));
        EXPECT_EQ(drawer->getImage(L"BadEntry"), nullptr);
    }

    // An atlas without entries names nothing to register.
    log.messages.clear();
    TestAtlas empty({});
    drawer->loadTextureAtlas(makeSolid(4, 4, Rgba{}), 4, 4, &empty);
    drawer->loadTextureAtlas(makeSolid(4, 4, Rgba{}), 4, 4, nullptr);
    EXPECT_EQ(log.messages, std::vector<std::wstring>(2, GetParam().atlasWithoutImages));
    EXPECT_EQ(countLiveObjects(), before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Larger than a texture side can be worked out for: refused before a byte is read.
TEST_P(GLDrawerBase, OversizedImagesAreRefused) {
    constexpr int kTooLarge = ::GLESDrawer::kMaxImageDimension + 1;
    const std::array<std::array<int, 2>, 2> sizes = {{{kTooLarge, 1}, {1, kTooLarge}}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        LogCapture log;
        drawer->loadSingleImage(new unsigned char[16](), width, height, L"Huge");
        EXPECT_TRUE(log.containsPrefix(GetParam().singleImageRefusal + L"Huge Invalid dimensions"));
        EXPECT_EQ(drawer->getImage(L"Huge"), nullptr);
        TestAtlas huge({entry(L"HugeEntry", 0, 0, 1, 1, L"HugeAtlas")});
        drawer->loadTextureAtlas(new unsigned char[16](), width, height, &huge);
        EXPECT_TRUE(log.containsPrefix(GetParam().atlasRefusal + L"HugeAtlas Invalid dimensions"));
        EXPECT_EQ(drawer->getImage(L"HugeEntry"), nullptr);
    }
}

TEST_P(GLDrawerBase, LoadingANameTwiceKeepsTheFirstRecord) {
    loadSolid(L"Player", 32, 32, Rgba{255, 0, 0, 255});
    const DrawerImage first = *drawer->getImage(L"Player");
    const LiveObjects before = countLiveObjects();

    // The second load logs its lines, and its new texture is released at once.
    LogCapture log;
    loadSolid(L"Player", 100, 50, Rgba{0, 255, 0, 255});
    EXPECT_TRUE(log.contains(logLine(L"Loading single image: Player")));
    EXPECT_TRUE(log.contains(logLine(L"Single image Player loaded.")));
    const DrawerImage* kept = drawer->getImage(L"Player");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->texture, first.texture);
    EXPECT_EQ(kept->vertexArray, first.vertexArray);
    EXPECT_FLOAT_EQ(kept->width, 32.0f);
    EXPECT_EQ(countLiveObjects(), before);
    EXPECT_EQ(pixelbuffers::textureBytes(first.texture)[0], 255);

    // An atlas whose names are all taken keeps nothing either; a repeated name within one
    // atlas keeps its first entry.
    TestAtlas taken({entry(L"Player", 0, 0, 1, 1), entry(L"-default-line-", 0, 0, 1, 1)});
    drawer->loadTextureAtlas(makeSolid(16, 16, Rgba{}), 16, 16, &taken);
    EXPECT_EQ(drawer->getImage(L"Player")->texture, first.texture);
    EXPECT_EQ(countLiveObjects(), before);
    TestAtlas partly(
        {entry(L"Player", 0, 0, 0.5f, 1), entry(L"Fresh", 0.5f, 0, 0.5f, 1), entry(L"Fresh", 0, 0, 1, 1)});
    drawer->loadTextureAtlas(makeSolid(16, 16, Rgba{}), 16, 16, &partly);
    EXPECT_EQ(drawer->getImage(L"Player")->texture, first.texture);
    const DrawerImage* fresh = drawer->getImage(L"Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->texture, first.texture);
    EXPECT_FLOAT_EQ(fresh->texX, 0.5f);
    EXPECT_EQ(countLiveObjects().textures, before.textures + 1);
}

TEST_P(GLDrawerBase, ReleasingAnImageTakesEveryImageOnItsTexture) {
    const LiveObjects empty = countLiveObjects();
    loadSolid(L"Single", 8, 8, Rgba{});
    const LiveObjects withoutAtlas = countLiveObjects();
    TestAtlas atlas({entry(L"A", 0, 0, 0.5f, 1), entry(L"B", 0.5f, 0, 0.5f, 1), entry(L"C", 0, 0, 1, 1)});
    drawer->loadTextureAtlas(makeSolid(16, 16, Rgba{}), 16, 16, &atlas);
    ASSERT_NE(drawer->getImage(L"C"), nullptr);
    const unsigned int texture = drawer->getImage(L"C")->texture;

    LogCapture log;
    drawer->releaseImage(L"B");
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{logLine(L"Releasing image B"), logLine(L"Image B released.")}));
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
        EXPECT_EQ(drawer->getImage(name), nullptr) << std::string(name, name + 1);
    }
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(countLiveObjects(), withoutAtlas);
    EXPECT_NE(drawer->getImage(L"Single"), nullptr);
    EXPECT_NE(drawer->getImage(L"-default-line-"), nullptr);

    log.messages.clear();
    drawer->releaseImage(L"A");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing image A"),
                                                       logLine(L"Could not find image A to release.")}));

    // A single image goes alone, with its own objects.
    drawer->releaseImage(L"Single");
    EXPECT_EQ(drawer->getImage(L"Single"), nullptr);
    EXPECT_EQ(countLiveObjects(), empty);

    // A released name can be loaded again.
    drawer->loadTextureAtlas(makeSolid(16, 16, Rgba{}), 16, 16, &atlas);
    EXPECT_NE(drawer->getImage(L"B"), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Empty entries have no texture to share: each goes alone.
TEST_P(GLDrawerBase, ReleasingAnEmptyEntryRemovesThatEntryOnly) {
    frameOf([&] {
        for (const wchar_t* name : {L"EmptyA", L"EmptyB", L"EmptyC"}) {
            drawer->drawImage(name, kOrigin, kUnitScale, kWhiteColour, 1.0f);
        }
    });
    loadSolid(L"Loaded", 8, 8, Rgba{255, 0, 0, 255});
    LogCapture log;
    drawer->releaseImage(L"EmptyB");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing image EmptyB"),
                                                       logLine(L"Image EmptyB released.")}));
    EXPECT_EQ(drawer->getImage(L"EmptyB"), nullptr);
    EXPECT_NE(drawer->getImage(L"EmptyA"), nullptr);
    EXPECT_NE(drawer->getImage(L"EmptyC"), nullptr);
    ASSERT_NE(drawer->getImage(L"Loaded"), nullptr);
    EXPECT_TRUE(glIsTexture(drawer->getImage(L"Loaded")->texture));
    EXPECT_NE(drawer->getImage(L"-default-line-"), nullptr);
}

TEST_P(GLDrawerBase, FontsLoadAsGlyphImagesAndReleaseWithThem) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(loadSans());
    EXPECT_EQ(log.messages.front(), logLine(L"Loading font face DejaVuSans to Sans"));
    EXPECT_EQ(log.messages.back(), logLine(L"Font Sans loaded."));
    const DrawerImage a = *drawer->getImage(L"SansA");
    ASSERT_NE(drawer->getImage(L"Sans~"), nullptr);
    EXPECT_EQ(drawer->getImage(L"Sans~")->texture, a.texture);
    EXPECT_GT(a.width, 5.0f);

    // A name loaded already stays as it is.
    log.messages.clear();
    drawer->loadFont(L"DejaVuSans", 40.0f, L"Sans");
    EXPECT_TRUE(log.contains(logLine(L"Font Sans is loaded already; it stays as it is.")));
    EXPECT_EQ(drawer->getImage(L"SansA")->texture, a.texture);
    EXPECT_FLOAT_EQ(drawer->getImage(L"SansA")->width, a.width);

    // A second font has its own texture.
    drawer->loadFont(L"DejaVuSans", 20.0f, L"Mono");
    ASSERT_NE(drawer->getImage(L"MonoA"), nullptr);
    EXPECT_NE(drawer->getImage(L"MonoA")->texture, a.texture);

    // A character outside the atlas is loaded when text asks for it, onto the font's texture.
    log.messages.clear();
    const float pos[2] = {20.0f, 100.0f};
    frameOf([&] { drawer->drawTextDirect(L"\u00e9", L"Sans", pos, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f); });
    EXPECT_TRUE(log.contains(logLine(L"Loading missing glyph \u00e9 to font Sans")));
    EXPECT_TRUE(log.contains(logLine(L"Glyph inserted into existing atlas.")));
    const DrawerImage* late = drawer->getImage(L"Sans\u00e9");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->texture, a.texture);
    EXPECT_FALSE(frameIs(kBlack));

    log.messages.clear();
    drawer->releaseFont(L"Sans");
    EXPECT_EQ(log.messages.front(), logLine(L"Releasing font Sans"));
    EXPECT_EQ(log.messages.back(), logLine(L"Font Sans released."));
    EXPECT_EQ(drawer->getImage(L"SansA"), nullptr);
    EXPECT_EQ(drawer->getImage(L"Sans\u00e9"), nullptr);
    EXPECT_FALSE(glIsTexture(a.texture));
    EXPECT_NE(drawer->getImage(L"MonoA"), nullptr);
    TextLayout layout;
    frameOf([&] {
        drawer->drawTextDirect(L"Gone", L"Sans", pos, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f);
        drawer->drawText(L"Gone", L"Sans", layout, pos, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f);
    });
    EXPECT_TRUE(frameIs(kBlack));
    EXPECT_TRUE(layout.empty());

    log.messages.clear();
    drawer->releaseFont(L"Sans");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing font Sans"),
                                                       logLine(L"Could not find font Sans to release.")}));

    // Loaded again under the same name, it draws as before.
    drawer->loadFont(L"DejaVuSans", 20.0f, L"Sans");
    frameOf([&] { drawer->drawTextDirect(L"Back", L"Sans", pos, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f); });
    EXPECT_FALSE(frameIs(kBlack));
}

TEST_P(GLDrawerBase, AMissingFontIsLoggedAndDrawsNothing) {
    LogCapture log;
    drawer->loadFont(L"NoSuchFontAnywhere", 20.0f, L"Nope");
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{logLine(L"Loading font face NoSuchFontAnywhere to Nope"),
                                         logLine(L"Font file  doesn't exist.")}));
    EXPECT_EQ(drawer->getImage(L"NopeA"), nullptr);
    TextLayout layout;
    frameOf([&] {
        drawer->drawTextDirect(L"Nothing", L"Nope", kOrigin, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f);
        drawer->drawText(L"Nothing", L"Nope", layout, kOrigin, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f);
    });
    EXPECT_TRUE(frameIs(kBlack));
    EXPECT_TRUE(layout.empty());
}

// A late glyph's upload sets clamping on the font texture; a tiled draw sets repeat again.
TEST_P(GLDrawerBase, TilingAfterALateGlyphRepeatsAgain) {
    ASSERT_NO_FATAL_FAILURE(loadSans());
    const float size[2] = {64.0f, 64.0f};
    const float texSize[2] = {3.0f, 3.0f};
    const auto tiled = [&] {
        drawer->drawTiledImage(L"SansA", kOrigin, size, kOrigin, texSize, kWhiteColour, 1.0f);
    };
    frameOf(tiled);
    frameOf(
        [&] { drawer->drawTextDirect(L"\u00e9", L"Sans", kOrigin, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f); });
    frameOf(tiled);
    EXPECT_EQ(pixelbuffers::textureParameter(drawer->getImage(L"SansA")->texture, GL_TEXTURE_WRAP_S),
              GL_REPEAT);
}

TEST_P(GLDrawerBase, BlendModes) {
    class CountingBlend : public CustomBlendMode {
    public:
        CountingBlend(GLenum sourceFactor, GLenum destinationFactor, GLenum equation)
            : sourceFactor(sourceFactor), destinationFactor(destinationFactor), equation(equation) {}
        void apply() override {
            ++calls;
            glBlendFunc(sourceFactor, destinationFactor);
            glBlendEquation(equation);
        }
        int calls = 0;

    private:
        GLenum sourceFactor;
        GLenum destinationFactor;
        GLenum equation;
    };
    const auto blendState = [] {
        std::array<GLint, 3> state{};
        glGetIntegerv(GL_BLEND_SRC_RGB, &state[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &state[1]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &state[2]);
        return state;
    };
    CountingBlend reverse(GL_ONE, GL_ZERO, GL_FUNC_REVERSE_SUBTRACT);
    drawer->addCustomBlendMode(7, &reverse);
    struct Case {
        int mode;
        std::array<GLint, 3> state;
        bool logged;
    };
    const Case cases[] = {
        {7, {GL_ONE, GL_ZERO, GL_FUNC_REVERSE_SUBTRACT}, false},
        {0, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD}, false},
        {7, {GL_ONE, GL_ZERO, GL_FUNC_REVERSE_SUBTRACT}, false},
        {1, {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD}, false},
        // Unknown: reported, and the state stays.
        {5, {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LogCapture log;
        drawer->setBlendMode(c.mode);
        EXPECT_EQ(blendState(), c.state);
        EXPECT_EQ(log.messages,
                  c.logged ? std::vector<std::wstring>{logLine(L"Could not find custom blend mode: 5")}
                           : std::vector<std::wstring>{});
    }
    EXPECT_EQ(reverse.calls, 2);

    // A new registration under the same number replaces the old one; null removes it.
    CountingBlend premultiplied(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
    drawer->addCustomBlendMode(7, &premultiplied);
    drawer->setBlendMode(7);
    EXPECT_EQ(premultiplied.calls, 1);
    EXPECT_EQ(reverse.calls, 2);
    drawer->addCustomBlendMode(7, nullptr);
    LogCapture log;
    drawer->setBlendMode(7);
    EXPECT_EQ(log.messages, std::vector<std::wstring>{logLine(L"Could not find custom blend mode: 7")});
    EXPECT_EQ(premultiplied.calls, 1);

    // Mode 0 weighs the premultiplied colour by its alpha once more; mode 1 adds.
    const float redPos[2] = {10.0f, 10.0f};
    const float additivePos[2] = {50.0f, 10.0f};
    const float size[2] = {20.0f, 20.0f};
    frameOf([&] {
        drawer->fillRect(redPos, size, kRedColour, 1.0f);
        drawer->fillRect(additivePos, size, kRedColour, 1.0f);
        drawer->setBlendMode(0);
        drawer->fillRect(redPos, size, kGreenColour, 0.5f);
        drawer->setBlendMode(1);
        drawer->fillRect(additivePos, size, kGreenColour, 1.0f);
    });
    EXPECT_NEAR(at(20, 20)[0], 128, 1);
    EXPECT_NEAR(at(20, 20)[1], 64, 1);
    EXPECT_EQ(at(20, 20)[2], 0);
    EXPECT_EQ(at(60, 20), (Pixel{255, 255, 0}));
}

TEST_P(GLDrawerBase, LookupsCreateNoEntries) {
    EXPECT_EQ(drawer->getFrameBufferImageName(), L"-frame-buffer-image-");
    EXPECT_NE(drawer->getImage(L"-frame-buffer-image-"), nullptr);
    EXPECT_EQ(drawer->getImage(L"Absent"), nullptr);
    EXPECT_EQ(drawer->getImage(L"Absent"), nullptr);
    drawer->reservedHook(0xdeadbeefu);
    EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[0], static_cast<float>(kWidth));
    EXPECT_FLOAT_EQ(drawer->getWindowSize()[1], static_cast<float>(kHeight));
}

// The drawing-area size, the window viewport, the projection and the KeepRatio line for each
// scaling mode.
TEST_P(GLDrawerBase, ScalingModes) {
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
        EXPECT_EQ(viewportNow(), c.viewport);
        expectMatrix(GetParam().projection(), GetParam().ortho(c.expectedAreaWidth, c.expectedAreaHeight));

        EXPECT_TRUE(log.contains(logLine(L"Window dimensions: " + std::to_wstring(c.windowWidth) + L"x" +
                                         std::to_wstring(c.windowHeight))));
        EXPECT_TRUE(log.contains(logLine(L"Drawing area dimensions: " + std::wstring(c.areaLine))));
        if (c.keepRatioLine != nullptr) {
            EXPECT_TRUE(
                log.contains(logLine(L"KeepRatio; setting viewport to: " + std::wstring(c.keepRatioLine))));
        } else {
            EXPECT_FALSE(log.containsPrefix(logLine(L"KeepRatio")));
        }

        // The viewport record is what resetViewport restores.
        glViewport(1, 2, 3, 4);
        drawer->resetViewport();
        EXPECT_EQ(viewportNow(), c.viewport);

        // The frame buffer covers the adjusted drawing area.
        const DrawerImage* frameImage = drawer->getImage(L"-frame-buffer-image-");
        ASSERT_NE(frameImage, nullptr);
        EXPECT_FLOAT_EQ(frameImage->width, c.expectedAreaWidth);
        EXPECT_FLOAT_EQ(frameImage->height, c.expectedAreaHeight);
    }
}

TEST_P(GLDrawerBase, SetViewportMapsASubAreaAndResetRestores) {
    struct Case {
        int windowWidth, windowHeight;
        float pos[2];
        float size[2];
        std::array<GLint, 4> viewport;
        std::array<GLint, 4> restored;
    };
    const Case cases[] = {
        // Viewport record (0, 60, 1920, 1080), area 1280 x 720.
        {1920, 1200, {0, 0}, {640, 360}, {0, 600, 960, 540}, {0, 60, 1920, 1080}},
        {1920, 1200, {640, 360}, {640, 360}, {960, 60, 960, 540}, {0, 60, 1920, 1080}},
        {1920, 1080, {0, 0}, {1280, 720}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        // Record (320, 0, 1920, 1080): x keeps the bar's offset.
        {2560, 1080, {100, 50}, {200, 100}, {470, 855, 300, 150}, {320, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "window " << c.windowWidth << "x" << c.windowHeight << " pos " << c.pos[0] << ","
                     << c.pos[1] << " size " << c.size[0] << "," << c.size[1]);
        initialiseDrawer(c.windowWidth, c.windowHeight);
        drawer->setViewport(c.pos, c.size);
        EXPECT_EQ(viewportNow(), c.viewport);
        expectMatrix(GetParam().projection(), GetParam().ortho(c.size[0], c.size[1]));

        drawer->resetViewport();
        EXPECT_EQ(viewportNow(), c.restored);
        expectMatrix(GetParam().projection(), GetParam().ortho(1280, 720));
    }
}

TEST_P(GLDrawerBase, BadSizesFallBackWithALogLine) {
    LogCapture log;
    initialiseDrawer(0, -5, 0, 720, 0);
    EXPECT_TRUE(log.containsPrefix(logLine(L"Invalid window dimensions 0x-5")));
    EXPECT_TRUE(log.containsPrefix(logLine(L"Invalid drawing area dimensions 0x720")));
    EXPECT_FLOAT_EQ(drawer->getWindowSize()[0], 1.0f);
    EXPECT_FLOAT_EQ(drawer->getWindowSize()[1], 1.0f);
    EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[1], 720.0f);
    std::vector<unsigned char> rgb;
    drawer->readPixels(rgb);
    EXPECT_EQ(rgb.size(), 3u);
}

TEST_P(GLDrawerBase, ReadPixelsGivesTightRowsBottomFirst) {
    // An odd width: rows of 3 x 77 bytes are not 4-byte aligned.
    drawer.reset();
    window.reset();
    window = std::make_unique<GLTestWindow>(77, 41);
    ASSERT_TRUE(window->isOpen()) << window->getError();
    initialiseDrawer(77, 41, 77, 41);
    drawer->beginFrame();
    // A red band along the area's bottom: the first 5 rows read back.
    const float pos[2] = {0.0f, 36.0f};
    const float size[2] = {77.0f, 5.0f};
    drawer->fillRect(pos, size, kRedColour, 1.0f);
    std::vector<unsigned char> rgb(10, 99);
    drawer->readPixels(rgb);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(77 * 41 * 3));
    for (int row = 0; row < 41; ++row) {
        for (int x : {0, 38, 76}) {
            const size_t index = (static_cast<size_t>(row) * 77 + x) * 3;
            EXPECT_EQ(rgb[index], row < 5 ? 255 : 0) << "row " << row << " x " << x;
            EXPECT_EQ(rgb[index + 1], 0);
        }
    }
    drawer->endFrame();
}

TEST_P(GLDrawerBase, CanSupportAnswersAndLogs) {
    struct Case {
        int capability;
        bool answer;
        const wchar_t* line;  // null: nothing logged
    };
    const Case cases[] = {
        // Mesa offers GL_ARB_shader_objects, also when it reports OpenGL 1.5.
        {::Drawer::Shaders, true, L"canSupport(Shaders): 1"},
        {::Drawer::FrameBuffer, true, L"canSupport(FrameBuffer): 1"},
        {::Drawer::VertexArrayObjects, true, L"canSupport(VertexArrayObjects): 1"},
        {3, false, nullptr},
        {7, false, nullptr},
        {-1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capability);
        LogCapture log;
        EXPECT_EQ(drawer->canSupport(c.capability), c.answer);
        EXPECT_EQ(log.messages, c.line != nullptr ? std::vector<std::wstring>{logLine(c.line)}
                                                  : std::vector<std::wstring>{});
    }
}

TEST_P(GLDrawerBase, LoadShaderLogsItsStepsAndSelectsNothing) {
    const GLuint before = currentProgram();
    const ShaderSources sources = GetParam().shaders();
    LogCapture log;
    ASSERT_TRUE(drawer->loadShader(sources.vertex, sources.plainFragment, L"Plain"));
    expectInOrder(log.messages, {logLine(L"Loading shader Plain"), logLine(L"canSupport(Shaders): 1"),
                                 L"Vertex shader infolog for Plain", L"Fragment shader infolog for Plain",
                                 L"Shader program infolog for Plain", logLine(L"Shader Plain loaded.")});
    // Each info log's length follows its heading.
    expectInOrder(
        log.messages,
        {L"Vertex shader infolog for Plain", L"infologLength = ", L"Fragment shader infolog for Plain",
         L"infologLength = ", L"Shader program infolog for Plain", L"infologLength = "},
        true);
    for (const std::wstring& m : log.messages) {
        EXPECT_EQ(m.find(L"Could not"), std::wstring::npos) << std::string(m.begin(), m.end());
    }
    EXPECT_EQ(currentProgram(), before);
}

TEST_P(GLDrawerBase, UniformsTakeValuesOnceRegistered) {
    const GLuint before = currentProgram();
    const ShaderSources sources = GetParam().shaders();
    ASSERT_TRUE(drawer->loadShader(sources.vertex, sources.tintFragment, L"Tint"));
    // Registered while another shader (or none) is in use: recorded there, no OpenGL error.
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    drawer->useShader(L"Tint");
    ASSERT_NE(currentProgram(), before);
    ASSERT_NE(currentProgram(), 0u);
    // The shader renderer hands its projection to a newly selected shader with the next
    // viewport change.
    drawer->resetViewport();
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

    const float size[2] = {10.0f, 10.0f};
    frameOf([&] { drawer->fillRect(kOrigin, size, kGreenColour, 1.0f); });
    EXPECT_NEAR(at(5, 5)[0], 128, 1);
    EXPECT_EQ(at(5, 5)[1], 0);
    EXPECT_EQ(at(5, 5)[2], 0);

    // Registrations stay with their shader across switches.
    drawer->useShader(L"");
    EXPECT_EQ(currentProgram(), before);
    drawer->useShader(L"Tint");
    drawer->setUniform(L"tint", 0.25f);
    EXPECT_FLOAT_EQ(uniformFloat("tint"), 0.25f);
}

TEST_P(GLDrawerBase, ShaderThatFailsToCompileIsStillRegistered) {
    const ShaderSources sources = GetParam().shaders();
    struct Case {
        const wchar_t* name;
        std::wstring vertex;
        std::wstring fragment;
        const wchar_t* compileLine;
    };
    const Case cases[] = {
        {L"BrokenFragment", sources.vertex, L"#version 120\nvoid main() { gl_FragColor = vec4(1.0) + ; }\n",
         L"loadShader(); Could not compile Fragment shader BrokenFragment"},
        {L"BrokenVertex", L"#version 120\nvoid main() { gl_Position = nothing; }\n", sources.plainFragment,
         L"loadShader(); Could not compile Vertex shader BrokenVertex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        const std::wstring name = c.name;
        LogCapture log;
        EXPECT_TRUE(drawer->loadShader(c.vertex, c.fragment, name));
        EXPECT_TRUE(log.contains(logLine(c.compileLine)));
        EXPECT_TRUE(log.contains(logLine(L"loadShader(); Could not link shader " + name)));
        EXPECT_TRUE(log.contains(logLine(L"Shader " + name + L" loaded.")));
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
        log.messages.clear();
        drawer->releaseShader(name);
        EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing shader " + name),
                                                           logLine(L"Shader " + name + L" released.")}));
    }
}

TEST_P(GLDrawerBase, ReleasedShaderIsDeletedOnceNotInUse) {
    const ShaderSources sources = GetParam().shaders();
    ASSERT_TRUE(drawer->loadShader(sources.vertex, sources.tintFragment, L"Tint"));
    drawer->useShader(L"Tint");
    const GLuint program = currentProgram();
    ASSERT_NE(program, 0u);

    LogCapture log;
    drawer->releaseShader(L"Tint");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing shader Tint"),
                                                       logLine(L"Shader Tint released.")}));
    drawer->useShader(L"");
    EXPECT_FALSE(programExists(program));

    log.messages.clear();
    drawer->releaseShader(L"Tint");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing shader Tint"),
                                                       logLine(L"Could not find shader Tint to release.")}));
}

TEST_P(GLDrawerBase, ShaderNamesKeepTheirFirstProgramUnlessOnlySelected) {
    const ShaderSources sources = GetParam().shaders();
    ASSERT_TRUE(drawer->loadShader(sources.vertex, sources.tintFragment, L"Tint"));
    drawer->useShader(L"Tint");
    const GLuint first = currentProgram();
    EXPECT_TRUE(drawer->loadShader(sources.vertex, sources.plainFragment, L"Tint"));
    drawer->useShader(L"");
    drawer->useShader(L"Tint");
    EXPECT_EQ(currentProgram(), first);
    EXPECT_NE(uniformLocation(first, "tint"), -1);

    // A name selected before it is loaded: an empty entry, no program in use.
    drawer->useShader(L"Later");
    EXPECT_EQ(currentProgram(), 0u);
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 1.0f);
    drawer->beginFrame();
    drawer->resetViewport();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Loading it afterwards fills that entry and puts the program in use.
    EXPECT_TRUE(drawer->loadShader(sources.vertex, sources.tintFragment, L"Later"));
    EXPECT_NE(currentProgram(), 0u);
    EXPECT_NE(currentProgram(), first);
    EXPECT_NE(uniformLocation(currentProgram(), "tint"), -1);
    drawer->registerUniform(L"tint");
    drawer->setUniform(L"tint", 0.75f);
    EXPECT_FLOAT_EQ(uniformFloat("tint"), 0.75f);
    drawer->endFrame();
}

TEST_P(GLDrawerBase, ImagesThatAreNotPowerOfTwoAreEnlarged) {
    struct Case {
        int width, height;
        int textureWidth, textureHeight;
        float texWidth, texHeight;
    };
    for (const Case c : {Case{100, 50, 128, 64, 0.78125f, 0.78125f}, Case{3, 2, 4, 2, 0.75f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::wstring name = L"Odd" + std::to_wstring(c.width);
        const std::wstring sizes = std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) +
                                   L"(image) : " + std::to_wstring(c.textureWidth) + L"x" +
                                   std::to_wstring(c.textureHeight) + L"(texture)";
        LogCapture log;
        loadSolid(name, c.width, c.height, Rgba{255, 255, 255, 255});
        EXPECT_EQ(log.messages,
                  (std::vector<std::wstring>{logLine(L"Loading single image: " + name),
                                             logLine(L"Image is not power-of-two. Making it so."),
                                             logLine(L"Updated image dimensions: " + sizes),
                                             logLine(L"Single image " + name + L" loaded.")}));

        const DrawerImage* image = drawer->getImage(name);
        ASSERT_NE(image, nullptr);
        EXPECT_FLOAT_EQ(image->width, static_cast<float>(c.width));
        EXPECT_FLOAT_EQ(image->height, static_cast<float>(c.height));
        EXPECT_FLOAT_EQ(image->texX, 0.0f);
        EXPECT_FLOAT_EQ(image->texY, 0.0f);
        EXPECT_FLOAT_EQ(image->texWidth, c.texWidth);
        EXPECT_FLOAT_EQ(image->texHeight, c.texHeight);
        EXPECT_EQ(pixelbuffers::textureSize(image->texture),
                  (std::array<GLint, 2>{c.textureWidth, c.textureHeight}));

        // The texture is filtered linearly and clamped at its edges.
        EXPECT_EQ(pixelbuffers::textureParameter(image->texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(pixelbuffers::textureParameter(image->texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(pixelbuffers::textureParameter(image->texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(pixelbuffers::textureParameter(image->texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLDrawerBase, PowerOfTwoImagesKeepTheirSize) {
    const std::array<std::array<int, 2>, 5> sizes = {{{1, 1}, {8, 8}, {64, 32}, {64, 8}, {1, 256}}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const std::wstring name = L"Image" + std::to_wstring(width) + L"x" + std::to_wstring(height);
        LogCapture log;
        loadSolid(name, width, height, Rgba{1, 2, 3, 4});
        EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Loading single image: " + name),
                                                           logLine(L"Single image " + name + L" loaded.")}));
        const DrawerImage* image = drawer->getImage(name);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(glIsTexture(image->texture));
        EXPECT_EQ(pixelbuffers::textureSize(image->texture), (std::array<GLint, 2>{width, height}));
        EXPECT_FLOAT_EQ(image->texX, 0.0f);
        EXPECT_FLOAT_EQ(image->texY, 0.0f);
        EXPECT_FLOAT_EQ(image->texWidth, 1.0f);
        EXPECT_FLOAT_EQ(image->texHeight, 1.0f);
        EXPECT_FLOAT_EQ(image->width, static_cast<float>(width));
        EXPECT_FLOAT_EQ(image->height, static_cast<float>(height));
    }
}

TEST_P(GLDrawerBase, LoadTextureAtlasRegistersEveryEntryOnOneTexture) {
    // A repeated name keeps its first entry.
    std::vector<TextureAtlasEntry> entries = drawinputs::mainAtlasEntries();
    entries.push_back(entry(L"Flower", 0, 0, 1, 1, L"Main"));
    TestAtlas atlas(std::move(entries));
    LogCapture log;
    drawer->loadTextureAtlas(makeSolid(1024, 512, Rgba{9, 9, 9, 9}), 1024, 512, &atlas);
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{
                  logLine(L"Loading texture atlas: Main"), logLine(L"Atlas num images: 4"),
                  logLine(L"Atlas dimensions: 1024x512"), logLine(L"TextureAtlas image Main loaded.")}));

    const DrawerImage* flower = drawer->getImage(L"Flower");
    const DrawerImage* blob = drawer->getImage(L"Blob");
    const DrawerImage* wide = drawer->getImage(L"Wide");
    ASSERT_NE(flower, nullptr);
    ASSERT_NE(blob, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(flower->width, 128.0f);
    EXPECT_FLOAT_EQ(flower->height, 128.0f);
    EXPECT_FLOAT_EQ(flower->texX, 0.4912109375f);
    EXPECT_FLOAT_EQ(flower->texY, 0.0f);
    EXPECT_FLOAT_EQ(flower->texWidth, 0.125f);
    EXPECT_FLOAT_EQ(flower->texHeight, 0.25f);
    EXPECT_FLOAT_EQ(blob->width, 64.0f);
    EXPECT_FLOAT_EQ(blob->height, 64.0f);
    EXPECT_FLOAT_EQ(wide->width, 512.0f);
    EXPECT_FLOAT_EQ(wide->height, 128.0f);
    EXPECT_EQ(blob->texture, flower->texture);
    EXPECT_EQ(wide->texture, flower->texture);
    EXPECT_EQ(pixelbuffers::textureSize(flower->texture), (std::array<GLint, 2>{1024, 512}));
    EXPECT_EQ(pixelbuffers::textureParameter(flower->texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLDrawerBase, NonPowerOfTwoAtlasScalesItsEntries) {
    TestAtlas atlas(
        {entry(L"RightHalf", 0.5f, 0.0f, 0.5f, 1.0f, L"Odd"), entry(L"All", 0.0f, 0.0f, 1.0f, 1.0f, L"Odd")});
    LogCapture log;
    drawer->loadTextureAtlas(makeSolid(100, 50, Rgba{255, 255, 255, 255}), 100, 50, &atlas);
    EXPECT_EQ(log.messages,
              (std::vector<std::wstring>{
                  logLine(L"Loading texture atlas: Odd"), logLine(L"Atlas num images: 2"),
                  logLine(L"Atlas dimensions: 100x50"), logLine(L"Image is not power-of-two. Making it so."),
                  logLine(L"Updated image dimensions: 100x50(image) : 128x64(texture)"),
                  logLine(L"TextureAtlas image Odd loaded.")}));
    const DrawerImage* half = drawer->getImage(L"RightHalf");
    const DrawerImage* all = drawer->getImage(L"All");
    ASSERT_NE(half, nullptr);
    ASSERT_NE(all, nullptr);
    // Sizes are shares of the image's own size; the rectangle lies in the image's part of the
    // texture.
    EXPECT_FLOAT_EQ(half->width, 50.0f);
    EXPECT_FLOAT_EQ(half->height, 50.0f);
    EXPECT_FLOAT_EQ(half->texX, 0.390625f);
    EXPECT_FLOAT_EQ(half->texWidth, 0.390625f);
    EXPECT_FLOAT_EQ(half->texHeight, 0.78125f);
    EXPECT_FLOAT_EQ(all->width, 100.0f);
    EXPECT_FLOAT_EQ(all->texWidth, 0.78125f);
    EXPECT_EQ(pixelbuffers::textureSize(half->texture), (std::array<GLint, 2>{128, 64}));
}

TEST_P(GLDrawerBase, DrawLineLaysTheLineImageAlongTheSegment) {
    const float top[2] = {10.0f, 10.0f};
    const float bottom[2] = {10.0f, 110.0f};
    const float otherTop[2] = {90.0f, 10.0f};
    const float otherBottom[2] = {90.0f, 110.0f};
    const float left[2] = {20.0f, 150.0f};
    const float right[2] = {120.0f, 150.0f};
    const float diagonalFrom[2] = {200.0f, 50.0f};
    const float diagonalTo[2] = {260.0f, 110.0f};
    frameOf([&] {
        drawer->drawLine(L"-default-line-", top, bottom, kGreenColour, 1.0f);
        // Names never loaded fall back to the default line.
        drawer->drawLine(L"NoSuchLine", otherTop, otherBottom, kRedColour, 1.0f);
        drawer->drawLine(L"NoSuchLine", left, right, kGreenColour, 1.0f);
        drawer->drawLine(L"-default-line-", diagonalFrom, diagonalTo, kGreenColour, 1.0f);
    });
    EXPECT_EQ(drawer->getImage(L"NoSuchLine"), nullptr);

    // Vertical: x 6 .. 13, y 10 .. 110, with the stripe's alphas across.
    const int profile[8] = {2, 33, 192, 255, 255, 192, 33, 2};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(at(6 + i, 60), (Pixel{0, profile[i], 0})) << "x " << 6 + i;
        EXPECT_EQ(at(86 + i, 60), (Pixel{profile[i], 0, 0})) << "x " << 86 + i;
    }
    for (int x : {5, 14, 85, 94}) {
        EXPECT_EQ(at(x, 60), kBlack) << "x " << x;
    }
    for (int x : {9, 10}) {
        EXPECT_EQ(at(x, 10), kGreen) << "x " << x;
        EXPECT_EQ(at(x, 109), kGreen) << "x " << x;
        EXPECT_EQ(at(x, 9), kBlack) << "x " << x;
        EXPECT_EQ(at(x, 110), kBlack) << "x " << x;
    }

    // Horizontal: x 20 .. 120, y 146 .. 154.
    EXPECT_EQ(at(70, 150), kGreen);
    EXPECT_EQ(at(20, 150), kGreen);
    EXPECT_EQ(at(119, 150), kGreen);
    EXPECT_EQ(at(19, 150), kBlack);
    EXPECT_EQ(at(120, 150), kBlack);
    EXPECT_EQ(at(70, 145), kBlack);
    EXPECT_EQ(at(70, 155), kBlack);

    // Diagonal: along the segment, not beside it.
    EXPECT_EQ(at(230, 80), kGreen);
    EXPECT_EQ(at(230, 92), kBlack);
    EXPECT_EQ(at(242, 80), kBlack);
    EXPECT_EQ(at(265, 115), kBlack);
}

TEST_P(GLDrawerBase, DrawImagePlacesTheImageWithPremultipliedColour) {
    loadSolid(L"White", 16, 8, Rgba{255, 255, 255, 255});
    // White at half coverage, premultiplied.
    loadSolid(L"HalfWhite", 8, 8, Rgba{128, 128, 128, 128});
    // Enlarged to 128 x 64; its last column is red, so the padding must stay out of sight.
    drawer->loadSingleImage(makePixels(100, 50,
                                       [](int x, int) {
                                           return x == 99 ? Rgba{255, 0, 0, 255} : Rgba{255, 255, 255, 255};
                                       }),
                            100, 50, L"Wide");
    frameOf([&] {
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
    });

    // Colour (1, 0.5, 0) at alpha 0.5 is sent as (0.5, 0.25, 0, 0.5).
    const Pixel tinted = {128, 64, 0};
    EXPECT_EQ(at(20, 30), tinted);
    EXPECT_EQ(at(35, 37), tinted);
    EXPECT_EQ(at(19, 30), kBlack);
    EXPECT_EQ(at(36, 30), kBlack);
    EXPECT_EQ(at(20, 29), kBlack);
    EXPECT_EQ(at(20, 38), kBlack);

    // Premultiplied blending: half-covered white over green.
    EXPECT_EQ(at(214, 24), (Pixel{128, 255, 128}));
    EXPECT_EQ(at(219, 24), kGreen);

    // Scaled: 32 x 24 units.
    EXPECT_EQ(at(20, 60), kWhite);
    EXPECT_EQ(at(51, 83), kWhite);
    EXPECT_EQ(at(52, 70), kBlack);
    EXPECT_EQ(at(30, 84), kBlack);

    // The enlarged image covers 100 x 50 units with its own pixels only.
    EXPECT_EQ(at(100, 100), kWhite);
    EXPECT_EQ(at(198, 149), kWhite);
    EXPECT_EQ(at(199, 100), kRed);
    EXPECT_EQ(at(199, 149), kRed);
    EXPECT_EQ(at(200, 120), kBlack);
    EXPECT_EQ(at(150, 150), kBlack);

    // 8 x 8 scaled by (2, 3) at (10, 20), (1, 0.5, 0.25) at alpha 0.5: x 10 .. 25, y 20 .. 43
    // hold (0.5, 0.25, 0.125).
    loadSolid(L"Square", 8, 8, Rgba{255, 255, 255, 255});
    frameOf([&] {
        const float pos[2] = {10.0f, 20.0f};
        const float scale[2] = {2.0f, 3.0f};
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        drawer->drawImage(L"Square", pos, scale, colour, 0.5f);
    });
    for (auto [x, y] : {std::array<int, 2>{10, 20}, {25, 43}, {17, 30}}) {
        expectNear(at(x, y), {128, 64, 32}, 2);
    }
    for (auto [x, y] : {std::array<int, 2>{9, 20}, {26, 20}, {10, 19}, {10, 44}}) {
        EXPECT_EQ(at(x, y), kBlack) << x << "," << y;
    }

    // 3 x 2 (red, green, blue over white) in a 4 x 2 texture, scaled by 11: texel centres land
    // on the centres of pixels 5, 16, 27, and the padding column is not shown.
    drawer->loadSingleImage(
        makePixels(3, 2,
                   [](int x, int y) {
                       const std::array<Rgba, 3> top = {Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255},
                                                        Rgba{0, 0, 255, 255}};
                       return y == 0 ? top[static_cast<size_t>(x)] : Rgba{255, 255, 255, 255};
                   }),
        3, 2, L"Small");
    frameOf([&] {
        const float scale[2] = {11.0f, 11.0f};
        drawer->drawImage(L"Small", kOrigin, scale, kWhiteColour, 1.0f);
    });
    expectNear(at(5, 5), {255, 0, 0}, 2);
    expectNear(at(16, 5), {0, 255, 0}, 2);
    expectNear(at(27, 5), {0, 0, 255}, 2);
    expectNear(at(16, 16), {255, 255, 255}, 2);
    EXPECT_EQ(at(33, 5), kBlack);
}

TEST_P(GLDrawerBase, DrawRotatedImageTurnsClockwiseAboutItsCentre) {
    // 64 x 64: the top-left quadrant red, the rest blue.
    drawer->loadSingleImage(
        makePixels(64, 64,
                   [](int x, int y) {
                       return x < 32 && y < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
                   }),
        64, 64, L"RedCorner");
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
        const float scale[2] = {c.scale, c.scale};
        frameOf(
            [&] { drawer->drawRotatedImage(L"RedCorner", pos, c.angle, centre, scale, kWhiteColour, 1.0f); });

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
            EXPECT_EQ(at(x, y), quadrant == c.redQuadrant ? kRed : kBlue) << "quadrant " << quadrant;
        }
        // It still covers the square around that centre, and no more.
        const int half = static_cast<int>(32 * c.scale);
        EXPECT_NE(at(cx - half + 1, cy), kBlack);
        EXPECT_NE(at(cx + half - 2, cy), kBlack);
        EXPECT_NE(at(cx, cy - half + 1), kBlack);
        EXPECT_NE(at(cx, cy + half - 2), kBlack);
        EXPECT_EQ(at(cx - half - 2, cy), kBlack);
        EXPECT_EQ(at(cx + half + 1, cy), kBlack);
        EXPECT_EQ(at(cx, cy - half - 2), kBlack);
        EXPECT_EQ(at(cx, cy + half + 1), kBlack);
    }

    // Four colours: red top-left, green top-right, blue bottom-left, white bottom-right; a
    // quarter turn takes each to the next corner clockwise, also at half size.
    drawer->loadSingleImage(makePixels(64, 64,
                                       [](int x, int y) {
                                           const bool right = x >= 32;
                                           if (y < 32) {
                                               return right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
                                           }
                                           return right ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};
                                       }),
                            64, 64, L"Quadrants");
    frameOf([&] {
        drawer->drawRotatedImage(L"Quadrants", pos, kPi / 2, centre, kUnitScale, kWhiteColour, 1.0f);
        // Scaled by a half, the image centre stays at pos + centre x scale = (216, 116).
        const float scaledPos[2] = {200.0f, 100.0f};
        const float half[2] = {0.5f, 0.5f};
        drawer->drawRotatedImage(L"Quadrants", scaledPos, kPi / 2, centre, half, kWhiteColour, 1.0f);
    });
    expectNear(at(116, 116), {0, 0, 255}, 2);
    expectNear(at(148, 116), {255, 0, 0}, 2);
    expectNear(at(148, 148), {0, 255, 0}, 2);
    expectNear(at(116, 148), {255, 255, 255}, 2);
    expectNear(at(200 + 8, 100 + 8), {0, 0, 255}, 2);
    expectNear(at(200 + 24, 100 + 8), {255, 0, 0}, 2);
    expectNear(at(200 + 24, 100 + 24), {0, 255, 0}, 2);
    EXPECT_EQ(at(200 + 40, 100 + 8), kBlack);
}

TEST_P(GLDrawerBase, DrawSubImageShowsThePartAsked) {
    // 100 x 50 in a 128 x 64 texture: the left half blue, the right half red.
    drawer->loadSingleImage(makePixels(100, 50,
                                       [](int x, int) {
                                           return x < 50 ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 255};
                                       }),
                            100, 50, L"Halves");
    const float subPos[2] = {0.5f, 0.0f};
    const float subSize[2] = {0.5f, 1.0f};
    frameOf([&] {
        const float pos[2] = {10.0f, 10.0f};
        drawer->drawSubImage(L"Halves", pos, subPos, subSize, kUnitScale, kWhiteColour, 1.0f);
        const float pos2[2] = {100.0f, 100.0f};
        const float scale[2] = {2.0f, 1.0f};
        drawer->drawSubImage(L"Halves", pos2, subPos, subSize, scale, kWhiteColour, 0.5f);
    });

    // 50 x 50 units of the right half.
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(11, 11), kRed);
    EXPECT_EQ(at(58, 58), kRed);
    EXPECT_EQ(at(59, 59), kRed);
    EXPECT_EQ(at(35, 30), kRed);
    EXPECT_EQ(at(60, 30), kBlack);
    EXPECT_EQ(at(61, 30), kBlack);
    EXPECT_EQ(at(30, 60), kBlack);
    EXPECT_EQ(at(30, 61), kBlack);
    // Scaled to 100 x 50, at half alpha. (The outermost pixels are filtered with the texels
    // beside the part.)
    EXPECT_EQ(at(101, 101), (Pixel{128, 0, 0}));
    EXPECT_EQ(at(198, 148), (Pixel{128, 0, 0}));
    EXPECT_EQ(at(200, 120), kBlack);
}

TEST_P(GLDrawerBase, DrawTiledImageRepeatsTheTexture) {
    // 4 x 4: columns 0 and 1 red, 2 and 3 blue.
    const auto stripes = [] {
        return makePixels(4, 4, [](int x, int) {
            return x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        });
    };
    drawer->loadSingleImage(stripes(), 4, 4, L"Stripes");
    drawer->loadSingleImage(stripes(), 4, 4, L"Stripes2");
    // 2 x 1: red, green.
    drawer->loadSingleImage(makePixels(2, 1,
                                       [](int x, int) {
                                           return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
                                       }),
                            2, 1, L"Pair");

    // Four tiles of 16 units across 64. The first row binds its texture; the second is drawn
    // right after a plain draw of the same texture, so the tiled draw finds it bound already.
    frameOf([&] {
        const float size[2] = {64.0f, 16.0f};
        const float texSize[2] = {4.0f, 1.0f};
        const float rowOne[2] = {10.0f, 10.0f};
        drawer->drawTiledImage(L"Stripes", rowOne, size, kOrigin, texSize, kWhiteColour, 1.0f);
        const float aside[2] = {300.0f, 200.0f};
        drawer->drawImage(L"Stripes2", aside, kUnitScale, kWhiteColour, 1.0f);
        const float rowTwo[2] = {10.0f, 50.0f};
        drawer->drawTiledImage(L"Stripes2", rowTwo, size, kOrigin, texSize, kWhiteColour, 1.0f);
        // Two texels, tiled right after a plain draw of them.
        const float pairAside[2] = {200.0f, 200.0f};
        drawer->drawImage(L"Pair", pairAside, kUnitScale, kWhiteColour, 1.0f);
        const float tilePos[2] = {100.0f, 100.0f};
        const float tileSize[2] = {44.0f, 10.0f};
        const float pairTexSize[2] = {2.0f, 1.0f};
        drawer->drawTiledImage(L"Pair", tilePos, tileSize, kOrigin, pairTexSize, kWhiteColour, 1.0f);
    });

    for (int rowY : {18, 58}) {
        SCOPED_TRACE(rowY);
        EXPECT_EQ(at(13, rowY), kRed);
        EXPECT_EQ(at(22, rowY), kBlue);
        // Beyond the first tile only with repeat wrapping.
        EXPECT_EQ(at(30, rowY), kRed);
        EXPECT_EQ(at(38, rowY), kBlue);
        EXPECT_EQ(at(45, rowY), kRed);
        EXPECT_EQ(at(70, rowY), kBlue);
        EXPECT_EQ(at(75, rowY), kBlack);
    }
    // Texel centres of two repeats at x 5, 16, 27, 38.
    expectNear(at(105, 105), {255, 0, 0}, 2);
    expectNear(at(116, 105), {0, 255, 0}, 2);
    expectNear(at(127, 105), {255, 0, 0}, 2);
    expectNear(at(138, 105), {0, 255, 0}, 2);

    // The tiled textures repeat from now on; no other texture changed.
    for (const wchar_t* name : {L"Stripes", L"Stripes2", L"Pair"}) {
        const GLuint texture = drawer->getImage(name)->texture;
        EXPECT_EQ(pixelbuffers::textureParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(pixelbuffers::textureParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    }
    EXPECT_EQ(pixelbuffers::textureParameter(drawer->getImage(L"-default-line-")->texture, GL_TEXTURE_WRAP_S),
              GL_CLAMP_TO_EDGE);
}

TEST_P(GLDrawerBase, FillRectAndFillGradientRectArePremultipliedAndUntextured) {
    loadSolid(L"Black", 4, 4, Rgba{0, 0, 0, 255});
    frameOf([&] {
        // A texture was bound last; the rectangles are drawn without it.
        const float imagePos[2] = {300.0f, 0.0f};
        drawer->drawImage(L"Black", imagePos, kUnitScale, kWhiteColour, 1.0f);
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
    });
    EXPECT_EQ(at(10, 10), (Pixel{0, 128, 0}));
    EXPECT_EQ(at(59, 29), (Pixel{0, 128, 0}));
    EXPECT_EQ(at(60, 10), kBlack);
    EXPECT_EQ(at(10, 30), kBlack);
    EXPECT_EQ(at(9, 10), kBlack);
    expectNear(at(120, 10), {254, 0, 1}, 2);
    expectNear(at(120, 59), {128, 0, 127}, 2);
    expectNear(at(120, 109), {1, 0, 254}, 2);
    EXPECT_EQ(at(120, 110), kBlack);
    expectNear(at(220, 10), {254, 254, 254}, 2);
    expectNear(at(220, 59), {128, 128, 128}, 2);
    expectNear(at(220, 109), {1, 1, 1}, 2);

    // A colour at half alpha; a gradient from opaque red to blue at half alpha.
    frameOf([&] {
        const float imagePos[2] = {300.0f, 0.0f};
        drawer->drawImage(L"Black", imagePos, kUnitScale, kWhiteColour, 1.0f);
        const float pos[2] = {10.0f, 10.0f};
        const float size[2] = {50.0f, 50.0f};
        const float colour[3] = {0.2f, 0.4f, 0.6f};
        drawer->fillRect(pos, size, colour, 0.5f);
        const float gradientPos[2] = {100.0f, 20.0f};
        const float gradientSize[2] = {40.0f, 101.0f};
        const float blue[3] = {0.0f, 0.0f, 1.0f};
        drawer->fillGradientRect(gradientPos, gradientSize, kRedColour, blue, 1.0f, 0.5f);
    });
    expectNear(at(11, 11), {26, 51, 77}, 1);
    expectNear(at(59, 59), {26, 51, 77}, 1);
    EXPECT_EQ(at(60, 30), kBlack);
    // Top row red, bottom row blue at half alpha, linear in between.
    expectNear(at(120, 20), {254, 0, 0}, 3);
    expectNear(at(120, 120), {0, 0, 127}, 3);
    expectNear(at(120, 70), {128, 0, 64}, 3);
    EXPECT_EQ(at(120, 19), kBlack);
    EXPECT_EQ(at(120, 121), kBlack);
}

TEST_P(GLDrawerBase, TransformsComposeUntilBeginFrame) {
    const float size[2] = {10.0f, 10.0f};
    frameOf([&] {
        const float shift[2] = {10.0f, 20.0f};
        const float twice[2] = {2.0f, 2.0f};
        drawer->translate(shift);
        drawer->scale(twice);
        const float pos[2] = {5.0f, 5.0f};
        drawer->fillRect(pos, size, kWhiteColour, 1.0f);
    });
    // (5, 5) .. (15, 15) scaled by 2 and moved by (10, 20): (20, 30) .. (40, 50).
    EXPECT_EQ(at(20, 30), kWhite);
    EXPECT_EQ(at(39, 49), kWhite);
    EXPECT_EQ(at(19, 30), kBlack);
    EXPECT_EQ(at(40, 30), kBlack);
    EXPECT_EQ(at(20, 29), kBlack);
    EXPECT_EQ(at(20, 50), kBlack);

    // A draw between the operations is placed with what has been composed so far.
    frameOf([&] {
        const float delta[2] = {50.0f, 20.0f};
        drawer->translate(delta);
        drawer->fillRect(kOrigin, size, kRedColour, 1.0f);
        const float factors[2] = {2.0f, 3.0f};
        drawer->scale(factors);
        const float scaledPos[2] = {10.0f, 10.0f};
        drawer->fillRect(scaledPos, size, kGreenColour, 1.0f);  // x 70 .. 89, y 50 .. 79
    });
    expectNear(at(55, 25), {255, 0, 0}, 2);
    EXPECT_EQ(at(45, 25), kBlack);
    expectNear(at(71, 51), {0, 255, 0}, 2);
    expectNear(at(88, 78), {0, 255, 0}, 2);
    EXPECT_EQ(at(91, 60), kBlack);

    // beginFrame starts from identity; a quarter turn clockwise about (160, 120) takes the
    // square right of it to below it, and a bar right of (100, 100) to one below.
    const float rightOf[2] = {170.0f, 110.0f};
    const float side[2] = {20.0f, 20.0f};
    frameOf([&] {
        const float centre[2] = {160.0f, 120.0f};
        drawer->rotate(kPi / 2, centre);
        drawer->fillRect(rightOf, side, kWhiteColour, 1.0f);
    });
    EXPECT_EQ(at(160, 140), kWhite);
    EXPECT_EQ(at(152, 132), kWhite);
    EXPECT_EQ(at(180, 120), kBlack);
    frameOf([&] {
        const float centre[2] = {100.0f, 100.0f};
        drawer->rotate(kPi / 2, centre);
        const float barPos[2] = {100.0f, 95.0f};
        const float barSize[2] = {40.0f, 10.0f};
        drawer->fillRect(barPos, barSize, kBlueColour, 1.0f);
    });
    expectNear(at(100, 130), {0, 0, 255}, 2);
    EXPECT_EQ(at(130, 100), kBlack);
    EXPECT_EQ(at(52, 22), kBlack);

    frameOf([&] { drawer->fillRect(rightOf, side, kWhiteColour, 1.0f); });
    EXPECT_EQ(at(180, 120), kWhite);
    EXPECT_EQ(at(160, 140), kBlack);
}

TEST_P(GLDrawerBase, InitialiseClearsTheWindowAndBlendsPremultipliedColour) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // An area of another shape: the bars above and below it are cleared too.
    initialiseDrawer(kWidth, kHeight, 320, 180);

    read();
    ASSERT_EQ(frame.rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    EXPECT_TRUE(frameIs(kBlack)) << "window not cleared to black";
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    // The built-in line image: the 8 x 8 stripe on a texture of its own.
    const DrawerImage* line = drawer->getImage(L"-default-line-");
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->width, 8.0f);
    EXPECT_FLOAT_EQ(line->height, 8.0f);
    EXPECT_FLOAT_EQ(line->texWidth, 1.0f);
    EXPECT_NE(line->texture, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLDrawerBase, MissingGlyphsFillTheAtlasThenNewTextures) {
    ASSERT_NO_FATAL_FAILURE(loadSans());
    const unsigned int atlasTexture = drawer->getImage(L"SansA")->texture;
    const auto inkOf = [&](const std::wstring& text) {
        const float pos[2] = {20.0f, 100.0f};
        frameOf([&] { drawer->drawTextDirect(text, L"Sans", pos, 1000.0f, 0, 1.0f, kWhiteColour, 1.0f); });
        return pixelbuffers::inkBox(frame.rgb, kWidth, kHeight);
    };
    LogCapture log;
    const pixelbuffers::InkBox accented = inkOf(L"\u00e9");
    ASSERT_FALSE(accented.empty());
    expectInOrder(log.messages, {logLine(L"Loading missing glyph \u00e9 to font Sans"),
                                 logLine(L"Inserting glyph into existing atlas."),
                                 logLine(L"Glyph inserted into existing atlas.")});
    const DrawerImage* accentedImage = drawer->getImage(L"Sans\u00e9");
    ASSERT_NE(accentedImage, nullptr);
    EXPECT_EQ(accentedImage->texture, atlasTexture);
    // The accent is ink above the plain letter's top, at the same baseline.
    const pixelbuffers::InkBox plain = inkOf(L"e");
    EXPECT_LT(accented.top, plain.top - 2);
    EXPECT_NEAR(accented.bottom, plain.bottom, 1);
    // Loaded once: the next layout finds it.
    log.messages.clear();
    inkOf(L"\u00e9");
    EXPECT_FALSE(log.containsPrefix(logLine(L"Loading missing glyph")));

    // Cyrillic and Greek letters until the atlas is full.
    std::wstring many;
    for (wchar_t c = 0x0410; c <= 0x044f; ++c) {
        many += c;
    }
    for (wchar_t c = 0x0391; c <= 0x03a9; ++c) {
        many += c;
    }
    log.messages.clear();
    inkOf(many);
    ASSERT_TRUE(log.contains(logLine(L"Need new atlas to accommodate missing glyph.")));
    EXPECT_TRUE(log.contains(logLine(L"New atlas initialised.")));
    // The first glyph that did not fit starts a texture of its own at its corner; the glyphs
    // after it are there too, and they draw.
    const auto overflowing = std::find_if(many.begin(), many.end(), [&](wchar_t c) {
        const DrawerImage* image = drawer->getImage(std::wstring(L"Sans") + c);
        return image != nullptr && image->texture != atlasTexture;
    });
    ASSERT_NE(overflowing, many.end());
    const DrawerImage* first = drawer->getImage(std::wstring(L"Sans") + *overflowing);
    EXPECT_FLOAT_EQ(first->texX, 0.0f);
    EXPECT_FLOAT_EQ(first->texY, 0.0f);
    const DrawerImage* last = drawer->getImage(std::wstring(L"Sans") + many.back());
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->texture, atlasTexture);
    EXPECT_GT(last->width, 0.0f);
    EXPECT_FALSE(inkOf(std::wstring(1, many.back())).empty());
    const unsigned int overflowTexture = last->texture;

    // Releasing the font takes every glyph and both textures.
    log.messages.clear();
    drawer->releaseFont(L"Sans");
    EXPECT_EQ(log.messages.front(), logLine(L"Releasing font Sans"));
    EXPECT_EQ(log.messages.back(), logLine(L"Font Sans released."));
    EXPECT_EQ(drawer->getImage(L"SansA"), nullptr);
    EXPECT_EQ(drawer->getImage(L"Sans\u00e9"), nullptr);
    EXPECT_EQ(drawer->getImage(std::wstring(L"Sans") + many.back()), nullptr);
    EXPECT_FALSE(glIsTexture(atlasTexture));
    EXPECT_FALSE(glIsTexture(overflowTexture));
    EXPECT_TRUE(inkOf(L"Hello").empty());

    log.messages.clear();
    drawer->releaseFont(L"Sans");
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{logLine(L"Releasing font Sans"),
                                                       logLine(L"Could not find font Sans to release.")}));
}

TEST_P(GLDrawerBase, PowerOfTwo) {
    const std::array<std::array<int, 2>, 12> cases = {{{-5, 1},
                                                       {0, 1},
                                                       {1, 1},
                                                       {2, 2},
                                                       {3, 4},
                                                       {50, 64},
                                                       {64, 64},
                                                       {100, 128},
                                                       {512, 512},
                                                       {513, 1024},
                                                       {1 << 30, 1 << 30},
                                                       {(1 << 29) + 1, 1 << 30}}};
    for (const auto& [n, expected] : cases) {
        EXPECT_EQ(GetParam().powerOfTwo(n), expected) << "n = " << n;
    }
}

// The enlarged buffer, byte for byte: each row goes on with four copies of its last alpha, and
// the rows added repeat the last row so continued.
TEST_P(GLDrawerBase, MakePowerOfTwoPadsWithTheLastBytes) {
    struct Case {
        int width, height;
        int textureWidth, textureHeight;
        std::vector<unsigned char> source;
        std::vector<unsigned char> expected;
    };
    const std::vector<Case> cases = {
        // 3 x 2: each row's fourth pixel is four copies of that row's last alpha; no rows added.
        {3,
         2,
         4,
         2,
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  //
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12, 12, 12, 12,  //
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 32, 32, 32}},
        // 2 x 3: no columns added; row 3 is a copy of row 2.
        {2,
         3,
         2,
         4,
         {1,  2,  3,  4,  5,  6,  7,  8,   //
          11, 12, 13, 14, 15, 16, 17, 18,  //
          21, 22, 23, 24, 25, 26, 27, 28},
         {1,  2,  3,  4,  5,  6,  7,  8,   //
          11, 12, 13, 14, 15, 16, 17, 18,  //
          21, 22, 23, 24, 25, 26, 27, 28,  //
          21, 22, 23, 24, 25, 26, 27, 28}},
        // 3 x 3: both; the added row repeats the last row with its padding.
        {3,
         3,
         4,
         4,
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  //
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,  //
          41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52},
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12, 12, 12, 12,  //
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 32, 32, 32,  //
          41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 52, 52, 52, 52,  //
          41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 52, 52, 52, 52}},
        // One column, one row.
        {1,
         3,
         1,
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12}},
        {3,
         1,
         4,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0}},
    };
    // More, whose expected bytes follow the same rule.
    std::vector<Case> all = cases;
    for (const auto& [width, height, textureWidth, textureHeight] :
         std::array<std::array<int, 4>, 4>{{{3, 2, 4, 2}, {2, 3, 2, 4}, {100, 50, 128, 64}, {5, 5, 8, 8}}}) {
        Case c{width, height, textureWidth, textureHeight, {}, {}};
        c.source.resize(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < c.source.size(); ++i) {
            c.source[i] = static_cast<unsigned char>(i * 7 + 3);
        }
        const size_t sourceRow = static_cast<size_t>(width) * 4;
        for (int y = 0; y < textureHeight; ++y) {
            const size_t sourceY = static_cast<size_t>(std::min(y, height - 1));
            for (size_t column = 0; column < static_cast<size_t>(textureWidth) * 4; ++column) {
                c.expected.push_back(c.source[sourceY * sourceRow + std::min(column, sourceRow - 1)]);
            }
        }
        all.push_back(std::move(c));
    }
    for (const Case& c : all) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto* source = new unsigned char[c.source.size()];
        std::copy(c.source.begin(), c.source.end(), source);
        LogCapture log;
        int textureWidth = 0;
        int textureHeight = 0;
        std::unique_ptr<unsigned char[]> enlarged(
            GetParam().makePowerOfTwo(source, c.width, c.height, textureWidth, textureHeight));
        EXPECT_EQ(textureWidth, c.textureWidth);
        EXPECT_EQ(textureHeight, c.textureHeight);
        const std::vector<unsigned char> bytes(
            enlarged.get(), enlarged.get() + static_cast<size_t>(textureWidth) * textureHeight * 4);
        EXPECT_EQ(bytes, c.expected);
        const std::wstring sizes = std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) +
                                   L"(image) : " + std::to_wstring(c.textureWidth) + L"x" +
                                   std::to_wstring(c.textureHeight) + L"(texture)";
        EXPECT_EQ(log.messages,
                  (std::vector<std::wstring>{logLine(L"Image is not power-of-two. Making it so."),
                                             logLine(L"Updated image dimensions: " + sizes)}));
    }
}

// No window and no context: construction, the lookups and destruction make no OpenGL call.
TEST_P(GLDrawerBase, ConstructsWithoutOpenGL) {
    ASSERT_EQ(window, nullptr);
    std::unique_ptr<::Drawer> offline = GetParam().make();
    EXPECT_FLOAT_EQ(offline->getDrawingAreaSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(offline->getDrawingAreaSize()[1], 720.0f);
    EXPECT_FLOAT_EQ(offline->getWindowSize()[0], 1280.0f);
    EXPECT_FLOAT_EQ(offline->getWindowSize()[1], 720.0f);
    EXPECT_EQ(offline->getImage(L"-default-line-"), nullptr);
    EXPECT_EQ(offline->getImage(L"-frame-buffer-image-"), nullptr);
    EXPECT_EQ(offline->getFrameBufferImageName(), L"-frame-buffer-image-");
    offline.reset();
}

// The frame buffer's colour image covers the drawing area with the whole of its texture.
TEST_P(GLDrawerBase, TheFrameBufferImageCoversTheDrawingArea) {
    for (const auto& [areaWidth, areaHeight] :
         std::array<std::array<int, 2>, 2>{{{kWidth, kHeight}, {320, 180}}}) {
        SCOPED_TRACE(testing::Message() << "area " << areaWidth << "x" << areaHeight);
        initialiseDrawer(kWidth, kHeight, areaWidth, areaHeight);
        const DrawerImage* image = drawer->getImage(drawer->getFrameBufferImageName());
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->texture, 0u);
        EXPECT_TRUE(glIsTexture(image->texture));
        EXPECT_FLOAT_EQ(image->width, static_cast<float>(areaWidth));
        EXPECT_FLOAT_EQ(image->height, static_cast<float>(areaHeight));
        EXPECT_FLOAT_EQ(image->texX, 0.0f);
        EXPECT_FLOAT_EQ(image->texY, 0.0f);
        EXPECT_FLOAT_EQ(image->texWidth, 1.0f);
        EXPECT_FLOAT_EQ(image->texHeight, 1.0f);
    }
}

// A renderer follows a window of another size as initialise would have set it up for that size,
// through one path (resize) for both: sizes, viewport and projection; the frame buffer keeps its
// texture and gets the new drawing area's size only when that changed; nothing is loaded again.
TEST_P(GLDrawerBase, ResizeFollowsTheWindowAndKeepsWhatIsLoaded) {
    initialiseDrawer(kWidth, kHeight, 1280, 720, ::Drawer::MatchWindowAspect);
    loadSolid(L"Solid", 8, 8, {255, 255, 255, 255});
    const DrawerImage solidBefore = *drawer->getImage(L"Solid");
    const unsigned int lineTexture = drawer->getImage(L"-default-line-")->texture;
    const unsigned int frameTexture = drawer->getImage(L"-frame-buffer-image-")->texture;

    struct Case {
        int windowWidth, windowHeight;
        int mode;
        float areaHeight;
        std::array<GLint, 4> viewport;
        bool frameBufferResized;
    };
    // Every window here fits in the test's real window, so its pixels can be read.
    const Case cases[] = {
        {200, 100, ::Drawer::MatchWindowAspect, 640.0f, {0, 0, 200, 100}, true},
        // The same aspect: the drawing area keeps its size, and so does the frame buffer.
        {300, 150, ::Drawer::MatchWindowAspect, 640.0f, {0, 0, 300, 150}, false},
        {kWidth, kHeight, ::Drawer::MatchWindowAspect, 960.0f, {0, 0, kWidth, kHeight}, true},
        // KeepRatio keeps the area and centres it: bars left and right.
        {200, 100, ::Drawer::KeepRatio, 720.0f, {11, 0, 177, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "window " << c.windowWidth << "x" << c.windowHeight << " mode " << c.mode);
        settings.scalingMode = c.mode;
        LogCapture log;
        drawer->resize(c.windowWidth, c.windowHeight, settings);

        EXPECT_FLOAT_EQ(drawer->getWindowSize()[0], static_cast<float>(c.windowWidth));
        EXPECT_FLOAT_EQ(drawer->getWindowSize()[1], static_cast<float>(c.windowHeight));
        EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[0], 1280.0f);
        EXPECT_FLOAT_EQ(drawer->getDrawingAreaSize()[1], c.areaHeight);
        EXPECT_EQ(viewportNow(), c.viewport);
        expectMatrix(GetParam().projection(), GetParam().ortho(1280.0f, c.areaHeight));
        glViewport(1, 2, 3, 4);
        drawer->resetViewport();
        EXPECT_EQ(viewportNow(), c.viewport) << "the viewport record follows";
        EXPECT_EQ(log.contains(logLine(L"Frame buffer resized to 1280x" +
                                       std::to_wstring(static_cast<int>(c.areaHeight)) + L".")),
                  c.frameBufferResized);
        EXPECT_FALSE(log.containsPrefix(logLine(L"Could not")));
        EXPECT_FALSE(log.containsPrefix(logLine(L"Loading default shader")));
        EXPECT_FALSE(log.containsPrefix(logLine(L"Single image"))) << "nothing is loaded again";

        // Loaded images keep their textures; the frame buffer's image keeps its texture too,
        // with storage of the new area's size.
        const DrawerImage* solid = drawer->getImage(L"Solid");
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->texture, solidBefore.texture);
        EXPECT_TRUE(glIsTexture(solid->texture));
        EXPECT_EQ(drawer->getImage(L"-default-line-")->texture, lineTexture);
        const DrawerImage* frameImage = drawer->getImage(L"-frame-buffer-image-");
        ASSERT_NE(frameImage, nullptr);
        EXPECT_EQ(frameImage->texture, frameTexture);
        EXPECT_FLOAT_EQ(frameImage->width, 1280.0f);
        EXPECT_FLOAT_EQ(frameImage->height, c.areaHeight);
        GLint storage[2] = {0, 0};
        glBindTexture(GL_TEXTURE_2D, frameTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &storage[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &storage[1]);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(storage[0], 1280);
        EXPECT_EQ(storage[1], static_cast<GLint>(c.areaHeight));

        // Drawn in the new sizes: the top-left quarter of the area is the window's top-left
        // quarter (inside the viewport); the frame buffer's texture, filled whole and laid over
        // the area whole, fills the viewport whole.
        pixelbuffers::Frame shown{c.windowWidth, c.windowHeight, {}};
        const float quarter[2] = {640.0f, c.areaHeight / 2.0f};
        const float area[2] = {1280.0f, c.areaHeight};
        drawer->beginFrame();
        drawer->fillRect(kOrigin, quarter, kRedColour, 1.0f);
        drawer->readPixels(shown.rgb);
        const int left = c.viewport[0];
        const int width = c.viewport[2];
        EXPECT_EQ(shown.at(left + width / 4, c.windowHeight / 4), kRed);
        EXPECT_EQ(shown.at(left + width * 3 / 4, c.windowHeight * 3 / 4), kBlack);
        drawer->endFrame();

        drawer->beginFrame();
        drawer->beginFrameBuffer();
        drawer->fillRect(kOrigin, area, kGreenColour, 1.0f);
        drawer->endFrameBuffer();
        drawer->drawTiledImage(L"-frame-buffer-image-", kOrigin, area, kOrigin, kUnitScale, kWhiteColour,
                               1.0f);
        drawer->readPixels(shown.rgb);
        drawer->endFrame();
        for (const auto& [x, y] :
             std::array<std::array<int, 2>, 4>{{{left + 1, 1},
                                                {left + width - 2, 1},
                                                {left + 1, c.windowHeight - 2},
                                                {left + width - 2, c.windowHeight - 2}}}) {
            EXPECT_EQ(shown.at(x, y), kGreen) << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, GLDrawerBase, testing::Values(kShaderRenderer, kFixedFunctionRenderer),
                         [](const testing::TestParamInfo<Renderer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace drawercontract
