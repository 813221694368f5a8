/*
 * Counts draw calls and, while keepRecords is true, copies the arguments of images, rotated
 * images, connected lines and filled rectangles into public vectors for a test to read. The other
 * draw calls are only counted, and state such as shaders, blend modes and transforms is ignored.
 * beginFrame clears the records and endFrame leaves them, so after a frame they hold that frame
 * alone. The lists of loaded resources and the other counters build up over the drawer's life.
 */
#pragma once

// A Drawer that draws nothing and records what it was asked to do, for tests and benchmarks
// of code that draws.
#include <string>
#include <vector>

#include "engine/drawing/Drawer.h"

class RecordingDrawer : public Drawer {
public:
    // Filled by position from a brace list in fillRect; swapping two floats here would still
    // compile and mix up the values.
    struct Rect {
        float x, y, w, h;
        float r, g, b;
        float alpha;
    };
    // The order of the members has to match the brace lists in drawImage and drawRotatedImage.
    // drawImage stops at the angle, which leaves the turning point at its default of 0.
    struct ImageDraw {
        std::wstring name;
        float x, y;
        float scaleX, scaleY;
        float r, g, b;
        float alpha;
        float angle;                           // 0 for drawImage
        float centreX = 0.0f, centreY = 0.0f;  // the turning point, 0 for drawImage
    };
    // Owns copies of the vectors, because a caller may reuse its own: Player::draw overwrites the
    // same screen points at each call.
    struct ConnectedLine {
        std::wstring name;
        std::vector<Point2f> points;
        std::vector<float> halfWidths;
        std::vector<ColourRGB> colours;
        std::vector<float> alphas;
        // Gives the drawing order across the two vectors: after two images, a line and a third
        // image it is 2, so the line lies over images[0] and images[1] and under images[2].
        size_t imagesBefore;  // images recorded before this line
    };

    // Area and window start out equal; only the window follows initialise and resize later.
    RecordingDrawer(float areaWidth = 1280.0f, float areaHeight = 720.0f) {
        area[0] = areaWidth;
        area[1] = areaHeight;
        window[0] = areaWidth;
        window[1] = areaHeight;
    }

    // When false, only the counters run (benchmarks).
    bool keepRecords = true;

    std::vector<Rect> rects;
    std::vector<ImageDraw> images;
    std::vector<ConnectedLine> lines;
    // Appended to whatever keepRecords says, and a name loaded twice appears twice.
    std::vector<std::wstring> loadedImages;  // single images and atlas entries, in order
    std::vector<std::wstring> loadedShaders;
    std::vector<std::wstring> loadedFonts;
    // Runs on across frames, unlike drawCalls, which clear sets back to 0.
    int connectedLines = 0;
    int drawCalls = 0;
    int frames = 0;
    int resizes = 0;

    // Leaves the loaded names, connectedLines, frames and resizes alone, so a test can still check
    // them after many frames.
    void clear() {
        rects.clear();
        images.clear();
        lines.clear();
        drawCalls = 0;
    }

    // Does not count as a resize, so resizes stays 0 until resize itself is called.
    void initialise(int windowWidth, int windowHeight, const GameSettings& /*settings*/) override {
        window[0] = static_cast<float>(windowWidth);
        window[1] = static_cast<float>(windowHeight);
    }
    // The drawing area keeps the size given to the constructor, so positions worked out from it do
    // not change with the window.
    void resize(int windowWidth, int windowHeight, const GameSettings& /*settings*/) override {
        window[0] = static_cast<float>(windowWidth);
        window[1] = static_cast<float>(windowHeight);
        ++resizes;
    }
    void reservedHook(std::uint32_t /*value*/) override {}
    // Takes ownership of the pixels: rgba has to come from new[], and the caller must not use it
    // afterwards.
    void loadSingleImage(unsigned char* rgba, int /*width*/, int /*height*/,
                         const std::wstring& name) override {
        delete[] rgba;
        loadedImages.push_back(name);
    }
    // Defined below the class, where TextureAtlas is a complete type.
    void loadTextureAtlas(unsigned char* rgba, int /*width*/, int /*height*/, TextureAtlas* atlas) override;
    void releaseImage(const std::wstring& /*name*/) override {}
    // Reports success without looking at the sources, so the caller goes on as if the shader had
    // been built.
    bool loadShader(const std::wstring& /*vertexSource*/, const std::wstring& /*fragmentSource*/,
                    const std::wstring& name) override {
        loadedShaders.push_back(name);
        return true;
    }
    void registerUniform(const std::wstring& /*uniformName*/) override {}
    void releaseShader(const std::wstring& /*name*/) override {}
    // File and name go into one string, so a test compares them together, as in "a.ttf|body".
    void loadFont(const std::wstring& fontFileName, float /*pixelSize*/,
                  const std::wstring& fontName) override {
        loadedFonts.push_back(fontFileName + L"|" + fontName);
    }
    void releaseFont(const std::wstring& /*fontName*/) override {}
    // Records have to be read before the next frame begins, or they are gone.
    void beginFrame() override { clear(); }
    void endFrame() override { ++frames; }
    // Leaves the vector as it was. An empty one stays empty, and PostcardWriter::save would refuse
    // it for not matching the picture's size.
    void readPixels(std::vector<unsigned char>& /*rgbOut*/) override {}
    void useShader(const std::wstring& /*name*/) override {}
    void setUniform(const std::wstring& /*uniformName*/, float /*value*/) override {}
    void setBlendMode(int /*mode*/) override {}
    void addCustomBlendMode(int /*mode*/, CustomBlendMode* /*blend*/) override {}
    // The values are copied during the call, as the pointers may lead to locals of the caller, as
    // they do in Player::draw.
    void drawImage(const std::wstring& name, const float* pos, const float* scale, const float* colour,
                   float alpha) override {
        ++drawCalls;
        if (keepRecords) {
            images.push_back(
                {name, pos[0], pos[1], scale[0], scale[1], colour[0], colour[1], colour[2], alpha, 0.0f});
        }
    }
    void drawRotatedImage(const std::wstring& name, const float* pos, float angle, const float* centre,
                          const float* scale, const float* colour, float alpha) override {
        ++drawCalls;
        if (keepRecords) {
            images.push_back({name, pos[0], pos[1], scale[0], scale[1], colour[0], colour[1], colour[2],
                              alpha, angle, centre[0], centre[1]});
        }
    }
    // Adds to drawCalls but leaves no record, so drawCalls can exceed the sizes of the three
    // vectors together.
    void drawSubImage(const std::wstring& /*name*/, const float* /*pos*/, const float* /*subPos*/,
                      const float* /*subSize*/, const float* /*scale*/, const float* /*colour*/,
                      float /*alpha*/) override {
        ++drawCalls;
    }
    void drawTiledImage(const std::wstring& /*name*/, const float* /*pos*/, const float* /*size*/,
                        const float* /*texOrigin*/, const float* /*texSize*/, const float* /*colour*/,
                        float /*alpha*/) override {
        ++drawCalls;
    }
    void drawText(const std::wstring& /*text*/, const std::wstring& /*fontName*/, TextLayout& /*layout*/,
                  const float* /*pos*/, float /*maxWidth*/, int /*alignment*/, float /*scale*/,
                  const float* /*colour*/, float /*alpha*/) override {
        ++drawCalls;
    }
    void drawTextDirect(const std::wstring& /*text*/, const std::wstring& /*fontName*/, const float* /*pos*/,
                        float /*maxWidth*/, int /*alignment*/, float /*scale*/, const float* /*colour*/,
                        float /*alpha*/) override {
        ++drawCalls;
    }
    void drawLine(const std::wstring& /*imageName*/, const float* /*from*/, const float* /*to*/,
                  const float* /*colour*/, float /*alpha*/) override {
        ++drawCalls;
    }
    // The line is stored with the image count of this moment; images drawn later do not change it.
    void drawConnectedLine(const std::wstring& imageName, const std::vector<Point2f>& points,
                           const std::vector<float>& halfWidths, const std::vector<ColourRGB>& colours,
                           const std::vector<float>& alphas) override {
        ++drawCalls;
        ++connectedLines;
        if (keepRecords) {
            lines.push_back({imageName, points, halfWidths, colours, alphas, images.size()});
        }
    }
    void fillRect(const float* pos, const float* size, const float* colour, float alpha) override {
        ++drawCalls;
        if (keepRecords) {
            rects.push_back({pos[0], pos[1], size[0], size[1], colour[0], colour[1], colour[2], alpha});
        }
    }
    void fillGradientRect(const float* /*pos*/, const float* /*size*/, const float* /*topColour*/,
                          const float* /*bottomColour*/, float /*topAlpha*/, float /*bottomAlpha*/) override {
        ++drawCalls;
    }
    // Transforms are dropped, so the records hold positions as the caller passed them, not where
    // they would end up on the screen.
    void translate(const float* /*delta*/) override {}
    void scale(const float* /*factors*/) override {}
    void rotate(float /*angle*/, const float* /*centre*/) override {}
    void setViewport(const float* /*pos*/, const float* /*size*/) override {}
    void resetViewport() override {}
    void beginFrameBuffer() override {}
    void endFrameBuffer() override {}
    std::wstring getFrameBufferImageName() override { return L"-frame-buffer-image-"; }
    // Code that asks first takes its path for a missing capability.
    bool canSupport(int /*capability*/) override { return false; }
    const float* getDrawingAreaSize() override { return area; }
    const float* getWindowSize() override { return window; }
    // No image data is kept, so code under test that asks for an image has to cope with null.
    const DrawerImage* getImage(const std::wstring& /*name*/) override { return nullptr; }

private:
    // The size getters return pointers to these arrays, so a pointer from getWindowSize shows the
    // new size after a resize and is valid as long as the drawer lives.
    float area[2];
    float window[2];
};

#include "engine/drawing/TextureAtlas.h"

// Has to be inline, since a function defined in a header outside its class would otherwise be
// defined again in each source file that includes it. Frees the pixels as loadSingleImage does,
// then adds one name per atlas entry in table order; an atlas without entries adds none.
inline void RecordingDrawer::loadTextureAtlas(unsigned char* rgba, int /*width*/, int /*height*/,
                                              TextureAtlas* atlas) {
    delete[] rgba;
    for (int i = 0; i < atlas->numImages; ++i) {
        loadedImages.push_back(atlas->images[i].name);
    }
}
