/*
 * Draws images, text, lines and rectangles with the fixed-function pipeline, sending quads between
 * glBegin and glEnd and keeping transforms on OpenGL's own matrix stacks. A textured draw looks up
 * its image, binds the texture through bindTexture, sets a premultiplied colour and emits its
 * corners. The quad draws share boundTexture, which must match what OpenGL has bound, and
 * quadsDrawn, which counts the quads sent. initialise must run first with the context current,
 * since it loads the extension entry points and sets the blending that premultiplied colours need.
 * setOrthoProjection returns to the modelview matrix, which the transform calls and beginFrame
 * rely on.
 */
#include "engine/drawing/GLImmediateDrawer.h"

// GLEW before any other OpenGL header.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/drawing/DrawingArea.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"

namespace {

// glRotatef takes degrees.
constexpr float kDegreesPerRadian = 57.295776f;
// Half the width of every drawLine line.
constexpr float kLineHalfWidth = 4.0f;
// A connected-line segment is drawn only when its turn keeps atan2 below this (single precision).
constexpr float kConnectedLineTurnLimit = 3.141592f;

// The extension's entry points, which initialise, beginFrameBuffer and endFrameBuffer use.
bool hasFrameBufferExtension() {
    // GLEW keeps these as function pointers that stay null until glewInit finds them, so the test
    // means something only after glewInit has run. All of them are needed, because calling a null
    // one would crash.
    return glGenFramebuffersEXT != nullptr && glBindFramebufferEXT != nullptr &&
           glGenRenderbuffersEXT != nullptr && glBindRenderbufferEXT != nullptr &&
           glRenderbufferStorageEXT != nullptr && glFramebufferRenderbufferEXT != nullptr &&
           glFramebufferTexture2DEXT != nullptr && glCheckFramebufferStatusEXT != nullptr;
}

// The blend function set in initialise is GL_ONE, GL_ONE_MINUS_SRC_ALPHA, so the source colour has
// to carry its alpha already. Colour (1, 0.5, 0) at alpha 0.5 is sent as (0.5, 0.25, 0, 0.5).
void setPremultipliedColour(const float* colour, float alpha) {
    glColor4f(colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha);
}

// One corner of a quad: position and texture coordinates.
struct Corner {
    float x, y, u, v;
};

// Corners must follow the outline of the quad, as GL_QUADS joins them in the order given; swapping
// two neighbours would make the shape cross itself. Colour and texture are whatever was set before
// the call.
void emitQuad(const Corner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const Corner& corner : corners) {
        // glVertex2f takes the texture coordinates current at that moment, so they have to be set
        // before the vertex.
        glTexCoord2f(corner.u, corner.v);
        glVertex2f(corner.x, corner.y);
    }
    glEnd();
}

}  // namespace

GLImmediateDrawer::GLImmediateDrawer()
    : GLDrawerBase(L"GLImmediateDrawer",
                   {L"GLImmediateDrawer: loadSingleImage() could not load image << ",
                    L"GLImmediateDrawer: loadTextureAtlas() could not load image << ",
                    L"GLImmediateDrawer: loadTextureAtlas() could not load an atlas without "
                    L"images."}) {}

GLImmediateDrawer::~GLImmediateDrawer() = default;

int GLImmediateDrawer::powerOfTwoAtLeast(int n) {
    return gltextures::powerOfTwo(n);
}

// The caller's pointer is replaced with the buffer the base class returns, so a copy of the old
// pointer must not be relied on afterwards.
void GLImmediateDrawer::makePowerOfTwo(unsigned char*& rgba, int width, int height, int& textureWidth,
                                       int& textureHeight) {
    rgba =
        GLDrawerBase::makePowerOfTwo(L"GLImmediateDrawer", rgba, width, height, textureWidth, textureHeight);
}

void GLImmediateDrawer::initialise(int windowWidth, int windowHeight, const GameSettings& settings) {
    // Fills windowSize and drawingArea, which the frame buffer and the projection below are sized
    // from, so it has to come first.
    drawingarea::setSizes(L"GLImmediateDrawer", windowWidth, windowHeight, settings, windowSize, drawingArea);

    // Every renderer of this kind starts GLEW again, on the context current now.
    const GLenum glewResult = glewInit();
    // A failure is only logged and set-up goes on; the null tests on the entry points then decide
    // about the frame buffer.
    if (glewResult != GLEW_OK) {
        std::wstring error;
        UTF8File::charToWstring(reinterpret_cast<const char*>(glewGetErrorString(glewResult)), error);
        LOG(L"GLImmediateDrawer: Could not initialise GLEW: " << error);
    } else {
        std::wstring version;
        UTF8File::charToWstring(reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)), version);
        LOG(L"GLImmediateDrawer: GLEW initalised. Using version: " << version);
    }

    logImplementation();
    // Reported only: whether a 2048 x 2048 RGBA texture would be accepted.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // OpenGL reports a width of 0 for a proxy texture it would refuse, so 0 in the log means that
    // the size is not accepted.
    GLint proxyWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    LOG(L"GLImmediateDrawer: GL_TEXTURE_WIDTH = " << proxyWidth);

    clearWindowAndFitViewport(windowWidth, windowHeight, settings.scalingMode);

    if (hasFrameBufferExtension()) {
        createFrameBuffer();
    } else {
        LOG(L"GLImmediateDrawer: GL_EXT_framebuffer_object is not available.");
        LOG(L"GLImmediateDrawer: Could not create frame buffer.");
        frameBufferAvailable = false;
    }

    // Bottom is the area's height and top is 0, so y grows downwards and (0, 0) is the top left
    // corner. The call leaves the modelview matrix selected, so the glLoadIdentity after it resets
    // that one and not the projection.
    setOrthoProjection(0.0, drawingArea[0], drawingArea[1], 0.0);
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    // Pairs with setPremultipliedColour: the source is added as it is and the destination is
    // weakened by the source's alpha. Colours not multiplied by alpha would come out too bright.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    // A line image already registered under this name is kept, so a repeated initialise does not
    // load it twice.
    if (images.find(kDefaultLineImageName) == images.end()) {
        // The same soft stripe as the shader renderer's.
        loadSingleImage(gltextures::loadDefaultLinePixels(L"GLImmediateDrawer"),
                        gltextures::kDefaultLineWidth, gltextures::kDefaultLineHeight, kDefaultLineImageName);
    }
}

// Builds the off-screen target from a depth renderbuffer and a colour texture, and ends with the
// window's frame buffer bound again. Needs drawingArea set and the extension's entry points
// present.
void GLImmediateDrawer::createFrameBuffer() {
    const GLsizei width = truncated(drawingArea[0]);
    const GLsizei height = truncated(drawingArea[1]);

    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);

    GLuint depthBuffer = 0;
    glGenRenderbuffersEXT(1, &depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    // The extension calls a frame buffer complete only when its attachments have equal sizes, so
    // this size has to agree with that of the colour image.
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 depthBuffer);
    // Kept so that resizeFrameBufferDepth can give the same renderbuffer new storage later.
    frameBufferDepth = depthBuffer;

    const GLuint colourTexture = createFrameBufferImage();
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colourTexture, 0);

    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
        LOG(L"GLImmediateDrawer: Frame buffer initialised.");
    } else {
        LOG(L"GLImmediateDrawer: Could not create frame buffer.");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Reset together with the real binding; a stale value would make bindTexture skip a bind that
    // is needed.
    boundTexture = 0;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// Gives the existing depth renderbuffer new storage, leaving it attached, and returns whether the
// frame buffer is complete at the new size. It ends with the window's frame buffer bound, so a
// call between beginFrameBuffer and endFrameBuffer would send later draws to the window.
bool GLImmediateDrawer::resizeFrameBufferDepth(int width, int height) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, frameBufferDepth);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    const bool complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return complete;
}

// Replaces the projection instead of multiplying onto it, and leaves the modelview transform
// untouched. The order of bottom and top picks the direction of y: (height, 0) makes it grow
// downwards, (0, height) upwards.
void GLImmediateDrawer::setOrthoProjection(double left, double right, double bottom, double top) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(left, right, bottom, top);
    glMatrixMode(GL_MODELVIEW);
}

void GLImmediateDrawer::readLocations(unsigned int program, DrawerShader& shader) {
    shader.baseTextureLocation = uniformLocation(program, L"base");
}

// The empty name selects program 0, which is the fixed-function pipeline. The name is stored
// because bindTexture uses it to find the shader whose sampler it has to set.
void GLImmediateDrawer::useShader(const std::wstring& name) {
    currentShader = name;
    if (name.empty()) {
        useProgram(0);
        return;
    }
    useProgram(shaders[name].program);
}

void GLImmediateDrawer::beginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drops transforms left from the previous frame; translate, scale and rotate would otherwise
    // add up from frame to frame.
    glLoadIdentity();
}

void GLImmediateDrawer::endFrame() {
    // Forgets the last texture without unbinding it, so the first bindTexture of the next frame
    // binds again even if the texture is the same.
    boundTexture = 0;
}

// Skips the OpenGL call when the texture is the one last bound, which holds only while code that
// binds directly also updates boundTexture. It must be called outside glBegin and glEnd, where
// binding is not allowed.
void GLImmediateDrawer::bindTexture(unsigned int texture) {
    if (texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture = texture;
    }
    // Done even when the bind was skipped, since the shader may have changed while the texture
    // stayed the same. The value 0 is the texture unit, and a location of -1 means the program has
    // no such uniform.
    if (!currentShader.empty()) {
        const DrawerShader& shader = currentShaderEntry();
        if (shader.program != 0 && shader.baseTextureLocation != -1) {
            setUniformInt(shader.baseTextureLocation, 0);
        }
    }
}

void GLImmediateDrawer::drawImage(const std::wstring& name, const float* pos, const float* scale,
                                  const float* colour, float alpha) {
    // A name never loaded gets an empty entry, which draws nothing.
    const DrawerImage& image = images[name];
    if (image.texture == 0) {
        return;
    }
    bindTexture(image.texture);
    setPremultipliedColour(colour, alpha);
    glPushMatrix();
    // OpenGL applies the last transform to the vertices first, so the image is scaled and then
    // moved, and pos itself is not scaled. A 64 x 32 image at (10, 20) with scale 2 covers x 10 to
    // 138 and y 20 to 84.
    glTranslatef(pos[0], pos[1], 0.0f);
    glScalef(scale[0], scale[1], 1.0f);
    const float right = image.texX + image.texWidth;
    const float bottom = image.texY + image.texHeight;
    emitQuad({{0.0f, 0.0f, image.texX, image.texY},
              {image.width, 0.0f, right, image.texY},
              {image.width, image.height, right, bottom},
              {0.0f, image.height, image.texX, bottom}});
    ++quadsDrawn;
    glPopMatrix();
}

void GLImmediateDrawer::drawRotatedImage(const std::wstring& name, const float* pos, float angle,
                                         const float* centre, const float* scale, const float* colour,
                                         float alpha) {
    const DrawerImage& image = images[name];
    if (image.texture == 0) {
        return;
    }
    bindTexture(image.texture);
    setPremultipliedColour(colour, alpha);
    glPushMatrix();
    glTranslatef(pos[0], pos[1], 0.0f);
    // Read upwards from the scale: the image is scaled, its pivot is moved to the origin, it is
    // turned, and the pivot is moved back. centre is in unscaled image units, hence the factor:
    // centre (16, 16) at scale 2 turns about pos + (32, 32).
    glTranslatef(centre[0] * scale[0], centre[1] * scale[1], 0.0f);
    glRotatef(angle * kDegreesPerRadian, 0.0f, 0.0f, 1.0f);
    glTranslatef(-centre[0] * scale[0], -centre[1] * scale[1], 0.0f);
    glScalef(scale[0], scale[1], 1.0f);
    const float right = image.texX + image.texWidth;
    const float bottom = image.texY + image.texHeight;
    emitQuad({{0.0f, 0.0f, image.texX, image.texY},
              {image.width, 0.0f, right, image.texY},
              {image.width, image.height, right, bottom},
              {0.0f, image.height, image.texX, bottom}});
    ++quadsDrawn;
    glPopMatrix();
}

void GLImmediateDrawer::drawSubImage(const std::wstring& name, const float* pos, const float* subPos,
                                     const float* subSize, const float* scale, const float* colour,
                                     float alpha) {
    const DrawerImage& image = images[name];
    if (image.texture == 0) {
        return;
    }
    // subPos and subSize are fractions of the image, mapped into its part of the texture. With
    // texX 0.5, texWidth 0.25, subPos 0.5 and subSize 0.25, u runs from 0.625 to 0.6875, and a 100
    // wide image gives a quad 25 wide.
    const float u0 = subPos[0] * image.texWidth + image.texX;
    const float v0 = subPos[1] * image.texHeight + image.texY;
    const float u1 = (subPos[0] + subSize[0]) * image.texWidth + image.texX;
    const float v1 = (subPos[1] + subSize[1]) * image.texHeight + image.texY;
    const float width = image.width * subSize[0];
    const float height = image.height * subSize[1];
    bindTexture(image.texture);
    setPremultipliedColour(colour, alpha);
    glPushMatrix();
    glTranslatef(pos[0], pos[1], 0.0f);
    glScalef(scale[0], scale[1], 1.0f);
    emitQuad({{0.0f, 0.0f, u0, v0}, {width, 0.0f, u1, v0}, {width, height, u1, v1}, {0.0f, height, u0, v1}});
    ++quadsDrawn;
    glPopMatrix();
}

void GLImmediateDrawer::drawTiledImage(const std::wstring& name, const float* pos, const float* size,
                                       const float* texOrigin, const float* texSize, const float* colour,
                                       float alpha) {
    const DrawerImage& image = images[name];
    if (image.texture == 0) {
        return;
    }
    bindTexture(image.texture);
    // Switched once per texture, whether or not this draw had to bind it.
    setRepeatWrap(image.texture);
    setPremultipliedColour(colour, alpha);
    // Corners are computed directly, so no matrix is pushed. texOrigin and texSize are coordinates
    // of the whole texture, not of the image's part of it: a texSize of 3 shows the texture three
    // times across the quad.
    const float x1 = pos[0] + size[0];
    const float y1 = pos[1] + size[1];
    const float u1 = texOrigin[0] + texSize[0];
    const float v1 = texOrigin[1] + texSize[1];
    emitQuad({{pos[0], pos[1], texOrigin[0], texOrigin[1]},
              {x1, pos[1], u1, texOrigin[1]},
              {x1, y1, u1, v1},
              {pos[0], y1, texOrigin[0], v1}});
    ++quadsDrawn;
}

void GLImmediateDrawer::drawText(const std::wstring& text, const std::wstring& fontName, TextLayout& layout,
                                 const float* pos, float maxWidth, int alignment, float scale,
                                 const float* colour, float alpha) {
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        return;
    }
    // A layout that already has content is drawn as it is, even if text, maxWidth, alignment or
    // scale differ from those it was made with. The caller has to empty it to get a new one.
    if (layout.empty()) {
        layout.layout(text, found->second.glyphs, maxWidth, scale, alignment, fontName, this);
    }
    drawGlyphs(layout, pos, scale, colour, alpha);
}

void GLImmediateDrawer::drawLine(const std::wstring& imageName, const float* from, const float* to,
                                 const float* colour, float alpha) {
    const DrawerImage* image = lineImage(imageName);
    const float dx = to[0] - from[0];
    const float dy = to[1] - from[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction to lay the image across.
    if (image == nullptr || !(length > 0.0f)) {
        return;
    }
    // The direction turned by a right angle and cut to half the line's width. From (0, 0) to (10,
    // 0) it is (0, 4), so the quad spans y -4 to 4. The image's u runs across the line and v along
    // it.
    const float nx = -dy / length * kLineHalfWidth;
    const float ny = dx / length * kLineHalfWidth;
    bindTexture(image->texture);
    setPremultipliedColour(colour, alpha);
    emitQuad({{from[0] + nx, from[1] + ny, 0.0f, 0.0f},
              {to[0] + nx, to[1] + ny, 0.0f, 1.0f},
              {to[0] - nx, to[1] - ny, 1.0f, 1.0f},
              {from[0] - nx, from[1] - ny, 1.0f, 0.0f}});
    ++quadsDrawn;
}

void GLImmediateDrawer::drawConnectedLine(const std::wstring& imageName, const std::vector<Point2f>& points,
                                          const std::vector<float>& halfWidths,
                                          const std::vector<ColourRGB>& colours,
                                          const std::vector<float>& alphas) {
    // Segment i joins points i and i + 1 and needs point i + 2 for its direction there, and the
    // values of points i and i + 1.
    const size_t count = usableLinePoints(points, halfWidths, colours, alphas, 1);
    // Also keeps the unsigned subtraction below from wrapping round for very short lists.
    if (count < 4) {
        return;
    }
    // The first and last points only give directions. With 4 points lastSegment is 1, so the one
    // segment drawn joins points 1 and 2.
    const size_t lastSegment = count - 3;
    const DrawerImage* image = lineImage(imageName);
    if (image == nullptr) {
        return;
    }
    bindTexture(image->texture);

    auto setColour = [&](size_t i) {
        glColor4f(colours[i].r * alphas[i], colours[i].g * alphas[i], colours[i].b * alphas[i], alphas[i]);
    };
    Point2f normal = segmentNormal(points[0], points[1]);
    glBegin(GL_QUADS);
    for (size_t i = 1; i <= lastSegment; ++i) {
        const Point2f& p = points[i];
        const Point2f& q = points[i + 1];
        const float w = halfWidths[i];
        const Point2f next = segmentNormal(q, points[i + 2]);
        const float nextW = halfWidths[i + 1];
        // A turn straight back would fold the quad over itself.
        if (std::fabs(std::atan2(next.x - normal.x, next.y - normal.y)) < kConnectedLineTurnLimit) {
            setColour(i);
            glTexCoord2f(0.0f, 0.0f);
            glVertex2f(p.x - normal.x * w, p.y - normal.y * w);
            setColour(i + 1);
            glTexCoord2f(0.0f, 1.0f);
            // The far end uses the next segment's normal and width, exactly what the next pass
            // uses for its near end. Neighbouring quads thus share two corners and leave no gap at
            // the bend.
            glVertex2f(q.x - next.x * nextW, q.y - next.y * nextW);
            glTexCoord2f(1.0f, 1.0f);
            glVertex2f(q.x + next.x * nextW, q.y + next.y * nextW);
            setColour(i);
            glTexCoord2f(1.0f, 0.0f);
            glVertex2f(p.x + normal.x * w, p.y + normal.y * w);
            ++quadsDrawn;
        }
        // Carried over even when the segment was skipped, so that the next one still starts from
        // its own direction.
        normal = next;
    }
    glEnd();
}

void GLImmediateDrawer::fillRect(const float* pos, const float* size, const float* colour, float alpha) {
    // Texturing stays enabled, but with texture 0, which has no image, the fixed-function pipeline
    // draws the plain colour. boundTexture follows, so the next image draw binds its texture
    // again.
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    setPremultipliedColour(colour, alpha);
    const float x1 = pos[0] + size[0];
    const float y1 = pos[1] + size[1];
    emitQuad({{pos[0], pos[1], 0.0f, 0.0f},
              {x1, pos[1], 0.0f, 0.0f},
              {x1, y1, 0.0f, 0.0f},
              {pos[0], y1, 0.0f, 0.0f}});
    ++quadsDrawn;
}

void GLImmediateDrawer::fillGradientRect(const float* pos, const float* size, const float* topColour,
                                         const float* bottomColour, float topAlpha, float bottomAlpha) {
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    const float x1 = pos[0] + size[0];
    const float y1 = pos[1] + size[1];
    glBegin(GL_QUADS);
    // The colour stays current for the vertices after it, so the two top corners share one colour
    // and the two bottom ones the other. GL_SMOOTH shading blends between them, alpha included.
    setPremultipliedColour(topColour, topAlpha);
    glVertex2f(pos[0], pos[1]);
    glVertex2f(x1, pos[1]);
    setPremultipliedColour(bottomColour, bottomAlpha);
    glVertex2f(x1, y1);
    glVertex2f(pos[0], y1);
    glEnd();
    ++quadsDrawn;
}

// Multiplies onto the current modelview matrix and is not undone here; it affects later draws
// until beginFrame resets the matrix. The same goes for scale and rotate, and the transform added
// last acts on the vertices first.
void GLImmediateDrawer::translate(const float* delta) {
    glTranslatef(delta[0], delta[1], 0.0f);
}

void GLImmediateDrawer::scale(const float* factors) {
    glScalef(factors[0], factors[1], 0.0f);
}

// Turns about centre, given in the coordinates current at the call; the point at centre stays
// where it is. The angle is in radians.
void GLImmediateDrawer::rotate(float angle, const float* centre) {
    glTranslatef(centre[0], centre[1], 0.0f);
    glRotatef(angle * kDegreesPerRadian, 0.0f, 0.0f, 1.0f);
    glTranslatef(-centre[0], -centre[1], 0.0f);
}

// The projection takes the viewport's own size, so draws that follow use coordinates from (0, 0)
// at its top left corner to size at the bottom right. The modelview transform stays in force.
void GLImmediateDrawer::setViewport(const float* pos, const float* size) {
    applySubViewport(pos, size);
    setOrthoProjection(0.0, size[0], size[1], 0.0);
}

void GLImmediateDrawer::resetViewport() {
    applyWindowViewport();
    setOrthoProjection(0.0, drawingArea[0], drawingArea[1], 0.0);
}

void GLImmediateDrawer::beginFrameBuffer() {
    if (frameBuffer != 0 && glBindFramebufferEXT != nullptr) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        // The draw buffer belongs to the frame buffer bound at the time, so this has to follow the
        // bind.
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    }
    // The projection uses the same truncated sizes as the viewport, so one unit is exactly one
    // pixel: an area 800.5 wide gives 800 for both.
    const GLint width = truncated(drawingArea[0]);
    const GLint height = truncated(drawingArea[1]);
    glViewport(0, 0, width, height);
    // y grows upwards here: see the class comment.
    setOrthoProjection(0.0, width, 0.0, height);
}

// Returns to the window's frame buffer before restoring the viewport and the downward y axis. The
// pointer is tested because it is null where the extension is absent.
void GLImmediateDrawer::endFrameBuffer() {
    if (glBindFramebufferEXT != nullptr) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    resetViewport();
}

bool GLImmediateDrawer::canSupport(int capability) {
    switch (capability) {
        case Shaders:
            // The pointer is filled in by glewInit, so the answer is meaningful only after
            // initialise.
            return reportCapability(capability, glUniform1iARB != nullptr);
        case FrameBuffer:
            return reportCapability(capability, frameBufferAvailable);
        case VertexArrayObjects:
            return reportCapability(capability, true);
        default:
            // Unknown capabilities are refused without going through reportCapability.
            return false;
    }
}
