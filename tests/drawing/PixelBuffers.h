#pragma once

// Pixel buffers for the renderer's image tests, counters of live OpenGL objects, and where ink
// lies in a frame read back.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace pixelbuffers {

using Rgba = std::array<unsigned char, 4>;

// A width x height RGBA buffer from new[], as the renderer takes it over; pixel(x, y) gives
// each pixel, rows from the top.
inline unsigned char* makePixels(int width, int height, const std::function<Rgba(int x, int y)>& pixel) {
    auto* buffer = new unsigned char[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba value = pixel(x, y);
            for (int channel = 0; channel < 4; ++channel) {
                buffer[(static_cast<std::size_t>(y) * width + x) * 4 + channel] = value[channel];
            }
        }
    }
    return buffer;
}

inline unsigned char* makeSolid(int width, int height, Rgba value) {
    return makePixels(width, height, [value](int, int) { return value; });
}

// Every pixel different, so that a misplaced byte shows: (x, y, 16 x y + x, 200 + x).
inline unsigned char* makeNumbered(int width, int height) {
    return makePixels(width, height, [](int x, int y) {
        return Rgba{static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                    static_cast<unsigned char>(16 * y + x), static_cast<unsigned char>(200 + x)};
    });
}

// The pixels of a texture's level 0, rows as OpenGL stores them (the first uploaded row first).
inline std::vector<unsigned char> textureBytes(GLuint texture) {
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!bytes.empty()) {
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return bytes;
}

inline std::array<GLint, 2> textureSize(GLuint texture) {
    std::array<GLint, 2> size{};
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    return size;
}

inline GLint textureParameter(GLuint texture, GLenum parameter) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// The floats of a buffer object.
inline std::vector<float> bufferFloats(GLuint buffer) {
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<float> values(static_cast<std::size_t>(bytes) / sizeof(float));
    if (!values.empty()) {
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(values.size() * sizeof(float)),
                           values.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

// How many textures, vertex arrays and buffers exist among the first few thousand names (the
// tests make far fewer than that).
struct LiveObjects {
    int textures = 0;
    int vertexArrays = 0;
    int buffers = 0;

    bool operator==(const LiveObjects&) const = default;
};

inline LiveObjects countLiveObjects() {
    constexpr GLuint kNamesToScan = 4096;
    LiveObjects live;
    for (GLuint name = 1; name <= kNamesToScan; ++name) {
        live.textures += glIsTexture(name) == GL_TRUE ? 1 : 0;
        live.vertexArrays += glIsVertexArray(name) == GL_TRUE ? 1 : 0;
        live.buffers += glIsBuffer(name) == GL_TRUE ? 1 : 0;
    }
    return live;
}

// A frame as readPixels gives it (bottom row first), looked at from the window's top-left.
struct Frame {
    int width;
    int height;
    std::vector<unsigned char> rgb;

    [[nodiscard]] std::array<int, 3> at(int x, int y) const {
        const std::size_t index = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
        return {rgb[index], rgb[index + 1], rgb[index + 2]};
    }
    // Whether every pixel has this value.
    [[nodiscard]] bool is(const std::array<int, 3>& value) const {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y) != value) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Where ink (any pixel that is not black) lies in a frame as readPixels gives it (bottom row
// first), in window pixels from the top-left; empty (left > right) when there is none.
struct InkBox {
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -1;
    int bottom = -1;
    [[nodiscard]] bool empty() const { return left > right; }
    [[nodiscard]] int height() const { return bottom - top + 1; }
};

inline InkBox inkBox(const std::vector<unsigned char>& rgb, int width, int height) {
    InkBox box;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t index = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
            if (rgb[index] + rgb[index + 1] + rgb[index + 2] > 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

}  // namespace pixelbuffers
