#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/drawing/Drawer.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/FreetypeFontAtlas.h"
#include "engine/drawing/GLTextures.h"
#include "engine/drawing/GlyphMetrics.h"
#include "engine/drawing/MatrixStack.h"
#include "engine/drawing/TextLayout.h"

// What the shader renderer keeps per shader name: the program and the locations of the
// uniforms every shader it draws with must declare. A location of -1 (no such uniform) makes
// OpenGL ignore updates to it.
struct DrawerShader {
    // 0 = none.
    unsigned int program = 0;
    int projectionMatrixLocation = -1;
    int modelviewMatrixLocation = -1;
    int colourLocation = -1;
    // Recorded only: the sampler reads texture unit 0.
    int baseTextureLocation = -1;
    int textureExistsLocation = -1;
    int useVertexColourLocation = -1;
    // Locations recorded by registerUniform.
    std::map<std::wstring, int> uniforms;
};

// The geometry drawText keeps for one laid-out text: every glyph quad in one vertex array, six
// vertices (x, y, u, v) each, the first and last repeated so that the quads of one texture
// join into a single triangle strip.
struct TextCacheEntry {
    struct Batch {
        unsigned int texture = 0;
        int firstVertex = 0;
        int vertexCount = 0;
    };
    unsigned int vertexArray = 0;
    // Frames since the text was last drawn.
    int idleFrames = 0;
    // One per texture the text uses, textures in increasing order.
    std::vector<Batch> batches;
    unsigned int vertexBuffer = 0;
};

// The renderer on OpenGL 2.0 shaders (GLSL 1.20), vertex array objects and buffer objects,
// with an off-screen frame buffer. Needs what isSupported tests; GameSettings::createDrawer
// falls back to the fixed-function renderer otherwise.
//
// OpenGL entry points above 1.1 come through GLEW, which is started once per process by the
// first of isSupported, initialise or canSupport; that needs the OpenGL context current.
//
// Text is laid out with TextLayout; glyphs the font atlas did not render at first are loaded
// when a layout asks for them (onMissingGlyph). drawText keeps the geometry of each layout it
// draws and drops it after kTextCacheIdleFrames frames without a draw.
class GLESDrawer : public Drawer, public TextLayout::MissingGlyphCallback {
public:
    // Names the renderer registers itself.
    static const std::wstring kDefaultShaderName;
    static const std::wstring kDefaultLineImageName;
    static const std::wstring kFrameBufferImageName;

    // The built-in shader's two sources.
    static const std::wstring kDefaultVertexShaderSource;
    static const std::wstring kDefaultFragmentShaderSource;

    // Makes no OpenGL call.
    GLESDrawer();
    // Frees the tables only: the renderer's OpenGL objects die with the context, which may be
    // gone already.
    ~GLESDrawer() override;
    GLESDrawer(const GLESDrawer&) = delete;
    GLESDrawer& operator=(const GLESDrawer&) = delete;

    // OpenGL 2.0 and GL_ARB_vertex_array_object are available. Needs a current context.
    static bool isSupported();

    // The smallest power of two that is >= n, starting from 1: P(0) = P(1) = 1, P(3) = 4,
    // P(513) = 1024. Defined for n <= kMaxImageDimension.
    static int powerOfTwo(int n);
    // Largest width or height an image may have (larger ones cannot be addressed in an int).
    static constexpr int kMaxImageDimension = gltextures::kMaxDimension;
    // Frames a cached text survives without being drawn (30 seconds at 60 frames a second).
    static constexpr int kTextCacheIdleFrames = 1800;
    // Enlarges a width x height RGBA image to powerOfTwo(width) x powerOfTwo(height) and logs
    // both sizes. Each row's added bytes, colour and alpha alike, repeat the row's last byte
    // (the alpha of its last pixel); the added rows repeat the last row as enlarged. Takes over
    // `rgba` (released with delete[]) and returns the new buffer (from new[]); the texture size
    // goes to textureWidth, textureHeight. Needs width, height in 1 .. kMaxImageDimension.
    static unsigned char* makePowerOfTwo(unsigned char* rgba, int width, int height, int& textureWidth,
                                         int& textureHeight);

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
    void drawText(const std::wstring& text, const std::wstring& fontName, TextLayout& layout,
                  const float* pos, float maxWidth, int alignment, float scale, const float* colour,
                  float alpha) override;
    void drawTextDirect(const std::wstring& text, const std::wstring& fontName, const float* pos,
                        float maxWidth, int alignment, float scale, const float* colour,
                        float alpha) override;
    void drawLine(const std::wstring& imageName, const float* from, const float* to, const float* colour,
                  float alpha) override;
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
    void beginFrameBuffer() override;
    void endFrameBuffer() override;
    std::wstring getFrameBufferImageName() override;

    bool canSupport(int capability) override;
    const float* getDrawingAreaSize() override;
    const float* getWindowSize() override;
    const DrawerImage* getImage(const std::wstring& name) override;

    // Renders a character the font's atlas lacks into the font's texture (a new texture when
    // the atlas is full) and registers its image; called by TextLayout::layout.
    GlyphMap::iterator onMissingGlyph(wchar_t character, GlyphMap& glyphs,
                                      const std::wstring& fontName) override;

    // The cached geometry drawText keeps for `layout`; null when there is none.
    [[nodiscard]] const TextCacheEntry* getTextCacheEntry(const TextLayout& layout) const;

private:
    // Starts GLEW once per process; logs the outcome. Callers go on either way.
    static void ensureGlew();
    // Logs the info log of a shader object or of a program.
    static void printInfoLog(unsigned int object);

    DrawerShader& currentShaderEntry() { return shaders[currentShader]; }
    void uploadProjection();
    void uploadModelView();
    void uploadModelView(const DrawerShader& shader);

    // Makes a texture of the pixels (textureWidth x textureHeight, from new[], released here)
    // with linear filtering and clamp-to-edge wrapping, and leaves no texture bound.
    unsigned int createTexture(unsigned char* rgba, int textureWidth, int textureHeight);
    // Makes a vertex array over one static buffer of (x, y, u, v) vertices and leaves no
    // vertex array bound.
    void createQuadArray(const std::vector<float>& vertices, unsigned int& array, unsigned int& buffer);
    // Registers the image unless the name is taken by a loaded image; an empty entry left by
    // drawing a name before its load is replaced. True when registered.
    bool registerImage(const std::wstring& name, const DrawerImage& image);
    // Deletes the OpenGL objects and forgets them in the bind caches.
    void deleteImageObjects(unsigned int texture, unsigned int vertexArray, unsigned int vertexBuffer);

    // Steps shared by the primitives; `shader` is always the current shader's entry.

    // Pops the transform a draw pushed and uploads the one below.
    void restore(const DrawerShader& shader);
    // Binds the texture unless it is the one last bound; true when it bound.
    bool bindTexture(unsigned int texture);
    void bindArray(unsigned int array);
    static void setColour(const DrawerShader& shader, const float* colour, float alpha);
    static void streamBuffer(unsigned int buffer, std::size_t bytes, const void* data);
    // The image a line is drawn with: the named one when loaded, else "-default-line-"; null
    // when neither is loaded.
    const DrawerImage* lineImage(const std::wstring& imageName) const;
    // Binds the image's texture and vertex array, colours and draws its quad, and restores the
    // transform.
    void drawImageQuad(const DrawerShader& shader, const DrawerImage& image, const float* colour,
                       float alpha);
    // Draws the shared unit quad of subImageArray with the texture coordinates given (eight
    // floats, strip order) and restores the transform.
    void drawSubImageQuad(const DrawerShader& shader, const float* texCoords, const float* colour,
                          float alpha);

    // Replaces the cached geometry of `layout` with its current glyphs.
    TextCacheEntry& buildTextCache(const TextLayout& layout);
    // One more idle frame for every cached text; drops those idle too long.
    void ageTextCache();

    void createRectArray();
    void createSubImageArray();
    void createLineArray();
    void createFrameBuffer();

    static bool glewReady;

    float drawingArea[2] = {1280.0f, 720.0f};
    float windowSize[2] = {1280.0f, 720.0f};
    // x, y, width, height of the window viewport; x, y from the bottom-left, as OpenGL has it.
    float viewportRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::wstring, DrawerImage> images;
    std::map<std::wstring, DrawerShader> shaders;
    MatrixStack projection;
    MatrixStack modelView;
    // Vertex attribute indices shared by every shader and vertex array.
    int positionAttribute = 0;
    int colourAttribute = 2;
    int texCoordAttribute = 1;
    // Shared by drawSubImage and drawTiledImage; texture coordinates are streamed per draw.
    unsigned int subImageArray = 0;
    unsigned int subImageTexCoordBuffer = 0;
    // The connected line: vertices (x, y, r, g, b, a) streamed from lineVertices, two per point.
    unsigned int lineArray = 0;
    unsigned int lineVertexBuffer = 0;
    unsigned int lineTexCoordBuffer = 0;
    std::vector<float> lineVertices;
    // Shared by fillRect and fillGradientRect; vertex colours are streamed per draw.
    unsigned int rectArray = 0;
    unsigned int rectColourBuffer = 0;
    unsigned int frameBuffer = 0;
    // Texture and vertex array last bound by a draw; 0 = none known.
    unsigned int boundTexture = 0;
    unsigned int boundArray = 0;
    std::wstring currentShader;
    std::map<int, CustomBlendMode*> customBlendModes;
    // Textures that drawTiledImage has switched to repeat wrapping.
    std::set<unsigned int> repeatWrapTextures;
    std::map<std::wstring, DrawerFont> fonts;
    // The layout drawTextDirect reuses.
    TextLayout directLayout;
    // Geometry of the layouts drawText has drawn, by the layout's address.
    std::map<const TextLayout*, TextCacheEntry> textCache;
    // Makes the glyph atlases of loadFont.
    FontAtlas::Creator* fontAtlasCreator = &FreetypeFontAtlas::creator();
};
