// What the shader renderer keeps for images and atlases that is its own: a quad per image in
// vertex arrays, and the bytes its textures hold. The loads both renderers share are pinned in
// GLDrawerBaseTest.cpp. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "DrawInputs.h"
#include "GLTestWindow.h"
#include "PixelBuffers.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/TextureAtlas.h"

namespace glimages {

using drawinputs::TestAtlas;
using pixelbuffers::countLiveObjects;
using pixelbuffers::LiveObjects;
using pixelbuffers::makeNumbered;
using pixelbuffers::makeSolid;
using pixelbuffers::Rgba;

// The suite carries the class's name; inside this namespace it names the fixture.
using GLESDrawer = GLDrawerFixture;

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
    TestAtlas atlas(drawinputs::mainAtlasEntries());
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
