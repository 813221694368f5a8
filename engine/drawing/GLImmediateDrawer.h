#pragma once

// The fixed-function renderer, the fallback for OpenGL without GLSL 1.20 or vertex array
// objects (GameSettings::createDrawer picks it when GLESDrawer::isSupported fails, or when it is
// asked for by name); it also runs on OpenGL 1.5. Every primitive is an immediate-mode quad,
// transforms use OpenGL's own matrix stacks, and off-screen drawing goes through the
// frame-buffer extension (EXT), drawn with y up; without the extension everything is drawn
// straight into the window. It has no built-in shader: fixed-function drawing unless the
// program selects a shader of its own (OpenGL 2.0 or GL_ARB_shader_objects), whose texture
// sampler is the uniform "base". Lines are always 8 units wide; text is drawn glyph by glyph at
// its scale, with no cached geometry. Pinned by the GLImmediateDrawer suite (also run again on
// OpenGL 1.5), the GLDrawerBase suite and DrawerComparisonTest.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/drawing/GLDrawerBase.h"
#include "engine/drawing/TextLayout.h"

// Entry points above OpenGL 1.1 come through GLEW, which initialise starts every time; a step
// whose entry points the system lacks is logged and skipped.
class GLImmediateDrawer : public GLDrawerBase {
public:
    // Makes no OpenGL call.
    GLImmediateDrawer();
    ~GLImmediateDrawer() override;
    GLImmediateDrawer(const GLImmediateDrawer&) = delete;
    GLImmediateDrawer& operator=(const GLImmediateDrawer&) = delete;

    // Enlarges width x height RGBA pixels (from new[]) to the smallest power-of-two size that
    // holds them: each row is continued with its last byte, and the rows below repeat the last
    // row. Replaces `rgba` by the new new[] buffer (the old one is deleted) and returns the
    // texture size in textureWidth, textureHeight. Needs width, height >= 1.
    static void makePowerOfTwo(unsigned char*& rgba, int width, int height, int& textureWidth,
                               int& textureHeight);
    // The smallest power of two >= n, starting from 1.
    static int powerOfTwoAtLeast(int n);

    void initialise(int windowWidth, int windowHeight, const GameSettings& settings) override;

    void beginFrame() override;
    void endFrame() override;

    // The empty name selects no shader: fixed-function drawing.
    void useShader(const std::wstring& name) override;

    void drawImage(const std::wstring& name, const float* pos, const float* scale, const float* colour,
                   float alpha) override;
    void drawRotatedImage(const std::wstring& name, const float* pos, float angle, const float* centre,
                          const float* scale, const float* colour, float alpha) override;
    void drawSubImage(const std::wstring& name, const float* pos, const float* subPos, const float* subSize,
                      const float* scale, const float* colour, float alpha) override;
    void drawTiledImage(const std::wstring& name, const float* pos, const float* size, const float* texOrigin,
                        const float* texSize, const float* colour, float alpha) override;
    // An empty layout is laid out here at `scale`; a filled one is drawn with the glyphs it
    // holds. Either way every glyph is drawn at `scale`.
    void drawText(const std::wstring& text, const std::wstring& fontName, TextLayout& layout,
                  const float* pos, float maxWidth, int alignment, float scale, const float* colour,
                  float alpha) override;
    // Always 8 units wide, with the whole texture of the line image.
    void drawLine(const std::wstring& imageName, const float* from, const float* to, const float* colour,
                  float alpha) override;
    // One quad per segment, covering points 1 .. N - 2; reads halfWidths, colours and alphas up
    // to index N - 2.
    void drawConnectedLine(const std::wstring& imageName, const std::vector<Point2f>& points,
                           const std::vector<float>& halfWidths, const std::vector<ColourRGB>& colours,
                           const std::vector<float>& alphas) override;
    void fillRect(const float* pos, const float* size, const float* colour, float alpha) override;
    void fillGradientRect(const float* pos, const float* size, const float* topColour,
                          const float* bottomColour, float topAlpha, float bottomAlpha) override;

    void translate(const float* delta) override;
    void scale(const float* factors) override;
    void rotate(float angle, const float* centre) override;

    void setViewport(const float* pos, const float* size) override;
    void resetViewport() override;
    // Unlike the window, the frame buffer is drawn with y pointing up: drawing-area y = 0 is
    // its bottom row, which is the top (texture v = 0) of "-frame-buffer-image-", so what is
    // drawn there comes out upright when that image is drawn.
    void beginFrameBuffer() override;
    void endFrameBuffer() override;

    bool canSupport(int capability) override;
    // Quads drawn since construction (every primitive draws whole quads); for tests.
    [[nodiscard]] std::uint64_t getQuadsDrawn() const { return quadsDrawn; }

protected:
    // Records the location of the sampler "base".
    void readLocations(unsigned int program, DrawerShader& shader) override;
    bool resizeFrameBufferDepth(int width, int height) override;

private:
    // Bind texture `texture` on unit 0 unless it is bound already, and point the current
    // shader's "base" sampler at unit 0.
    void bindTexture(unsigned int texture);
    void createFrameBuffer();
    void setOrthoProjection(double left, double right, double bottom, double top);
    // False once initialise found the frame-buffer extension missing.
    bool frameBufferAvailable = true;
    std::uint64_t quadsDrawn = 0;
};
