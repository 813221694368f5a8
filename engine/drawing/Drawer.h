#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GameSettings;
class TextLayout;
class TextureAtlas;

// What the renderer records per image name. Sizes are in image pixels; the texture rectangle
// is in texture units (0..1) and is smaller than 1 x 1 when the image was enlarged to a
// power-of-two texture.
struct DrawerImage {
    float width = 0.0f;
    float height = 0.0f;
    float texX = 0.0f;
    float texY = 0.0f;
    float texWidth = 0.0f;
    float texHeight = 0.0f;
    // OpenGL texture name, shared by all sub-images of one atlas; 0 = none.
    unsigned int texture = 0;
    // Shader renderer only: the vertex array holding this image's quad, the buffer behind it
    // (shared within an atlas) and the index of the quad's first vertex in that buffer.
    unsigned int vertexArray = 0;
    unsigned int vertexBuffer = 0;
    int firstVertex = 0;
};

// A blend state of the program's own, installed with Drawer::addCustomBlendMode. The
// renderer keeps only a pointer: the caller keeps the object alive while it is registered.
class CustomBlendMode {
public:
    virtual ~CustomBlendMode() = default;
    // Sets the OpenGL blend state; called when the mode's number is selected.
    virtual void apply() = 0;
};

struct Point2f {
    float x = 0.0f;
    float y = 0.0f;
};

struct ColourRGB {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// The engine's renderer. The application owns exactly one (made by GameSettings::createDrawer),
// calls initialise once right after the OpenGL context exists, and brackets every frame with
// beginFrame and endFrame; game states draw through it in between. Main thread only: every
// operation but the constructor and destructor needs the window's OpenGL context current.
//
// Coordinates are drawing-area units: origin at the top-left, x to the right, y downwards.
// Points, sizes, scales and positions inside images are two floats (x, y); colours three
// floats (r, g, b) in 0..1 with a separate alpha, drawn premultiplied. Angles are radians; a
// positive angle turns clockwise on screen. Loading under a name that is already registered
// keeps the registered resource. Failures are logged, never thrown.
class Drawer {
public:
    // canSupport's capabilities.
    enum Capability : int { Shaders = 0, FrameBuffer = 1, VertexArrayObjects = 2 };

    // How initialise maps the drawing area onto the window (GameSettings::scalingMode).
    enum ScalingMode : int {
        // The viewport keeps the area's aspect ratio, centred with bars on two sides.
        KeepRatio = 0,
        // The area's height follows the window's aspect ratio; the viewport is the window.
        MatchWindowAspect = 1,
        // Any other value: the area is stretched over the whole window.
        Stretch = 2
    };

    // setBlendMode's built-in modes (equation add); any other number selects the
    // CustomBlendMode registered under it.
    enum BlendMode : int {
        // Source alpha, one minus source alpha.
        AlphaBlend = 0,
        // Source alpha, one.
        AdditiveBlend = 1
    };

    // Frees the renderer's tables; OpenGL objects die with the context.
    virtual ~Drawer() = default;

    // Once, after the OpenGL context exists. The window size is the drawable size in pixels;
    // the drawing area and scaling mode come from the settings.
    virtual void initialise(int windowWidth, int windowHeight, const GameSettings& settings) = 0;
    // After initialise, whenever the window's drawable size changes (fullscreen and back, a
    // window the system resized): the window size, drawing area, viewport and projection as
    // initialise would set them for the new size, and the off-screen frame buffer resized when
    // the drawing area's size changed. Images, shaders and fonts stay as they are. Not between
    // beginFrameBuffer and endFrameBuffer.
    virtual void resize(int windowWidth, int windowHeight, const GameSettings& settings) = 0;
    // Has no effect.
    virtual void reservedHook(std::uint32_t value) = 0;

    // Takes over `rgba` (width x height pixels, R G B A, rows from the top, from new[]) and
    // releases it with delete[] before returning.
    virtual void loadSingleImage(unsigned char* rgba, int width, int height, const std::wstring& name) = 0;
    // As loadSingleImage, for the decoded atlas image; registers one image per atlas entry.
    virtual void loadTextureAtlas(unsigned char* rgba, int width, int height, TextureAtlas* atlas) = 0;
    // Releases the image and every image sharing its texture (a whole atlas).
    virtual void releaseImage(const std::wstring& name) = 0;

    // True when a program was created and registered, even if compiling or linking failed
    // (the log then says what went wrong).
    virtual bool loadShader(const std::wstring& vertexSource, const std::wstring& fragmentSource,
                            const std::wstring& name) = 0;
    // Records the location of a uniform of the current shader for setUniform.
    virtual void registerUniform(const std::wstring& uniformName) = 0;
    virtual void releaseShader(const std::wstring& name) = 0;

    virtual void loadFont(const std::wstring& fontFileName, float pixelSize,
                          const std::wstring& fontName) = 0;
    virtual void releaseFont(const std::wstring& fontName) = 0;

    // Clears the frame and resets the model-view transform to identity.
    virtual void beginFrame() = 0;
    // Called after the state has drawn, before the buffers are swapped.
    virtual void endFrame() = 0;
    // Window width x height pixels of R, G, B bytes, rows tightly packed, bottom row first.
    virtual void readPixels(std::vector<unsigned char>& rgbOut) = 0;

    // The empty name selects the renderer's default.
    virtual void useShader(const std::wstring& name) = 0;
    // Sets a float uniform recorded with registerUniform; other names are ignored.
    virtual void setUniform(const std::wstring& uniformName, float value) = 0;
    virtual void setBlendMode(int mode) = 0;
    // Registers `blend` (not owned) under a mode number other than 0 and 1.
    virtual void addCustomBlendMode(int mode, CustomBlendMode* blend) = 0;

    // Top-left corner at pos; width x scale x by height x scale y units.
    virtual void drawImage(const std::wstring& name, const float* pos, const float* scale,
                           const float* colour, float alpha) = 0;
    // As drawImage, turned by angle about `centre` (image pixels from its top-left corner),
    // which stays at pos + centre x scale.
    virtual void drawRotatedImage(const std::wstring& name, const float* pos, float angle,
                                  const float* centre, const float* scale, const float* colour,
                                  float alpha) = 0;
    // The part of the image from subPos with size subSize, both fractions (0..1) of the image.
    virtual void drawSubImage(const std::wstring& name, const float* pos, const float* subPos,
                              const float* subSize, const float* scale, const float* colour, float alpha) = 0;
    // Fills pos, size with the texture, coordinates texOrigin .. texOrigin + texSize in
    // texture units, repeating beyond 1.
    virtual void drawTiledImage(const std::wstring& name, const float* pos, const float* size,
                                const float* texOrigin, const float* texSize, const float* colour,
                                float alpha) = 0;
    // `layout` is owned by the caller and keys cached geometry: an empty layout is laid out
    // from `text`, a filled one is drawn as it is. Alignment 0 left, 1 centred, 2 right.
    virtual void drawText(const std::wstring& text, const std::wstring& fontName, TextLayout& layout,
                          const float* pos, float maxWidth, int alignment, float scale, const float* colour,
                          float alpha) = 0;
    // Lays the text out anew on every call.
    virtual void drawTextDirect(const std::wstring& text, const std::wstring& fontName, const float* pos,
                                float maxWidth, int alignment, float scale, const float* colour,
                                float alpha) = 0;
    // The line image laid along from .. to; an unknown name falls back to "-default-line-".
    virtual void drawLine(const std::wstring& imageName, const float* from, const float* to,
                          const float* colour, float alpha) = 0;
    // One strip through the points, with a half-width, colour and alpha per point. Needs at
    // least two points.
    virtual void drawConnectedLine(const std::wstring& imageName, const std::vector<Point2f>& points,
                                   const std::vector<float>& halfWidths,
                                   const std::vector<ColourRGB>& colours,
                                   const std::vector<float>& alphas) = 0;
    virtual void fillRect(const float* pos, const float* size, const float* colour, float alpha) = 0;
    // Vertical gradient from the top colour to the bottom colour.
    virtual void fillGradientRect(const float* pos, const float* size, const float* topColour,
                                  const float* bottomColour, float topAlpha, float bottomAlpha) = 0;

    // Multiply onto the model-view transform, which lasts until beginFrame.
    virtual void translate(const float* delta) = 0;
    virtual void scale(const float* factors) = 0;
    virtual void rotate(float angle, const float* centre) = 0;

    // Restricts drawing to pos, size of the drawing area and maps (0, 0) .. size onto it.
    virtual void setViewport(const float* pos, const float* size) = 0;
    // Restores the viewport and projection of initialise.
    virtual void resetViewport() = 0;
    // Directs drawing into the off-screen frame buffer (the image "-frame-buffer-image-"),
    // covering the whole drawing area. y grows upwards there, so that the image, drawn with
    // drawSubImage or drawTiledImage, shows the picture the right way up.
    virtual void beginFrameBuffer() = 0;
    // Directs drawing back to the window and resets the viewport.
    virtual void endFrameBuffer() = 0;
    virtual std::wstring getFrameBufferImageName() = 0;

    // A Capability; each answered query is logged. Other values give false.
    virtual bool canSupport(int capability) = 0;
    // Width, height of the drawing area as initialise (or the last resize) adjusted it.
    virtual const float* getDrawingAreaSize() = 0;
    // Width, height of the window as given to initialise or the last resize.
    virtual const float* getWindowSize() = 0;
    // Null when no image of that name exists; creates no entry.
    virtual const DrawerImage* getImage(const std::wstring& name) = 0;
};
