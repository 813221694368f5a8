#pragma once

// The shader renderer: OpenGL 2.0 with GLSL 1.20 shaders, vertex array objects and buffer
// objects (isSupported tests for them; GameSettings::createDrawer falls back to
// GLImmediateDrawer without them). Every image has its quad in a static vertex array; sub-image,
// tiled, gradient and connected-line draws stream their coordinates into arrays made once at
// initialise. Transforms live in its own MatrixStacks and reach the built-in shader as uniforms.
// When the frame buffer is available (OpenGL 2.0), drawing can go off-screen into
// "-frame-buffer-image-" (core frame-buffer objects, or the EXT extension on older drivers);
// otherwise everything is drawn straight into the window. Text is drawn from geometry cached per
// layout, laid out at scale 1 and scaled whole. While the built-in shader is current, fillRect
// draws through a fill shader that samples no texture (the same picture at half the cost per
// pixel on llvmpipe). Pinned by the GLESDrawer, GLESDrawerText and GLDrawerBase suites,
// bench/GLESDrawerBench.cpp and bench/PlayStateFrameBench.cpp.
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/drawing/GLDrawerBase.h"
#include "engine/drawing/MatrixStack.h"
#include "engine/drawing/TextLayout.h"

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

// OpenGL entry points above 1.1 come through GLEW, which is started once per process by the
// first of isSupported, initialise or canSupport; that needs the OpenGL context current.
//
// Text is laid out with TextLayout; glyphs the font atlas did not render at first are loaded
// when a layout asks for them (onMissingGlyph). drawText keeps the geometry of each layout it
// draws and drops it after kTextCacheIdleFrames frames without a draw.
class GLESDrawer : public GLDrawerBase {
public:
    // The built-in shader's name; the empty name means it too.
    static const std::wstring kDefaultShaderName;

    // The built-in shader's two sources.
    static const std::wstring kDefaultVertexShaderSource;
    static const std::wstring kDefaultFragmentShaderSource;

    // Makes no OpenGL call.
    GLESDrawer();
    ~GLESDrawer() override;
    GLESDrawer(const GLESDrawer&) = delete;
    GLESDrawer& operator=(const GLESDrawer&) = delete;

    // OpenGL 2.0 and GL_ARB_vertex_array_object are available. Needs a current context.
    static bool isSupported();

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

    void beginFrame() override;
    void endFrame() override;

    void useShader(const std::wstring& name) override;
    // Releasing the built-in shader also ends fillRect's use of its fill shader.
    void releaseShader(const std::wstring& name) override;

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

    bool canSupport(int capability) override;
    // The cached geometry drawText keeps for `layout`; null when there is none.
    [[nodiscard]] const TextCacheEntry* getTextCacheEntry(const TextLayout& layout) const;

protected:
    void createImageQuads(DrawerImage* newImages, std::size_t count, bool streamed) override;
    void deleteImageQuads(unsigned int vertexArray, unsigned int vertexBuffer) override;
    void bindAttributes(unsigned int program) override;
    void readLocations(unsigned int program, DrawerShader& shader) override;
    // Cached texts on those textures are dropped.
    void forgetTextures(const std::set<unsigned int>& textures) override;
    bool resizeFrameBufferDepth(int width, int height) override;

private:
    // Starts GLEW once per process; logs the outcome. Callers go on either way.
    static void ensureGlew();
    void uploadProjection();
    void uploadModelView();
    void uploadModelView(const DrawerShader& shader);

    // Makes a vertex array over one buffer of (x, y, u, v) vertices with the usage given and
    // leaves no vertex array bound.
    void createQuadArray(const std::vector<float>& vertices, unsigned int& array, unsigned int& buffer,
                         unsigned int usage);

    // Steps shared by the primitives; `shader` is always the current shader's entry.

    // Pops the transform a draw pushed and uploads the one below.
    void restore(const DrawerShader& shader);
    // Binds the texture unless it is the one last bound; true when it bound.
    bool bindTexture(unsigned int texture);
    void bindArray(unsigned int array);
    static void setColour(const DrawerShader& shader, const float* colour, float alpha);
    static void streamBuffer(unsigned int buffer, std::size_t bytes, const void* data);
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
    // Builds fillShader; without it fillRect draws through the built-in shader.
    void createFillShader();

    static bool glewReady;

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
    // Vertex array last bound by a draw; 0 = none known.
    unsigned int boundArray = 0;
    // What fillRect draws with while the built-in shader is current: the built-in vertex stage
    // and a fragment stage that writes the colour uniform. The built-in fragment stage
    // interpolates texture coordinates and vertex colour and samples texture unit 0 at every
    // pixel, also with avlTextureExists at 0: on llvmpipe a window-sized fill through it costs
    // twice as much (5.8 ms against 2.8 ms at 1280 x 720), for the same picture to the bit. The
    // fill shader follows the projection the built-in shader holds (builtInProjection, uploaded
    // before the next fill when fillProjectionStale).
    DrawerShader fillShader;
    // The built-in shader's program; 0 once released (its name may come back for another).
    unsigned int builtInProgram = 0;
    std::array<float, 16> builtInProjection{};
    bool fillProjectionStale = true;
    // Geometry of the layouts drawText has drawn, by the layout's address.
    std::map<const TextLayout*, TextCacheEntry> textCache;
};
