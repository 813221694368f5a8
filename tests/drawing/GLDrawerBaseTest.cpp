// The contract both OpenGL renderers promise, run once against each: images that are not
// loaded, empty entries, loads and releases, duplicates, fonts and late glyphs, blend modes and
// the fallback line. What only one renderer does is pinned in its own suite. Needs a display:
// run under xvfb-run.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "TestSupport.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"
#include "engine/drawing/TextLayout.h"
#include "engine/drawing/TextureAtlas.h"
#include "StandInGame.h"

namespace drawercontract {

using pixelbuffers::countLiveObjects;
using pixelbuffers::LiveObjects;
using pixelbuffers::makeSolid;
using pixelbuffers::Rgba;
using testsupport::LogCapture;
using Pixel = std::array<int, 3>;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

const Pixel kBlack = {0, 0, 0};
const Pixel kRed = {255, 0, 0};
const Pixel kGrey = {128, 128, 128};
const float kWhiteColour[3] = {1.0f, 1.0f, 1.0f};
const float kRedColour[3] = {1.0f, 0.0f, 0.0f};
const float kGreenColour[3] = {0.0f, 1.0f, 0.0f};
const float kGreyColour[3] = {0.5f, 0.5f, 0.5f};
const float kUnitScale[2] = {1.0f, 1.0f};
const float kOrigin[2] = {0.0f, 0.0f};

// One renderer under test and the texts its log lines start with.
struct Renderer {
    const char* name;
    std::wstring prefix;
    // What comes before the image or atlas name in a line that refuses a load.
    std::wstring singleImageRefusal;
    std::wstring atlasRefusal;
    // The whole line for an atlas without entries.
    std::wstring atlasWithoutImages;
    std::unique_ptr<::Drawer> (*make)();
};

void PrintTo(const Renderer& renderer, std::ostream* out) {
    *out << renderer.name;
}

const Renderer kShaderRenderer = {"GLESDrawer",
                                  L"GLESDrawer",
                                  L"GLESDrawer: Could not load image ",
                                  L"GLESDrawer: Could not load image << ",
                                  L"GLESDrawer: Could not load texture atlas: it has no images.",
                                  [] { return std::unique_ptr<::Drawer>(std::make_unique<::GLESDrawer>()); }};
const Renderer kFixedFunctionRenderer = {
    "GLImmediateDrawer",
    L"GLImmediateDrawer",
    L"GLImmediateDrawer: loadSingleImage() could not load image << ",
    L"GLImmediateDrawer: loadTextureAtlas() could not load image << ",
    L"GLImmediateDrawer: loadTextureAtlas() could not load an atlas without images.",
    [] { return std::unique_ptr<::Drawer>(std::make_unique<::GLImmediateDrawer>()); }};

// An atlas description owning its entries, as the game's static atlases do.
class TestAtlas : public TextureAtlas {
public:
    explicit TestAtlas(std::vector<TextureAtlasEntry> entryList) : entries(std::move(entryList)) {
        numImages = static_cast<int>(entries.size());
        images = entries.empty() ? nullptr : entries.data();
    }

private:
    std::vector<TextureAtlasEntry> entries;
};

TextureAtlasEntry entry(const wchar_t* name, float x, float y, float w, float h,
                        const wchar_t* atlasName = L"TestAtlas") {
    return TextureAtlasEntry{name, atlasName, x, y, w, h};
}

// A connected line of `count` points from (x0, y) to the right, `step` apart, in red.
struct Line {
    std::vector<Point2f> points;
    std::vector<float> halfWidths;
    std::vector<ColourRGB> colours;
    std::vector<float> alphas;
};
Line horizontalLine(int count, float x0, float y, float step) {
    Line line;
    for (int i = 0; i < count; ++i) {
        line.points.push_back({x0 + step * static_cast<float>(i), y});
        line.halfWidths.push_back(4.0f);
        line.colours.push_back({1.0f, 0.0f, 0.0f});
        line.alphas.push_back(1.0f);
    }
    return line;
}

// A renderer of the kind the parameter names, initialised for a 320 x 240 window whose
// drawing area is the same size, one unit per pixel.
class ContractFixture : public testing::TestWithParam<Renderer> {
protected:
    void SetUp() override {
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

    // The renderer's log text: its prefix, ": " and `text`.
    [[nodiscard]] static std::wstring logLine(const std::wstring& text) {
        return GetParam().prefix + L": " + text;
    }

    void read() { drawer->readPixels(frame); }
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
        drawer->fillRect(kOrigin, size, colour, 1.0f);
    }
    // The frame after `draw`, drawn between beginFrame and endFrame.
    template <typename Draw>
    std::vector<unsigned char> frameOf(Draw draw) {
        drawer->beginFrame();
        draw();
        read();
        drawer->endFrame();
        return frame;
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
    std::vector<unsigned char> frame;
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

INSTANTIATE_TEST_SUITE_P(Renderers, GLDrawerBase, testing::Values(kShaderRenderer, kFixedFunctionRenderer),
                         [](const testing::TestParamInfo<Renderer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace drawercontract
