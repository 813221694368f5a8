// Images and texture atlases of the shader renderer. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "DrawInputs.h"
#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "TestSupport.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/TextureAtlas.h"

namespace glimages {

using drawinputs::entry;
using drawinputs::TestAtlas;
using pixelbuffers::countLiveObjects;
using pixelbuffers::LiveObjects;
using pixelbuffers::makeNumbered;
using pixelbuffers::makeSolid;
using pixelbuffers::Rgba;
using testsupport::LogCapture;

// The suite carries the class's name; inside this namespace it names the fixture.
using GLESDrawer = GLDrawerFixture;

const std::wstring kNotPowerOfTwoLine = L"GLESDrawer: Image is not power-of-two. Making it so.";

TEST_F(GLESDrawer, PowerOfTwo) {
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
        EXPECT_EQ(::GLESDrawer::powerOfTwo(n), expected) << "n = " << n;
    }
}

// makePowerOfTwo as a pure function: the exact bytes of the enlarged buffer.
TEST_F(GLESDrawer, MakePowerOfTwoPadsWithTheLastBytes) {
    struct Case {
        int width, height;
        int textureWidth, textureHeight;
        std::vector<unsigned char> source;
        std::vector<unsigned char> expected;
        const wchar_t* sizeLine;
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
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 32, 32, 32},
         L"GLESDrawer: Updated image dimensions: 3x2(image) : 4x2(texture)"},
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
          21, 22, 23, 24, 25, 26, 27, 28},
         L"GLESDrawer: Updated image dimensions: 2x3(image) : 2x4(texture)"},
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
          41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 52, 52, 52, 52},
         L"GLESDrawer: Updated image dimensions: 3x3(image) : 4x4(texture)"},
        // One column, one row.
        {1,
         3,
         1,
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12},
         L"GLESDrawer: Updated image dimensions: 1x3(image) : 1x4(texture)"},
        {3,
         1,
         4,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0},
         L"GLESDrawer: Updated image dimensions: 3x1(image) : 4x1(texture)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto* source = new unsigned char[c.source.size()];
        std::copy(c.source.begin(), c.source.end(), source);
        LogCapture log;
        int textureWidth = 0;
        int textureHeight = 0;
        std::unique_ptr<unsigned char[]> enlarged(
            ::GLESDrawer::makePowerOfTwo(source, c.width, c.height, textureWidth, textureHeight));
        EXPECT_EQ(textureWidth, c.textureWidth);
        EXPECT_EQ(textureHeight, c.textureHeight);
        const std::vector<unsigned char> bytes(
            enlarged.get(), enlarged.get() + static_cast<size_t>(textureWidth) * textureHeight * 4);
        EXPECT_EQ(bytes, c.expected);
        EXPECT_EQ(log.messages, (std::vector<std::wstring>{kNotPowerOfTwoLine, c.sizeLine}));
    }
}

// Each single image has a quad of its own: (x, y, u, v) in strip order, over the image's part
// of its texture.
TEST_F(GLESDrawer, LoadSingleImageGivesTheImageItsOwnQuad) {
    initialiseForWindow(320, 240);
    drawer->loadSingleImage(makeSolid(100, 50, Rgba{255, 255, 255, 255}), 100, 50, L"Wide");
    const DrawerImage* image = drawer->getImage(L"Wide");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->firstVertex, 0);
    ASSERT_NE(image->vertexArray, 0u);
    EXPECT_TRUE(glIsVertexArray(image->vertexArray));
    EXPECT_EQ(pixelbuffers::bufferFloats(image->vertexBuffer),
              (std::vector<float>{0, 0, 0, 0, 0, 50, 0, 0.78125f, 100, 0, 0.78125f, 0, 100, 50, 0.78125f,
                                  0.78125f}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What reaches the texture: the pixels unchanged, padded as makePowerOfTwo pads them.
TEST_F(GLESDrawer, TexturesHoldTheUploadedPixels) {
    initialiseForWindow(320, 240);
    struct Case {
        int width, height;
        int textureWidth, textureHeight;
    };
    const Case cases[] = {{3, 2, 4, 2}, {2, 3, 2, 4}, {5, 3, 8, 4}, {4, 4, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::wstring name = L"Numbered" + std::to_wstring(c.width) + L"x" + std::to_wstring(c.height);
        drawer->loadSingleImage(makeNumbered(c.width, c.height), c.width, c.height, name);
        const DrawerImage* image = drawer->getImage(name);
        ASSERT_NE(image, nullptr);
        const std::vector<unsigned char> texels = pixelbuffers::textureBytes(image->texture);
        ASSERT_EQ(texels.size(), static_cast<size_t>(c.textureWidth) * c.textureHeight * 4);
        for (int y = 0; y < c.textureHeight; ++y) {
            for (int x = 0; x < c.textureWidth; ++x) {
                const int sourceY = std::min(y, c.height - 1);
                const Rgba lastPixel = {static_cast<unsigned char>(c.width - 1),
                                        static_cast<unsigned char>(sourceY),
                                        static_cast<unsigned char>(16 * sourceY + c.width - 1),
                                        static_cast<unsigned char>(200 + c.width - 1)};
                // Inside the image: its own pixel; beside it: four copies of the row's last alpha.
                const Rgba expected =
                    x < c.width ? Rgba{static_cast<unsigned char>(x), static_cast<unsigned char>(sourceY),
                                       static_cast<unsigned char>(16 * sourceY + x),
                                       static_cast<unsigned char>(200 + x)}
                                : Rgba{lastPixel[3], lastPixel[3], lastPixel[3], lastPixel[3]};
                const size_t index = (static_cast<size_t>(y) * c.textureWidth + x) * 4;
                const Rgba actual = {texels[index], texels[index + 1], texels[index + 2], texels[index + 3]};
                EXPECT_EQ(actual, expected) << "texel " << x << "," << y;
            }
        }
    }
}

// An atlas has one texture, one vertex array and one buffer, with a quad per entry.
TEST_F(GLESDrawer, AtlasEntriesShareOneVertexArray) {
    initialiseForWindow(320, 240);
    TestAtlas atlas({entry(L"Flower", 0.4912109375f, 0.0f, 0.125f, 0.25f, L"Main"),
                     entry(L"Blob", 0.0f, 0.5f, 0.0625f, 0.125f, L"Main"),
                     entry(L"Wide", 0.25f, 0.75f, 0.5f, 0.25f, L"Main")});
    const LiveObjects before = countLiveObjects();
    drawer->loadTextureAtlas(makeSolid(1024, 512, Rgba{9, 9, 9, 9}), 1024, 512, &atlas);
    const LiveObjects after = countLiveObjects();
    EXPECT_EQ(after.textures, before.textures + 1);
    EXPECT_EQ(after.vertexArrays, before.vertexArrays + 1);
    EXPECT_EQ(after.buffers, before.buffers + 1);

    const DrawerImage* flower = drawer->getImage(L"Flower");
    const DrawerImage* blob = drawer->getImage(L"Blob");
    const DrawerImage* wide = drawer->getImage(L"Wide");
    ASSERT_NE(flower, nullptr);
    ASSERT_NE(blob, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(flower->firstVertex, 0);
    EXPECT_EQ(blob->firstVertex, 4);
    EXPECT_EQ(wide->firstVertex, 8);
    for (const DrawerImage* image : {blob, wide}) {
        EXPECT_EQ(image->vertexArray, flower->vertexArray);
        EXPECT_EQ(image->vertexBuffer, flower->vertexBuffer);
    }

    const std::vector<float> vertices = pixelbuffers::bufferFloats(flower->vertexBuffer);
    ASSERT_EQ(vertices.size(), 48u);
    const std::vector<float> blobQuad(vertices.begin() + 16, vertices.begin() + 32);
    EXPECT_EQ(blobQuad, (std::vector<float>{0, 0, 0, 0.5f, 0, 64, 0, 0.625f, 64, 0, 0.0625f, 0.5f, 64, 64,
                                            0.0625f, 0.625f}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace glimages
