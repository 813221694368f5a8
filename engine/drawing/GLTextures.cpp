#include "engine/drawing/GLTextures.h"

// GLEW before any other OpenGL header.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace gltextures {

int powerOfTwo(int n) {
    int result = 1;
    while (result < n && result < kMaxDimension) {
        result *= 2;
    }
    return result;
}

unsigned char* padToPowerOfTwo(const unsigned char* rgba, int width, int height, int textureWidth,
                               int textureHeight) {
    const std::size_t sourceRowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t rowBytes = static_cast<std::size_t>(textureWidth) * 4;
    auto* enlarged = new unsigned char[rowBytes * static_cast<std::size_t>(textureHeight)]();

    for (int y = 0; y < height; ++y) {
        const unsigned char* source = rgba + static_cast<std::size_t>(y) * sourceRowBytes;
        unsigned char* row = enlarged + static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(row, source, sourceRowBytes);
        std::fill(row + sourceRowBytes, row + rowBytes, source[sourceRowBytes - 1]);
    }
    // The rows below repeat the last source row continued the same way: the last row written.
    const unsigned char* lastRow = enlarged + static_cast<std::size_t>(height - 1) * rowBytes;
    for (int y = height; y < textureHeight; ++y) {
        std::memcpy(enlarged + static_cast<std::size_t>(y) * rowBytes, lastRow, rowBytes);
    }
    return enlarged;
}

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
    image.texX = entry.x * scaleX;
    image.texY = entry.y * scaleY;
    image.texWidth = entry.w * scaleX;
    image.texHeight = entry.h * scaleY;
    image.texture = texture;
    return image;
}

DrawerImage uploadGlyph(DrawerFont& font, const TextureAtlasEntry& entry, const unsigned char* pixels, int width,
                        int height, bool fullUpdate) {
    const auto atlasSize = static_cast<float>(font.atlas->getAtlasSize());
    DrawerImage image;
    if (fullUpdate) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        font.texture = texture;
        image.width = atlasSize * entry.w;
        image.height = atlasSize * entry.h;
    } else {
        glBindTexture(GL_TEXTURE_2D, font.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(atlasSize * entry.x),
                        static_cast<GLint>(atlasSize * entry.y), width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        image.width = static_cast<float>(width);
        image.height = static_cast<float>(height);
    }
    setClampedLinear();
    image.texX = entry.x;
    image.texY = entry.y;
    image.texWidth = entry.w;
    image.texHeight = entry.h;
    image.texture = font.texture;
    return image;
}

}  // namespace gltextures
