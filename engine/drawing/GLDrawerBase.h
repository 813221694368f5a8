#pragma once

// What both OpenGL renderers keep and do alike: the image, shader, font and blend-mode
// tables, the loads of images, atlases, shaders and fonts with their rules, releases, the
// bookkeeping of glyphs loaded late, the getters, readPixels and resize (a window of a new
// size: sizes, viewport and the frame buffer's storage). A renderer derives from it
// and supplies the OpenGL work that is its own: drawing, transforms, viewports, the frame
// buffer, and through the hooks below the vertex objects behind images and the shader
// locations it reads. The contract the two share is pinned by the GLDrawerBase suite, run
// against each.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/drawing/Drawer.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/GLTextures.h"
#include "engine/drawing/GlyphMetrics.h"
#include "engine/drawing/TextLayout.h"

// What a renderer keeps per shader name: the program and the locations of the uniforms it
// draws with. A program of 0 means none (an entry that useShader made for a name not loaded
// yet); a location of -1 (no such uniform) makes OpenGL ignore updates to it.
struct DrawerShader {
    unsigned int program = 0;
    // Shader renderer only: the uniforms every shader it draws with declares.
    int projectionMatrixLocation = -1;
    int modelviewMatrixLocation = -1;
    int colourLocation = -1;
    // The texture sampler: "avlBaseTexture" in the shader renderer (recorded only, it reads
    // unit 0), "base" in the fixed-function renderer (pointed at unit 0 before textured draws).
    int baseTextureLocation = -1;
    int textureExistsLocation = -1;
    int useVertexColourLocation = -1;
    // Locations recorded by registerUniform.
    std::map<std::wstring, int> uniforms;
};

class GLDrawerBase : public Drawer, public TextLayout::MissingGlyphCallback {
public:
    // Names the renderer registers itself.
    static const std::wstring kDefaultLineImageName;
    static const std::wstring kFrameBufferImageName;
    // Largest width or height an image may have (larger ones cannot be addressed in an int).
    static constexpr int kMaxImageDimension = gltextures::kMaxDimension;

    // The smallest power of two that is >= n, starting from 1: P(0) = P(1) = 1, P(3) = 4,
    // P(513) = 1024. Defined for n <= kMaxImageDimension.
    static int powerOfTwo(int n);

    // Frees the tables only: the OpenGL objects die with the context, which may be gone already.
    ~GLDrawerBase() override;
    GLDrawerBase(const GLDrawerBase&) = delete;
    GLDrawerBase& operator=(const GLDrawerBase&) = delete;

    void reservedHook(std::uint32_t value) override;
    // One path for both renderers: the sizes and viewport as initialise sets them, the frame
    // buffer's storage resized in place (same texture and objects) when the drawing area's
    // whole-pixel size changed, then resetViewport for the projection.
    void resize(int windowWidth, int windowHeight, const GameSettings& settings) override;

    // An image loads when it has pixels and both sides in 1 .. kMaxImageDimension; it is
    // enlarged to a power-of-two texture when it is not one. A name drawn before its load holds
    // an empty entry (no texture), which the load fills; any other registered name keeps its
    // image, and the new texture is released at once.
    void loadSingleImage(unsigned char* rgba, int width, int height, const std::wstring& name) override;
    void loadTextureAtlas(unsigned char* rgba, int width, int height, TextureAtlas* atlas) override;
    // An empty entry goes alone: it shares no texture.
    void releaseImage(const std::wstring& name) override;

    bool loadShader(const std::wstring& vertexSource, const std::wstring& fragmentSource,
                    const std::wstring& name) override;
    void registerUniform(const std::wstring& uniformName) override;
    void releaseShader(const std::wstring& name) override;
    void setUniform(const std::wstring& uniformName, float value) override;

    void loadFont(const std::wstring& fontFileName, float pixelSize, const std::wstring& fontName) override;
    // Releases the font's atlas texture with all its glyph images, and the glyphs that went to
    // textures of their own after the atlas overflowed.
    void releaseFont(const std::wstring& fontName) override;

    void readPixels(std::vector<unsigned char>& rgbOut) override;

    void setBlendMode(int mode) override;
    // A later registration under the same number replaces the earlier one; null removes it.
    void addCustomBlendMode(int mode, CustomBlendMode* blend) override;

    void drawTextDirect(const std::wstring& text, const std::wstring& fontName, const float* pos,
                        float maxWidth, int alignment, float scale, const float* colour,
                        float alpha) override;

    std::wstring getFrameBufferImageName() override;
    const float* getDrawingAreaSize() override;
    const float* getWindowSize() override;
    const DrawerImage* getImage(const std::wstring& name) override;

    // Renders a character the font's atlas lacks into the font's texture (a new texture when
    // the atlas is full) and registers its image; called by TextLayout::layout.
    GlyphMap::iterator onMissingGlyph(char32_t character, GlyphMap& glyphs,
                                      const std::wstring& fontName) override;

protected:
    // The texts a renderer's refused loads start with; the name follows.
    struct RefusalTexts {
        const wchar_t* singleImage;
        const wchar_t* atlas;
        // The whole line for an atlas without entries.
        const wchar_t* atlasWithoutImages;
    };

    // `renderer` starts every log line. Makes no OpenGL call.
    GLDrawerBase(const wchar_t* renderer, RefusalTexts refusals);

    // Hooks for the renderer's own OpenGL work.

    // Gives the images (registered or not) the vertex objects they are drawn with; `streamed`
    // for a glyph's quad. The fixed-function renderer has none.
    virtual void createImageQuads(DrawerImage* newImages, std::size_t count, bool streamed);
    // Deletes the vertex objects of an image.
    virtual void deleteImageQuads(unsigned int vertexArray, unsigned int vertexBuffer);
    // Called before a program is linked and after, to bind attributes and read locations.
    virtual void bindAttributes(unsigned int program);
    virtual void readLocations(unsigned int program, DrawerShader& shader) = 0;
    // The font's textures are gone: whatever refers to them is dropped.
    virtual void forgetTextures(const std::set<unsigned int>& textures);
    // Gives the frame buffer's depth buffer (frameBufferDepth) the new size and reports whether
    // the frame buffer is complete; leaves the window's frame buffer bound.
    virtual bool resizeFrameBufferDepth(int width, int height) = 0;

    // Steps both renderers take.

    // Enlarges an image to power-of-two sides and logs both sizes with `renderer` in front;
    // takes over `rgba` and returns the new buffer.
    static unsigned char* makePowerOfTwo(const wchar_t* renderer, unsigned char* rgba, int width, int height,
                                         int& textureWidth, int& textureHeight);
    // A renderer's name for an OpenGL string, and a float truncated towards zero.
    static std::wstring glString(unsigned int name);
    static int truncated(float value) { return static_cast<int>(value); }
    // Logs the OpenGL implementation and its largest texture side.
    void logImplementation() const;
    // At initialise: clears the whole window to black, then sets the viewport the scaling mode
    // gives the drawing area in it.
    void clearWindowAndFitViewport(int windowWidth, int windowHeight, int scalingMode);
    static void useProgram(unsigned int program);
    static void setUniformInt(int location, int value);
    // The location of the named uniform in the program, -1 when it has none.
    static int uniformLocation(unsigned int program, const std::wstring& name);
    // A program of the renderer's own, not registered under any name: compiled from two UTF-8
    // sources and linked with the renderer's attribute bindings, logging nothing. 0 when the
    // system has no shaders or the sources do not compile or link; nothing is left behind then.
    unsigned int buildProgram(const std::string& vertexSource, const std::string& fragmentSource);

    DrawerShader& currentShaderEntry() { return shaders[currentShader]; }
    // The image a line is drawn with: the named one when loaded, else "-default-line-"; null
    // when neither is loaded.
    const DrawerImage* lineImage(const std::wstring& imageName) const;
    // How many of `points` a connected line can use with the per-point values given, when it
    // reads values up to `valuesBeyondLast` points before the last one; 0 (logged) for fewer
    // than two points, and a shortfall of values is logged too.
    std::size_t usableLinePoints(const std::vector<Point2f>& points, const std::vector<float>& halfWidths,
                                 const std::vector<ColourRGB>& colours, const std::vector<float>& alphas,
                                 std::size_t valuesBeyondLast) const;
    // The unit normal (dy, -dx) / length of the segment p -> q, (0, 0) for a segment of no length.
    static Point2f segmentNormal(const Point2f& p, const Point2f& q);
    // Logs the answer to canSupport(capability), one of the three Capability values, and returns it.
    bool reportCapability(int capability, bool answer) const;
    // Sets OpenGL's viewport to the window viewport of initialise.
    void applyWindowViewport() const;
    // Sets OpenGL's viewport to the part of the window that shows the area rectangle pos, size.
    void applySubViewport(const float* pos, const float* size) const;
    // Switches the bound texture to repeat wrapping the first time it is tiled.
    void setRepeatWrap(unsigned int texture);
    // Makes the frame buffer's colour texture, drawing-area sized and bound, and registers it
    // as "-frame-buffer-image-".
    unsigned int createFrameBufferImage();
    // Draws every glyph of the layout with drawImage, from pos, at scale.
    void drawGlyphs(const TextLayout& layout, const float* pos, float scale, const float* colour,
                    float alpha);

    const wchar_t* const rendererName;
    float drawingArea[2] = {1280.0f, 720.0f};
    float windowSize[2] = {1280.0f, 720.0f};
    // x, y, width, height of the window viewport; x, y from the bottom-left, as OpenGL has it.
    float viewportRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::wstring, DrawerImage> images;
    std::map<std::wstring, DrawerShader> shaders;
    std::map<std::wstring, DrawerFont> fonts;
    std::map<int, CustomBlendMode*> customBlendModes;
    unsigned int frameBuffer = 0;
    // The frame buffer's depth render buffer; 0 = none.
    unsigned int frameBufferDepth = 0;
    // Texture last bound by a draw; 0 = none known.
    unsigned int boundTexture = 0;
    std::wstring currentShader;

private:
    // Registers the image unless the name is taken by a loaded image; an empty entry left by
    // drawing a name before its load is replaced. True when registered.
    bool registerImage(const std::wstring& name, const DrawerImage& image);
    // Makes a texture of the pixels (from new[], released here) and leaves none bound.
    unsigned int createTexture(unsigned char* rgba, int textureWidth, int textureHeight);
    void deleteTexture(unsigned int texture);
    // The texture size for an image, the pixels enlarged when it is not power-of-two.
    unsigned char* toTextureSize(unsigned char* rgba, int width, int height, int& textureWidth,
                                 int& textureHeight);
    void printInfoLog(unsigned int object, bool isProgram) const;
    // Storage for the bound frame-buffer colour texture: the drawing area's size, no pixels.
    void allocateFrameBufferTexture() const;
    // The frame buffer and its image follow a drawing area of a new size.
    void resizeFrameBuffer();
    // Attaches both shaders, binds the renderer's attributes and links; true when it linked.
    bool linkProgram(bool core, unsigned int program, unsigned int vertexShader, unsigned int fragmentShader);

    const RefusalTexts refusals;
    // Textures that drawTiledImage has switched to repeat wrapping.
    std::set<unsigned int> repeatWrapTextures;
    // The layout drawTextDirect reuses.
    TextLayout directLayout;
    // Makes the glyph atlases of loadFont.
    FontAtlas::Creator* fontAtlasCreator;
};
