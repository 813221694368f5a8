/*
 * Turns RGBA pixel buffers into OpenGL textures and describes parts of them as DrawerImage values.
 * Pixels are drawn or decoded, enlarged by padToPowerOfTwo where a caller needs it, and uploaded
 * by createTexture; atlasEntryImage then works out the size and texture coordinates of one entry.
 * Fonts begin in createFont, which fills in a DrawerFont's glyphs, and gain later glyphs through
 * uploadGlyph, which reads the font's atlas and, for a partial update, its texture. The pixel
 * buffers returned here are new[] arrays that the caller owns.
 */
#include "engine/drawing/GLTextures.h"

// GLEW before any other OpenGL header.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"

// The built-in PNG, compiled into the program from assets/DefaultLine.png.
extern const unsigned char DefaultLine_png[];
extern const unsigned int DefaultLine_png_size;

namespace gltextures {

namespace {

constexpr unsigned char kDefaultLineAlpha[kDefaultLineWidth] = {2, 33, 192, 255, 255, 192, 33, 2};

}  // namespace

unsigned char* drawDefaultLinePixels() {
    auto* pixels = new unsigned char[kDefaultLineWidth * kDefaultLineHeight * 4];
    for (int y = 0; y < kDefaultLineHeight; ++y) {
        for (int x = 0; x < kDefaultLineWidth; ++x) {
            unsigned char* pixel = pixels + (y * kDefaultLineWidth + x) * 4;
            // White premultiplied by alpha.
            std::fill(pixel, pixel + 4, kDefaultLineAlpha[x]);
        }
    }
    return pixels;
}

unsigned char* loadDefaultLinePixels(const wchar_t* rendererName) {
    LoadedImage image =
        SDL2_0ImageLoader().loadFromMemory(DefaultLine_png, static_cast<int>(DefaultLine_png_size));
    // The caller gets a bare pointer with no size and can only go by the two constants, so a
    // picture of other dimensions is refused just like a failed decode.
    if (image.pixels && image.width == kDefaultLineWidth && image.height == kDefaultLineHeight) {
        return image.release();
    }
    LOG(rendererName << L": The built-in line image could not be decoded; drawing it instead.");
    return drawDefaultLinePixels();
}

int powerOfTwo(int n) {
    int result = 1;
    // The second condition stops at 2^30, because one more doubling would overflow int. A larger n
    // therefore gets a result smaller than itself; zero and negative values never enter the loop
    // and give 1.
    while (result < n && result < kMaxDimension) {
        result *= 2;
    }
    return result;
}

std::shared_ptr<FontAtlas> createFont(const wchar_t* renderer, FontAtlas::Creator& creator,
                                      std::map<std::wstring, DrawerFont>& fonts,
                                      const std::wstring& fontFileName, float pixelSize,
                                      const std::wstring& fontName) {
    const std::wstring path = FontAtlas::findFontFile(fontFileName);
    LOG(renderer << L": Loading font face " << fontFileName << L" to " << fontName);
    if (path.empty() || !FilePath(path).exists()) {
        LOG(renderer << L": Font file " << path << L" doesn't exist.");
        return nullptr;
    }
    // A second atlas under the same name would register its glyphs over the first one's.
    if (fonts.find(fontName) != fonts.end()) {
        LOG(renderer << L": Font " << fontName << L" is loaded already; it stays as it is.");
        return nullptr;
    }
    // The atlas creator is handed only font.glyphs, so font.atlas and font.texture are still unset
    // on return and the caller has to fill them in.
    DrawerFont& font = fonts[fontName];
    std::shared_ptr<FontAtlas> atlas = creator.create(path, pixelSize, font.glyphs, fontName);
    if (atlas == nullptr || font.glyphs.empty() || atlas->numImages < 1) {
        LOG(renderer << L": Could not load font file: " << path);
        // Without this, the half-made entry would make the check above refuse a later attempt
        // under the same name. `font` refers to the erased entry and must not be used from here
        // on.
        fonts.erase(fontName);
        return nullptr;
    }
    return atlas;
}

// The source is only read and stays with the caller. Width and height must be at least 1 because
// the last byte of a row and the row at height - 1 are read back; a source larger than the texture
// size would be written past the buffer.
unsigned char* padToPowerOfTwo(const unsigned char* rgba, int width, int height, int textureWidth,
                               int textureHeight) {
    const std::size_t sourceRowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t rowBytes = static_cast<std::size_t>(textureWidth) * 4;
    auto* enlarged = new unsigned char[rowBytes * static_cast<std::size_t>(textureHeight)]();

    for (int y = 0; y < height; ++y) {
        const unsigned char* source = rgba + static_cast<std::size_t>(y) * sourceRowBytes;
        unsigned char* row = enlarged + static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(row, source, sourceRowBytes);
        // With width 3 and textureWidth 4, 12 bytes are copied and bytes 12 to 15 all take the
        // value of byte 11. Equal widths leave an empty range.
        std::fill(row + sourceRowBytes, row + rowBytes, source[sourceRowBytes - 1]);
    }
    // The rows below repeat the last source row continued the same way: the last row written.
    const unsigned char* lastRow = enlarged + static_cast<std::size_t>(height - 1) * rowBytes;
    for (int y = height; y < textureHeight; ++y) {
        std::memcpy(enlarged + static_cast<std::size_t>(y) * rowBytes, lastRow, rowBytes);
    }
    return enlarged;
}

// Only level 0 is ever uploaded, while OpenGL's default minifying filter expects mipmaps and would
// treat the texture as incomplete. Clamping keeps linear sampling at one edge from blending in
// texels of the opposite edge.
void setClampedLinear() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

unsigned int createTexture(const unsigned char* rgba, int textureWidth, int textureHeight) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    setClampedLinear();
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

DrawerImage atlasEntryImage(const TextureAtlasEntry& entry, float scaleX, float scaleY, int textureWidth,
                            int textureHeight, unsigned int texture) {
    DrawerImage image;
    // The entry's share of the image's own width and height.
    image.width = entry.w * scaleX * static_cast<float>(textureWidth);
    image.height = entry.h * scaleY * static_cast<float>(textureHeight);
    // Entry fields are fractions of the atlas image; the scale turns them into fractions of the
    // padded texture. For w = 0.25 in a 512-pixel image padded to 1024, scaleX is 0.5, so texWidth
    // is 0.125 and width is 128 pixels.
    image.texX = entry.x * scaleX;
    image.texY = entry.y * scaleY;
    image.texWidth = entry.w * scaleX;
    image.texHeight = entry.h * scaleY;
    image.texture = texture;
    return image;
}

DrawerImage uploadGlyph(DrawerFont& font, const TextureAtlasEntry& entry, const unsigned char* pixels,
                        int width, int height, bool fullUpdate) {
    const auto atlasSize = static_cast<float>(font.atlas->getAtlasSize());
    DrawerImage image;
    if (fullUpdate) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        font.texture = texture;
        // Here width and height measure the whole atlas, so the glyph's own size comes from its
        // entry: 0.125 of a 512-pixel atlas is 64 pixels.
        image.width = atlasSize * entry.w;
        image.height = atlasSize * entry.h;
    } else {
        glBindTexture(GL_TEXTURE_2D, font.texture);
        // The entry's fractions become a texel offset: x = 0.25 in a 512-pixel atlas is column
        // 128.
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(atlasSize * entry.x),
                        static_cast<GLint>(atlasSize * entry.y), width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels);
        image.width = static_cast<float>(width);
        image.height = static_cast<float>(height);
    }
    // Acts on the texture that either branch left bound, so it has to come before any other bind.
    setClampedLinear();
    image.texX = entry.x;
    image.texY = entry.y;
    image.texWidth = entry.w;
    image.texHeight = entry.h;
    image.texture = font.texture;
    return image;
}

}  // namespace gltextures
