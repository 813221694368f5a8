#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/drawing/Drawer.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/GLTextures.h"
#include "engine/drawing/GlyphMetrics.h"
#include "engine/drawing/TextLayout.h"

// What the fixed-function renderer keeps per shader name. A program of 0 means none (an entry
// that useShader made for a name not loaded yet); a location of -1 makes updates a no-op.
struct ImmediateShader {
    unsigned int program = 0;
    // Location of the texture sampler, which every shader of this renderer names "base".
    int baseLocation = -1;
    // Locations recorded by registerUniform.
    std::map<std::wstring, int> uniforms;
};

// The renderer for OpenGL without GLSL 1.20 or vertex array objects: the fixed-function
// pipeline, OpenGL's own matrix stacks and immediate-mode quads, and the frame-buffer
// extension (EXT) for off-screen drawing. It has no built-in shader: fixed-function drawing
// unless the program selects a shader of its own, whose texture sampler is the uniform "base".
//
// Entry points above OpenGL 1.1 come through GLEW, which initialise starts every time; a step
// whose entry points the system lacks is logged and skipped.
//
// Text is laid out with TextLayout and drawn glyph by glyph with drawImage; glyphs the font
// atlas did not render at first are loaded when a layout asks for them (onMissingGlyph).
class GLImmediateDrawer : public Drawer, public TextLayout::MissingGlyphCallback {
public:
    // Names the renderer registers itself.
    static const std::wstring kDefaultLineImageName;
    static const std::wstring kFrameBufferImageName;

    // Makes no OpenGL call.
    GLImmediateDrawer();
    // Frees the tables only: the OpenGL objects die with the context, which may be gone already.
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
    void reservedHook(std::uint32_t value) override;

    void loadSingleImage(unsigned char* rgba, int width, int height, const std::wstring& name) override;
    void loadTextureAtlas(unsigned char* rgba, int width, int height, TextureAtlas* atlas) override;
    void releaseImage(const std::wstring& name) override;

    bool loadShader(const std::wstring& vertexSource, const std::wstring& fragmentSource,
                    const std::wstring& name) override;
    void registerUniform(const std::wstring& uniformName) override;
    void releaseShader(const std::wstring& name) override;

    void loadFont(const std::wstring& fontFileName, float pixelSize, const std::wstring& fontName) override;
    void releaseFont(const std::wstring& fontName) override;

    void beginFrame() override;
    void endFrame() override;
    void readPixels(std::vector<unsigned char>& rgbOut) override;

    // The empty name selects no shader: fixed-function drawing.
    void useShader(const std::wstring& name) override;
    void setUniform(const std::wstring& uniformName, float value) override;
    void setBlendMode(int mode) override;
    void addCustomBlendMode(int mode, CustomBlendMode* blend) override;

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
    void drawTextDirect(const std::wstring& text, const std::wstring& fontName, const float* pos,
                        float maxWidth, int alignment, float scale, const float* colour,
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
    std::wstring getFrameBufferImageName() override;

    bool canSupport(int capability) override;
    const float* getDrawingAreaSize() override;
    const float* getWindowSize() override;
    const DrawerImage* getImage(const std::wstring& name) override;

    // Renders the glyph into the font's texture (or, when the atlas is full, a new texture)
    // and registers its image; called by TextLayout::layout.
    GlyphMap::iterator onMissingGlyph(wchar_t character, GlyphMap& glyphs,
                                      const std::wstring& fontName) override;

    // Quads drawn since construction (every primitive draws whole quads); for tests.
    [[nodiscard]] std::uint64_t getQuadsDrawn() const { return quadsDrawn; }

private:
    // Bind texture `texture` on unit 0 unless it is bound already, and point the current
    // shader's "base" sampler at unit 0.
    void bindTexture(unsigned int texture);
    // Creates a texture from rgba (deleted here) with linear filters and clamp-to-edge.
    unsigned int createTexture(unsigned char* rgba, int textureWidth, int textureHeight);
    void createFrameBuffer();
    // Draws every glyph of the layout with drawImage, from pos, at scale.
    void drawGlyphs(const TextLayout& layout, const float* pos, float scale, const float* colour,
                    float alpha);
    void setOrthoProjection(double left, double right, double bottom, double top);
    // The named line image, or "-default-line-" when that name is not loaded; null if neither.
    const DrawerImage* findLineImage(const std::wstring& imageName) const;
    // The entry of the current shader; null when none is registered under its name.
    const ImmediateShader* currentShaderEntry() const;
    // Logs the info log of a shader object or of a program.
    static void printInfoLog(unsigned int object, bool isProgram);

    float drawingArea[2] = {1280.0f, 720.0f};
    float windowSize[2] = {1280.0f, 720.0f};
    // x, y, width, height of the window viewport; x, y from the bottom-left, as OpenGL has it.
    float viewportRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::wstring, DrawerImage> images;
    std::map<std::wstring, ImmediateShader> shaders;
    std::map<std::wstring, DrawerFont> fonts;
    // The layout drawTextDirect reuses.
    TextLayout directLayout;
    unsigned int frameBuffer = 0;
    // False once initialise found the frame-buffer extension missing.
    bool frameBufferAvailable = true;
    // Texture last bound by a draw; 0 = none known.
    unsigned int boundTexture = 0;
    // "" = no shader.
    std::wstring currentShader;
    // Makes the glyph atlases of loadFont.
    FontAtlas::Creator* fontAtlasCreator;
    std::map<int, CustomBlendMode*> customBlendModes;
    // Textures that drawTiledImage has switched to repeat wrapping.
    std::set<unsigned int> repeatWrapTextures;
    std::uint64_t quadsDrawn = 0;
};
