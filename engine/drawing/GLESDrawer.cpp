/*
 * Draws 2D images, text, lines and rectangles through OpenGL shaders and vertex array objects.
 * initialise resolves the GL entry points, builds the built-in shader and then the vertex arrays,
 * which need the attribute indices that bindAttributes assigns. A typical primitive pushes the
 * model-view matrix, uploads its own version, binds texture and vertex array, sets a premultiplied
 * colour, draws a triangle strip and pops the matrix again in restore. boundTexture and boundArray
 * mirror the GL bindings so that repeated binds can be skipped; code that binds directly has to
 * keep them in step. Text vertices are cached per TextLayout object and dropped once they have
 * gone undrawn for a number of frames.
 */
#include "engine/drawing/GLESDrawer.h"

// GLEW before any other OpenGL header.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/drawing/DrawingArea.h"
#include "engine/drawing/GLTextures.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"

// Shared by all drawers in the process. It turns true only after glewInit has succeeded, so a
// failed attempt is repeated by the next ensureGlew call.
bool GLESDrawer::glewReady = false;

// Key of the built-in shader. useShader falls back to it when it is given an empty name.
const std::wstring GLESDrawer::kDefaultShaderName = L"-default-shader-";

// The built-in shader. The model-view matrix is applied to the vertex as a column vector and
// the projection (stored row by row, see MatrixStack) from the right of the result. The
// fragment colour is the uniform colour or, with avlUseVertexColour = 1, the vertex colour;
// with avlTextureExists = 1 it is multiplied by the texel of texture unit 0.
const std::wstring GLESDrawer::kDefaultVertexShaderSource =
    L"\t#version 120\n\t\tattribute vec4 avlVertexPosition;"
    L"\tattribute vec4 avlVertexColour;"
    L"\t\tuniform mat4x4 avlProjectionMatrix;"
    L"\tuniform mat4x4 avlModelviewMatrix;"
    L"\t\tattribute vec2 avlBaseTexCoords;"
    L"\tattribute vec2 avlSecondTexCoords;"
    L"\t\tvarying vec2 avlFragBaseTexCoords;"
    L"\tvarying vec2 avlFragSecondTexCoords;"
    L"\tvarying vec4 avlFragVertexColour;"
    L"\t\tvoid main()\t{"
    L"\t\tavlFragBaseTexCoords = avlBaseTexCoords;"
    L"\t\tavlFragSecondTexCoords = avlSecondTexCoords;"
    L"\t\tavlFragVertexColour = avlVertexColour;"
    L"\t\tgl_Position = avlModelviewMatrix * avlVertexPosition * avlProjectionMatrix;"
    L"\t}";

const std::wstring GLESDrawer::kDefaultFragmentShaderSource =
    L"\t#version 120\n\t\tuniform vec4 avlColour;"
    L"\t\tuniform sampler2D avlBaseTexture;"
    L"\tuniform sampler2D avlSecondTexture;"
    L"\t\tuniform float avlTextureExists;"
    L"\tuniform float avlUseVertexColour;"
    L"\t\tvarying vec2 avlFragBaseTexCoords;"
    L"\tvarying vec2 avlFragSecondTexCoords;"
    L"\tvarying vec4 avlFragVertexColour;"
    L"\t\tvoid main()\t{"
    L"\t\tvec4 b = texture2D(avlBaseTexture, avlFragBaseTexCoords);"
    L"\t\tvec4 s = texture2D(avlSecondTexture, avlFragSecondTexCoords);"
    L"\t\tvec4 col = mix(avlColour, avlFragVertexColour, avlUseVertexColour);"
    L"\t\t\t\tgl_FragColor = mix(col, col * b, avlTextureExists);"
    L"\t}";

namespace {

// Number of connected-line points the line buffers hold after initialise.
constexpr int kInitialLinePoints = 64;
// Floats per connected-line vertex (x, y, r, g, b, a) and vertices per point.
constexpr int kLineFloatsPerVertex = 6;
constexpr int kLineVerticesPerPoint = 2;

// fillRect's fragment stage: the premultiplied colour uniform, no texture.
constexpr const char* kFillFragmentShaderSource =
    "#version 120\n"
    "uniform vec4 avlColour;\n"
    "void main() {\n"
    "    gl_FragColor = avlColour;\n"
    "}\n";

// Positions of the unit quad, in triangle-strip order.
constexpr float kUnitQuad[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

// Frame buffers are core in OpenGL 3.0 (and GL_ARB_framebuffer_object); an OpenGL 2.x driver
// may offer them only as GL_EXT_framebuffer_object.
bool hasCoreFrameBuffers() {
    // GLEW entry points are function pointers that stay null when the driver does not export them,
    // so testing the pointers tells which family can be called.
    return glGenFramebuffers != nullptr && glBindFramebuffer != nullptr;
}

bool hasExtFrameBuffers() {
    return glGenFramebuffersEXT != nullptr && glBindFramebufferEXT != nullptr;
}

// Binds a frame buffer object through whichever family exists; 0 selects the window again. With
// neither family present it does nothing, and drawing stays on the current target.
void bindFrameBufferObject(GLuint frameBuffer) {
    if (hasCoreFrameBuffers()) {
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    } else if (hasExtFrameBuffers()) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    }
}

}  // namespace

GLESDrawer::GLESDrawer()
    : GLDrawerBase(L"GLESDrawer",
                   {L"GLESDrawer: Could not load image ", L"GLESDrawer: Could not load image << ",
                    L"GLESDrawer: Could not load texture atlas: it has no images."}) {}

GLESDrawer::~GLESDrawer() = default;

// Needs a current OpenGL context, because glewInit asks the driver for its entry points. On
// failure it only logs and returns, so callers that depend on the result must look at glewReady,
// as isSupported does.
void GLESDrawer::ensureGlew() {
    if (glewReady) {
        return;
    }
    const GLenum result = glewInit();
    if (result != GLEW_OK) {
        std::wstring error;
        UTF8File::charToWstring(reinterpret_cast<const char*>(glewGetErrorString(result)), error);
        LOG(L"GLESDrawer: Could not initialise GLEW: " << error);
        return;
    }
    std::wstring version;
    UTF8File::charToWstring(reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)), version);
    LOG(L"GLESDrawer: GLEW initalised. Using version: " << version);
    glewReady = true;
}

bool GLESDrawer::isSupported() {
    ensureGlew();
    // glewReady is tested first because the GLEW version and extension queries mean nothing before
    // a successful glewInit.
    return glewReady && GLEW_VERSION_2_0 && glewIsSupported("GL_ARB_vertex_array_object");
}

// Needs a current OpenGL context. The order of steps matters: GLEW comes before the first GL call,
// the shader before the vertex arrays that use its attribute indices, and the fill shader before
// uploadProjection, which keeps a matrix copy for it once builtInProgram is known.
void GLESDrawer::initialise(int windowWidth, int windowHeight, const GameSettings& settings) {
    drawingarea::setSizes(L"GLESDrawer", windowWidth, windowHeight, settings, windowSize, drawingArea);

    ensureGlew();
    logImplementation();
    clearWindowAndFitViewport(windowWidth, windowHeight, settings.scalingMode);

    LOG(L"GLESDrawer: Loading default shader.");
    if (loadShader(kDefaultVertexShaderSource, kDefaultFragmentShaderSource, kDefaultShaderName)) {
        LOG(L"GLESDrawer: Default shader loaded.");
        // createFillShader takes the program of the current shader as the built-in one, so the
        // default shader has to be selected before it is called.
        useShader(kDefaultShaderName);
        createFillShader();
    } else {
        LOG(L"GLESDrawer: Could not load default shader. Will not be able to draw anything :(");
    }

    createRectArray();
    LOG(L"GLESDrawer: fillRect() VAO initialised.");
    createSubImageArray();
    LOG(L"GLESDrawer: drawSubImage()/drawTiledImage() VAO initialised.");
    createLineArray();
    LOG(L"GLESDrawer: Connected line VAO initialised.");

    if (canSupport(FrameBuffer)) {
        createFrameBuffer();
    }

    projection.setOrtho(0.0f, drawingArea[0], drawingArea[1], 0.0f);
    uploadProjection();

    // Without a depth test, whatever is drawn later covers what was drawn earlier.
    glDisable(GL_DEPTH_TEST);
    // The source factor GL_ONE expects colours already multiplied by alpha, which setColour and
    // the vertex colour code do. Red 1 with alpha 0.5 is passed as 0.5 and adds 0.5 red to half of
    // what is already there.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    // The fallback line image is loaded only if it is not there yet, so a repeated initialise
    // keeps the existing one. It comes after the shader set-up because its quad needs the
    // attribute indices too.
    if (images.find(kDefaultLineImageName) == images.end()) {
        loadSingleImage(gltextures::loadDefaultLinePixels(L"GLESDrawer"), gltextures::kDefaultLineWidth,
                        gltextures::kDefaultLineHeight, kDefaultLineImageName);
    }
}

// Builds the unit quad that fillRect and fillGradientRect stretch to size with the model-view
// matrix. Positions are fixed, while the colours sit in a buffer of their own so that
// fillGradientRect can replace them without touching the positions.
void GLESDrawer::createRectArray() {
    const float colours[16] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                               0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    GLuint positionBuffer = 0;
    glGenVertexArrays(1, &rectArray);
    glBindVertexArray(rectArray);

    glGenBuffers(1, &positionBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kUnitQuad), kUnitQuad, GL_STATIC_DRAW);
    // The stride of 8 bytes is two floats, and the null pointer means offset 0 in the buffer bound
    // at this moment. The vertex array records that buffer, so drawing later needs no more than
    // binding the array.
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(positionAttribute);

    glGenBuffers(1, &rectColourBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, rectColourBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(colours), colours, GL_STREAM_DRAW);
    // Four floats per corner give a stride of 16 bytes, and four corners fill the 16 floats above.
    glVertexAttribPointer(colourAttribute, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(colourAttribute);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Mirrors the glBindVertexArray(0) above. A stale value here could make bindArray skip a bind
    // that is needed.
    boundArray = 0;
}

// Same fixed unit quad as in createRectArray, but with texture coordinates as the second
// attribute. Those are replaced for each draw in drawSubImageQuad; the initial contents just give
// the buffer its size of eight floats.
void GLESDrawer::createSubImageArray() {
    GLuint positionBuffer = 0;
    glGenVertexArrays(1, &subImageArray);
    glBindVertexArray(subImageArray);

    glGenBuffers(1, &positionBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kUnitQuad), kUnitQuad, GL_STATIC_DRAW);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(positionAttribute);

    glGenBuffers(1, &subImageTexCoordBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, subImageTexCoordBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kUnitQuad), kUnitQuad, GL_STREAM_DRAW);
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(texCoordAttribute);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArray = 0;
}

// Sets up the strip for drawConnectedLine with room for 64 points, which is 128 vertices or 768
// floats. lineVertices stays in memory as the staging area that each line is written to before its
// upload, and its size is the record of the current capacity.
void GLESDrawer::createLineArray() {
    // Placeholder vertices; every slot is written before it is drawn.
    const float placeholder[kLineFloatsPerVertex] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f};
    lineVertices.clear();
    for (int vertex = 0; vertex < kInitialLinePoints * kLineVerticesPerPoint; ++vertex) {
        lineVertices.insert(lineVertices.end(), placeholder, placeholder + kLineFloatsPerVertex);
    }
    // Across the strip u is 0 on one side and 1 on the other; v alternates from point to point.
    const float texCoordPattern[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> texCoords;
    // One pattern covers two points of two vertices each, hence half as many copies as points: 32
    // copies of 4 vertices serve 64 points.
    for (int copy = 0; copy < kInitialLinePoints / 2; ++copy) {
        texCoords.insert(texCoords.end(), texCoordPattern, texCoordPattern + 8);
    }

    glGenVertexArrays(1, &lineArray);
    glBindVertexArray(lineArray);

    glGenBuffers(1, &lineVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, lineVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(float)),
                 lineVertices.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(positionAttribute);
    // Position and colour are interleaved in 24 bytes per vertex, with the colour starting after
    // the two position floats at byte 8.
    glVertexAttribPointer(colourAttribute, 4, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(colourAttribute);

    glGenBuffers(1, &lineTexCoordBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, lineTexCoordBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(texCoords.size() * sizeof(float)), texCoords.data(),
                 GL_STATIC_DRAW);
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(texCoordAttribute);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArray = 0;
}

// Creates the off-screen target: a colour texture from createFrameBufferImage plus a depth buffer
// of the drawing area's size. The core and EXT branches do the same work but must not be mixed, so
// the check for one family decides all calls. An incomplete result is logged, and the window is
// made the target again in either case.
void GLESDrawer::createFrameBuffer() {
    const GLsizei width = truncated(drawingArea[0]);
    const GLsizei height = truncated(drawingArea[1]);
    const GLuint colourTexture = createFrameBufferImage();

    bool complete = false;
    GLuint depthBuffer = 0;
    if (hasCoreFrameBuffers()) {
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else if (hasExtFrameBuffers()) {
        glGenFramebuffersEXT(1, &frameBuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glGenRenderbuffersEXT(1, &depthBuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     depthBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colourTexture,
                                  0);
        complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    }
    // Kept so that resizeFrameBufferDepth can give the same depth buffer new storage while it
    // stays attached.
    frameBufferDepth = depthBuffer;
    if (complete) {
        LOG(L"GLESDrawer: Frame buffer initialised.");
    } else {
        LOG(L"GLESDrawer: Could not create frame buffer.");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    bindFrameBufferObject(0);
}

// Reallocates the depth storage only; the colour texture is not touched here. The completeness
// check at the end judges both attachments together, so the texture should have its new size
// before the call. Returns false when the buffer is incomplete or when no frame buffer functions
// exist, and leaves the window bound.
bool GLESDrawer::resizeFrameBufferDepth(int width, int height) {
    bool complete = false;
    if (hasCoreFrameBuffers()) {
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, frameBufferDepth);
        // Giving a renderbuffer new storage keeps its name and its attachment, so nothing has to
        // be attached again.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    } else if (hasExtFrameBuffers()) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, frameBufferDepth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    }
    bindFrameBufferObject(0);
    return complete;
}

// Builds a second program that fillRect uses in place of the built-in one for plain colours, which
// spares it switching the texture uniform off and on. It must be called while the built-in shader
// is current, since that program is recorded here. If the build fails, fillShader.program is 0 and
// fillRect takes its general path.
void GLESDrawer::createFillShader() {
    builtInProgram = currentShaderEntry().program;
    std::string vertexSource;
    UTF8File::wstringToChar(kDefaultVertexShaderSource, vertexSource);
    // The same vertex stage as the built-in shader's, so fills cover the same pixels.
    fillShader = DrawerShader{};
    fillShader.program = buildProgram(vertexSource, kFillFragmentShaderSource);
    if (fillShader.program == 0) {
        LOG(L"GLESDrawer: Could not build the fill shader; fillRect draws through the default shader.");
        return;
    }
    readLocations(fillShader.program, fillShader);
    // A new program has no projection yet, so the first fill must upload one.
    fillProjectionStale = true;
    // The program in use stays the built-in one.
    useProgram(builtInProgram);
}

// Forgets the built-in program before the base class releases it. OpenGL may hand out a deleted
// program's number again, and a stale builtInProgram could then match an unrelated shader and send
// its fills through the fill shader.
void GLESDrawer::releaseShader(const std::wstring& name) {
    auto found = shaders.find(name);
    if (found != shaders.end() && found->second.program != 0 && found->second.program == builtInProgram) {
        builtInProgram = 0;
    }
    GLDrawerBase::releaseShader(name);
}

// Fixes the same three indices for each program, so one vertex array works with all shaders that
// use these attribute names. glBindAttribLocation takes effect at the next link, so this has to
// run before the program is linked.
void GLESDrawer::bindAttributes(unsigned int program) {
    positionAttribute = 0;
    texCoordAttribute = 1;
    colourAttribute = 2;
    glBindAttribLocation(program, positionAttribute, "avlVertexPosition");
    glBindAttribLocation(program, texCoordAttribute, "avlBaseTexCoords");
    glBindAttribLocation(program, colourAttribute, "avlVertexColour");
}

// A uniform that the program does not use gives -1, and glUniform calls ignore that location. That
// is why a shader may leave out some of these names, as the fill shader does with the texture
// switches.
void GLESDrawer::readLocations(unsigned int program, DrawerShader& shader) {
    shader.projectionMatrixLocation = glGetUniformLocation(program, "avlProjectionMatrix");
    shader.modelviewMatrixLocation = glGetUniformLocation(program, "avlModelviewMatrix");
    shader.colourLocation = glGetUniformLocation(program, "avlColour");
    shader.baseTextureLocation = glGetUniformLocation(program, "avlBaseTexture");
    shader.textureExistsLocation = glGetUniformLocation(program, "avlTextureExists");
    shader.useVertexColourLocation = glGetUniformLocation(program, "avlUseVertexColour");
}

void GLESDrawer::useShader(const std::wstring& name) {
    currentShader = name.empty() ? kDefaultShaderName : name;
    const DrawerShader& shader = currentShaderEntry();
    glUseProgram(shader.program);
    // Setting a uniform with no program in use is a GL error, so a shader entry without a program
    // gets no state.
    if (shader.program != 0) {
        // The state every primitive expects and leaves: textures on, vertex colours off. A new
        // program starts with both 0, and the line primitives do not set the first.
        glUniform1f(shader.textureExistsLocation, 1.0f);
        glUniform1f(shader.useVertexColourLocation, 0.0f);
    }
}

// Uniforms belong to a program, so the matrix reaches just the shader in use now. When that is the
// built-in one, a copy is kept for the fill shader. Copying only in that case makes fills follow
// the matrix the built-in program really holds, even if projection was changed meanwhile under
// another shader.
void GLESDrawer::uploadProjection() {
    const DrawerShader& shader = currentShaderEntry();
    if (shader.projectionMatrixLocation != -1) {
        glUniformMatrix4fv(shader.projectionMatrixLocation, 1, GL_FALSE, projection.data());
    }
    if (shader.program != 0 && shader.program == builtInProgram) {
        std::copy(projection.data(), projection.data() + builtInProjection.size(), builtInProjection.begin());
        // The fill program is not in use here and cannot be written to, so the upload is put off
        // until fillRect has switched to it.
        fillProjectionStale = true;
    }
}

void GLESDrawer::uploadModelView() {
    uploadModelView(currentShaderEntry());
}

// Takes the shader entry from the caller, so a primitive that already has it avoids a second
// lookup. The shader must be the program in use, since glUniform writes to that one.
void GLESDrawer::uploadModelView(const DrawerShader& shader) {
    if (shader.modelviewMatrixLocation != -1) {
        glUniformMatrix4fv(shader.modelviewMatrixLocation, 1, GL_FALSE, modelView.data());
    }
}

void GLESDrawer::beginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    modelView.identity();
    uploadModelView();
}

// Resetting boundTexture makes the next frame's first textured draw bind for real, whatever was
// bound in between. The call to ageTextCache counts frames, so endFrame should run once per frame
// or cached text expires at a different pace.
void GLESDrawer::endFrame() {
    boundTexture = 0;
    modelView.clear();
    ageTextCache();
}

// Confines drawing to a part of the window and gives that part its own coordinates, with (0, 0) at
// its top left. For a size of 320 by 240 the bottom right corner is (320, 240), whatever pos is.
// resetViewport undoes it.
void GLESDrawer::setViewport(const float* pos, const float* size) {
    applySubViewport(pos, size);
    projection.setOrtho(0.0f, size[0], size[1], 0.0f);
    uploadProjection();
}

void GLESDrawer::resetViewport() {
    applyWindowViewport();
    projection.setOrtho(0.0f, drawingArea[0], drawingArea[1], 0.0f);
    uploadProjection();
}

// Redirects drawing to the frame buffer until endFrameBuffer. The current transform is overwritten
// with the identity without a push, so a caller that needs it later has to set it again. The new
// matrix is not uploaded here; the primitives upload their own before drawing.
void GLESDrawer::beginFrameBuffer() {
    bindFrameBufferObject(frameBuffer);
    modelView.identity();
    glViewport(0, 0, truncated(drawingArea[0]), truncated(drawingArea[1]));
    // y grows upwards in the frame buffer, as in the fixed-function renderer: OpenGL stores the
    // bottom row first, so drawing y = 0 lands in the texture's first row, and the image drawn
    // with drawSubImage or drawTiledImage shows the picture the right way up.
    projection.setOrtho(0.0f, drawingArea[0], 0.0f, drawingArea[1]);
    uploadProjection();
}

// The window is bound first, so that resetViewport then sets the viewport and the downward y axis
// for the right target.
void GLESDrawer::endFrameBuffer() {
    bindFrameBufferObject(0);
    resetViewport();
}

bool GLESDrawer::canSupport(int capability) {
    // The GLEW flags below are filled in by glewInit, so asking before it would report everything
    // as missing.
    ensureGlew();
    switch (capability) {
        case Shaders:
        case FrameBuffer:
            return reportCapability(capability, GLEW_VERSION_2_0);
        case VertexArrayObjects:
            return reportCapability(capability, glewIsSupported("GL_ARB_vertex_array_object"));
        default:
            return false;
    }
}

// Images and texture atlases

namespace {

// Floats per image vertex (x, y, u, v) and vertices per image quad.
constexpr int kImageFloatsPerVertex = 4;
// Both image quads and the unit quad have four vertices, so drawSubImageQuad uses this count as
// well.
constexpr int kImageVerticesPerQuad = 4;

// The four vertices of an image quad, in triangle-strip order.
void appendQuad(std::vector<float>& vertices, float width, float height, float u0, float v0, float du,
                float dv) {
    // Order is top left, bottom left, top right, bottom right, as in kUnitQuad. du and dv are
    // extents, not end positions: u0 = 0.25 with du = 0.5 puts the right edge at u = 0.75.
    const float quad[kImageVerticesPerQuad * kImageFloatsPerVertex] = {
        0.0f,  0.0f, u0,      v0, 0.0f,  height, u0,      v0 + dv,
        width, 0.0f, u0 + du, v0, width, height, u0 + du, v0 + dv};
    vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
}

}  // namespace

unsigned char* GLESDrawer::makePowerOfTwo(unsigned char* rgba, int width, int height, int& textureWidth,
                                          int& textureHeight) {
    return GLDrawerBase::makePowerOfTwo(L"GLESDrawer", rgba, width, height, textureWidth, textureHeight);
}

// Uploads interleaved x, y, u, v data and records its layout in a new vertex array. One vertex
// takes 16 bytes, with u and v starting at byte 8. The caller owns both returned names and frees
// them with deleteImageQuads.
void GLESDrawer::createQuadArray(const std::vector<float>& vertices, unsigned int& array,
                                 unsigned int& buffer, unsigned int usage) {
    constexpr GLsizei stride = kImageFloatsPerVertex * sizeof(float);
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 usage);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(positionAttribute);
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(texCoordAttribute);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArray = 0;
}

// Accepts 0 for either name, so entries that never had a quad can be passed.
void GLESDrawer::deleteImageQuads(unsigned int vertexArray, unsigned int vertexBuffer) {
    if (vertexBuffer != 0) {
        glDeleteBuffers(1, &vertexBuffer);
    }
    if (vertexArray != 0) {
        glDeleteVertexArrays(1, &vertexArray);
        // OpenGL unbinds a vertex array when it is deleted and may reuse its name. If boundArray
        // kept the old number, bindArray could take a new array with that name for already bound
        // and skip it.
        if (vertexArray == boundArray) {
            boundArray = 0;
        }
    }
}

// Packs the quads of several images, such as those of one atlas, into a single buffer, so
// switching between them needs no new bind. All the images then hold the same two names, and
// deleting these for one image removes the quads of the others too.
void GLESDrawer::createImageQuads(DrawerImage* newImages, std::size_t count, bool streamed) {
    // One vertex array and buffer for all of them; image i's quad starts at vertex 4 i.
    std::vector<float> vertices;
    vertices.reserve(count * kImageVerticesPerQuad * kImageFloatsPerVertex);
    for (std::size_t i = 0; i < count; ++i) {
        const DrawerImage& image = newImages[i];
        appendQuad(vertices, image.width, image.height, image.texX, image.texY, image.texWidth,
                   image.texHeight);
    }
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    createQuadArray(vertices, vertexArray, vertexBuffer, streamed ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    for (std::size_t i = 0; i < count; ++i) {
        newImages[i].vertexArray = vertexArray;
        newImages[i].vertexBuffer = vertexBuffer;
        // Image 3, for example, starts at vertex 12, and drawImageQuad passes that to
        // glDrawArrays.
        newImages[i].firstVertex = static_cast<int>(i) * kImageVerticesPerQuad;
    }
}

// Drawing primitives

void GLESDrawer::restore(const DrawerShader& shader) {
    // Counterpart of the push in the drawing methods: takes the primitive's matrix off and uploads
    // the one below. It has to run exactly once per push, and with the given shader in use, or the
    // stack and the uniform drift apart.
    modelView.pop();
    uploadModelView(shader);
}

// Returns true only if the texture really changed. Callers use that to set avlTextureExists back
// to 1 just then; fillRect resets boundTexture to 0, so the next image always takes this path.
bool GLESDrawer::bindTexture(unsigned int texture) {
    if (texture == boundTexture) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    boundTexture = texture;
    return true;
}

void GLESDrawer::bindArray(unsigned int array) {
    if (array != boundArray) {
        glBindVertexArray(array);
        boundArray = array;
    }
}

// Multiplies the colour by alpha because the blend function expects premultiplied values. White at
// alpha 0.25 becomes (0.25, 0.25, 0.25, 0.25).
void GLESDrawer::setColour(const DrawerShader& shader, const float* colour, float alpha) {
    glUniform4f(shader.colourLocation, colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha);
}

// Replaces the whole contents of a buffer and sets its size to the given bytes. The call with a
// null pointer lets the driver supply fresh storage, so it need not wait for earlier draws that
// still read the old data. GL_ARRAY_BUFFER is not part of the vertex array state, so it does not
// matter which array is bound.
void GLESDrawer::streamBuffer(unsigned int buffer, std::size_t bytes, const void* data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Last half of drawImage and drawRotatedImage. The caller must have pushed and uploaded its
// matrix, as restore pops it here.
void GLESDrawer::drawImageQuad(const DrawerShader& shader, const DrawerImage& image, const float* colour,
                               float alpha) {
    if (bindTexture(image.texture)) {
        glUniform1f(shader.textureExistsLocation, 1.0f);
    }
    bindArray(image.vertexArray);
    setColour(shader, colour, alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, image.firstVertex, kImageVerticesPerQuad);
    restore(shader);
}

// Draws the unit quad with eight texture coordinates given in strip order. The caller binds the
// texture, and has pushed and uploaded a matrix that scales the quad to its final size; that
// matrix is popped here.
void GLESDrawer::drawSubImageQuad(const DrawerShader& shader, const float* texCoords, const float* colour,
                                  float alpha) {
    bindArray(subImageArray);
    streamBuffer(subImageTexCoordBuffer, 8 * sizeof(float), texCoords);
    setColour(shader, colour, alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, kImageVerticesPerQuad);
    restore(shader);
}

void GLESDrawer::drawImage(const std::wstring& name, const float* pos, const float* scale,
                           const float* colour, float alpha) {
    // A name never loaded gets an empty entry; an image without a quad of its own (the frame
    // buffer's) is drawn with drawSubImage or drawTiledImage.
    const DrawerImage& image = images[name];
    // Returning before the push keeps the matrix stack balanced.
    if (image.texture == 0 || image.vertexArray == 0) {
        return;
    }
    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    // Scaling comes after the translation, so it acts around the image's top left corner and
    // leaves pos alone. A 32 wide image at x = 100 with scale 2 covers 100 to 164.
    modelView.translate(pos[0], pos[1], 0.0f);
    if (scale[0] != 1.0f || scale[1] != 1.0f) {
        modelView.scale(scale[0], scale[1], 1.0f);
    }
    uploadModelView(shader);
    drawImageQuad(shader, image, colour, alpha);
}

void GLESDrawer::drawRotatedImage(const std::wstring& name, const float* pos, float angle,
                                  const float* centre, const float* scale, const float* colour, float alpha) {
    const DrawerImage& image = images[name];
    if (image.texture == 0 || image.vertexArray == 0) {
        return;
    }
    const DrawerShader& shader = currentShaderEntry();
    // centre is given in unscaled image units, but the rotation happens after the vertices are
    // scaled, so the pivot must be scaled too. Centre 16 with scale 2 gives a pivot of 32, which
    // is where the scaled image has that point.
    const float pivotX = centre[0] * scale[0];
    const float pivotY = centre[1] * scale[1];
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    // Read from the last step back: scale the image, move the pivot to the origin, rotate, move it
    // back, then place the image at pos. The pivot itself therefore stays where it would be
    // without rotation.
    modelView.translate(pivotX, pivotY, 0.0f);
    modelView.rotate(angle, 0.0f, 0.0f, 1.0f);
    modelView.translate(-pivotX, -pivotY, 0.0f);
    if (scale[0] != 1.0f || scale[1] != 1.0f) {
        modelView.scale(scale[0], scale[1], 1.0f);
    }
    uploadModelView(shader);
    drawImageQuad(shader, image, colour, alpha);
}

void GLESDrawer::drawSubImage(const std::wstring& name, const float* pos, const float* subPos,
                              const float* subSize, const float* scale, const float* colour, float alpha) {
    const DrawerImage& image = images[name];
    if (image.texture == 0) {
        return;
    }
    // subPos and subSize are fractions of the image and are mapped to its area in the texture,
    // which may be part of an atlas. With texX = 0.5, texWidth = 0.25, subPos 0.5 and subSize 0.5,
    // u runs from 0.625 to 0.75.
    const float left = subPos[0] * image.texWidth + image.texX;
    const float right = (subPos[0] + subSize[0]) * image.texWidth + image.texX;
    const float top = subPos[1] * image.texHeight + image.texY;
    const float bottom = (subPos[1] + subSize[1]) * image.texHeight + image.texY;
    const float texCoords[8] = {left, top, left, bottom, right, top, right, bottom};

    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    // Turns the unit quad into the size of the part drawn: a 64 wide image with subSize 0.5 and
    // scale 2 comes out 64 units wide.
    modelView.scale(scale[0] * image.width * subSize[0], scale[1] * image.height * subSize[1], 1.0f);
    uploadModelView(shader);
    if (bindTexture(image.texture)) {
        glUniform1f(shader.textureExistsLocation, 1.0f);
    }
    drawSubImageQuad(shader, texCoords, colour, alpha);
}

// Unlike drawSubImage, texOrigin and texSize are coordinates of the whole texture and ignore the
// image's own area in it, and size is the final size in drawing units. A texSize of 3 repeats the
// texture three times; with texOrigin 0.5, u runs from 0.5 to 3.5.
void GLESDrawer::drawTiledImage(const std::wstring& name, const float* pos, const float* size,
                                const float* texOrigin, const float* texSize, const float* colour,
                                float alpha) {
    const DrawerImage& image = images[name];
    if (image.texture == 0) {
        return;
    }
    const float left = texOrigin[0];
    const float right = texOrigin[0] + texSize[0];
    const float top = texOrigin[1];
    const float bottom = texOrigin[1] + texSize[1];
    const float texCoords[8] = {left, top, left, bottom, right, top, right, bottom};

    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    modelView.scale(size[0], size[1], 1.0f);
    uploadModelView(shader);
    if (bindTexture(image.texture)) {
        glUniform1f(shader.textureExistsLocation, 1.0f);
    }
    // Follows bindTexture because texture parameters apply to the texture bound at the time.
    // Coordinates beyond 1 repeat the picture only with this wrap mode.
    setRepeatWrap(image.texture);
    drawSubImageQuad(shader, texCoords, colour, alpha);
}

// Text

void GLESDrawer::forgetTextures(const std::set<unsigned int>& textures) {
    for (auto entry = textCache.begin(); entry != textCache.end();) {
        const bool usesTexture = std::any_of(
            entry->second.batches.begin(), entry->second.batches.end(),
            [&](const TextCacheEntry::Batch& batch) { return textures.count(batch.texture) != 0; });
        if (!usesTexture) {
            ++entry;
            continue;
        }
        deleteImageQuads(entry->second.vertexArray, entry->second.vertexBuffer);
        entry = textCache.erase(entry);
    }
}

// The cache key is the address of layout. An empty layout is filled from text, maxWidth and
// alignment; once it has glyphs these arguments are no longer read, so a caller that changes the
// text has to empty the layout first. A font name that is not loaded draws nothing.
void GLESDrawer::drawText(const std::wstring& text, const std::wstring& fontName, TextLayout& layout,
                          const float* pos, float maxWidth, int alignment, float scale, const float* colour,
                          float alpha) {
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        return;
    }
    TextCacheEntry* entry = nullptr;
    if (layout.empty()) {
        // Laid out at scale 1, with the real scale applied by the matrix below, so the same cached
        // vertices serve any scale.
        layout.layout(text, found->second.glyphs, maxWidth, 1.0f, alignment, fontName, this);
        entry = &buildTextCache(layout);
    } else {
        auto cached = textCache.find(&layout);
        entry = cached != textCache.end() ? &cached->second : &buildTextCache(layout);
    }

    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    if (scale != 1.0f) {
        modelView.scale(scale, scale, 1.0f);
    }
    uploadModelView(shader);
    bindArray(entry->vertexArray);
    setColour(shader, colour, alpha);
    for (const TextCacheEntry::Batch& batch : entry->batches) {
        if (bindTexture(batch.texture)) {
            glUniform1f(shader.textureExistsLocation, 1.0f);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, batch.firstVertex, batch.vertexCount);
    }
    restore(shader);
    // The text was used in this frame, so its age in ageTextCache starts over.
    entry->idleFrames = 0;
}

// Turns a layout into one vertex array with a batch per texture, so text needs as many draw calls
// as it has textures. Glyphs on textures 5, 7 and 5 give two batches: vertices 0 to 11 for texture
// 5 and 12 to 17 for texture 7. Any earlier entry goes first, as overwriting it would lose the GL
// names it owns.
TextCacheEntry& GLESDrawer::buildTextCache(const TextLayout& layout) {
    auto old = textCache.find(&layout);
    if (old != textCache.end()) {
        deleteImageQuads(old->second.vertexArray, old->second.vertexBuffer);
        textCache.erase(old);
    }

    // Glyphs by texture, in layout order within each; a glyph without a loaded image is left out.
    std::map<unsigned int, std::vector<std::pair<const LayoutGlyph*, const DrawerImage*>>> groups;
    for (const LayoutGlyph& glyph : layout) {
        auto image = images.find(glyph.imageName);
        if (image == images.end() || image->second.texture == 0) {
            continue;
        }
        groups[image->second.texture].emplace_back(&glyph, &image->second);
    }

    TextCacheEntry entry;
    std::vector<float> vertices;
    for (const auto& [texture, glyphs] : groups) {
        TextCacheEntry::Batch batch;
        batch.texture = texture;
        batch.firstVertex = static_cast<int>(vertices.size() / kImageFloatsPerVertex);
        for (const auto& [glyph, image] : glyphs) {
            const float left = glyph->x;
            const float top = glyph->y;
            const float right = left + image->width;
            const float bottom = top + image->height;
            const float u0 = image->texX;
            const float v0 = image->texY;
            const float u1 = image->texX + image->texWidth;
            // Each glyph takes six vertices: the top left and bottom right ones are doubled.
            // Between two glyphs this yields triangles without area, which draw nothing, so one
            // strip can hold separate quads. Two glyphs make 12 vertices and 10 triangles, of
            // which 4 are visible.
            const float v1 = image->texY + image->texHeight;
            // The repeated first and last vertices join this quad to its neighbours.
            const float quad[6 * kImageFloatsPerVertex] = {left,  top,    u0, v0, left,  top,    u0, v0,
                                                           left,  bottom, u0, v1, right, top,    u1, v0,
                                                           right, bottom, u1, v1, right, bottom, u1, v1};
            vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
        }
        batch.vertexCount = static_cast<int>(vertices.size() / kImageFloatsPerVertex) - batch.firstVertex;
        entry.batches.push_back(batch);
    }
    createQuadArray(vertices, entry.vertexArray, entry.vertexBuffer, GL_STATIC_DRAW);
    return textCache[&layout] = std::move(entry);
}

// Called from endFrame. An entry drawn in this frame was set to 0 and leaves with 1; one left
// undrawn climbs until it passes kTextCacheIdleFrames and loses its GL objects. Its layout still
// has its glyphs, so drawing it again only rebuilds the vertices.
void GLESDrawer::ageTextCache() {
    for (auto entry = textCache.begin(); entry != textCache.end();) {
        ++entry->second.idleFrames;
        if (entry->second.idleFrames <= kTextCacheIdleFrames) {
            ++entry;
            continue;
        }
        deleteImageQuads(entry->second.vertexArray, entry->second.vertexBuffer);
        entry = textCache.erase(entry);
    }
}

// Looks up without building anything and returns null for a layout that has no cached vertices.
// The pointer is good only while the entry stays in the cache, so it should not be kept across
// frames.
const TextCacheEntry* GLESDrawer::getTextCacheEntry(const TextLayout& layout) const {
    auto found = textCache.find(&layout);
    return found == textCache.end() ? nullptr : &found->second;
}

void GLESDrawer::drawLine(const std::wstring& imageName, const float* from, const float* to,
                          const float* colour, float alpha) {
    // Swapping the usual atan2 arguments measures from the y axis: straight down (0, 10) gives 0,
    // straight right (10, 0) gives a quarter turn. The value is in radians and goes to rotate
    // negated, which turns the image's y axis towards the line.
    const float dx = to[0] - from[0];
    const float dy = to[1] - from[1];
    // The angle from the image's y axis to the line.
    const float angle = std::atan2(dx, dy);
    const float length = std::sqrt(dx * dx + dy * dy);
    const DrawerImage* image = lineImage(imageName);
    if (image == nullptr || image->vertexArray == 0) {
        return;
    }
    bindTexture(image->texture);
    bindArray(image->vertexArray);

    // The image's y axis runs from `from` to `to`, stretched to the length (an 8-pixel-high
    // image covers it); its x axis lies across, shifted 4 units so an 8-pixel-wide image is
    // centred on the line.
    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(from[0] - 4.0f, from[1], 0.0f);
    modelView.translate(4.0f, 0.0f, 0.0f);
    modelView.rotate(-angle, 0.0f, 0.0f, 1.0f);
    modelView.translate(-4.0f, 0.0f, 0.0f);
    // The factor 0.125 is one over the image height of 8, so a length of 40 scales by 5. If both
    // points are equal the height is 0 and nothing shows.
    modelView.scale(1.0f, length * 0.125f, 0.0f);
    uploadModelView(shader);
    setColour(shader, colour, alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, image->firstVertex, kImageVerticesPerQuad);
    restore(shader);
}

// Draws one textured strip with a width and colour per point, two vertices for each point on
// either side of the line. Colours travel in the vertices, not in the uniform. Nothing is pushed,
// so restore is not called here.
void GLESDrawer::drawConnectedLine(const std::wstring& imageName, const std::vector<Point2f>& points,
                                   const std::vector<float>& halfWidths,
                                   const std::vector<ColourRGB>& colours, const std::vector<float>& alphas) {
    constexpr std::size_t floatsPerPoint = kLineFloatsPerVertex * kLineVerticesPerPoint;
    const std::size_t pointCount = points.size();
    // The strip covers points 0 .. N - 3: the last two points only give directions.
    const std::size_t usablePoints = usableLinePoints(points, halfWidths, colours, alphas, 2);
    // Three usable points are the least that leave one for the strip. The loop below reads
    // points[i + 2], which for the last i is the last usable point.
    if (usablePoints < 3) {
        return;
    }
    const std::size_t stripPoints = usablePoints - 2;
    const DrawerImage* image = lineImage(imageName);
    if (image == nullptr) {
        return;
    }
    bindTexture(image->texture);
    bindArray(lineArray);

    // Grow the buffers for a longer line than ever before; they never shrink.
    const std::size_t capacity = lineVertices.size() / floatsPerPoint;
    // Capacity counts points, taken from the staging vector. The vertex buffer needs no resizing
    // here because streamBuffer sets its size on each upload, but the texture coordinates are
    // static and must be rebuilt. For an odd count such as 65 the 32 copies cover 64 points,
    // enough for a strip of at most 63.
    if (pointCount > capacity) {
        const float placeholder[kLineFloatsPerVertex] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f};
        for (std::size_t vertex = capacity * kLineVerticesPerPoint;
             vertex < pointCount * kLineVerticesPerPoint; ++vertex) {
            lineVertices.insert(lineVertices.end(), placeholder, placeholder + kLineFloatsPerVertex);
        }
        const float texCoordPattern[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        std::vector<float> texCoords;
        texCoords.reserve(pointCount / 2 * 8);
        for (std::size_t copy = 0; copy < pointCount / 2; ++copy) {
            texCoords.insert(texCoords.end(), texCoordPattern, texCoordPattern + 8);
        }
        glBindBuffer(GL_ARRAY_BUFFER, lineTexCoordBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(texCoords.size() * sizeof(float)),
                     texCoords.data(), GL_STATIC_DRAW);
    }

    // The offset at a point is perpendicular to the segment that starts there: this one is for
    // point 0, and the end of the loop prepares the next.
    Point2f normal = segmentNormal(points[0], points[1]);
    float* vertex = lineVertices.data();
    for (std::size_t i = 0; i < stripPoints; ++i) {
        const Point2f& point = points[i];
        const float halfWidth = halfWidths[i];
        const float alpha = alphas[i];
        const float red = colours[i].r * alpha;
        const float green = colours[i].g * alpha;
        const float blue = colours[i].b * alpha;
        const float offsetX = normal.x * halfWidth;
        const float offsetY = normal.y * halfWidth;
        // The two sides of the line at this point. With normal (0, 1), half width 3 and point (10,
        // 20) they are (10, 17) and (10, 23), matching u = 0 and u = 1 in the texture coordinates.
        const float pair[floatsPerPoint] = {point.x - offsetX, point.y - offsetY, red, green, blue, alpha,
                                            point.x + offsetX, point.y + offsetY, red, green, blue, alpha};
        std::copy(pair, pair + floatsPerPoint, vertex);
        vertex += floatsPerPoint;
        normal = segmentNormal(points[i + 1], points[i + 2]);
    }
    streamBuffer(lineVertexBuffer, stripPoints * floatsPerPoint * sizeof(float), lineVertices.data());

    // Drawn in the current transform, which is uploaded here too: beginFrameBuffer and
    // useShader can leave the shader with another.
    const DrawerShader& shader = currentShaderEntry();
    uploadModelView(shader);
    glUniform1f(shader.useVertexColourLocation, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(stripPoints * kLineVerticesPerPoint));
    // Back to the state other primitives count on; with this left at 1, images would take their
    // tint from the vertex colour instead of avlColour.
    glUniform1f(shader.useVertexColourLocation, 0.0f);
}

// Fills with one colour through the fill shader when the built-in shader is active, otherwise
// through the current shader with texturing switched off. The second way keeps a custom shader's
// effect on rectangles.
void GLESDrawer::fillRect(const float* pos, const float* size, const float* colour, float alpha) {
    // Both ways leave no texture bound and boundTexture at 0, so the next image binds its texture
    // and sets avlTextureExists again.
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    modelView.scale(size[0], size[1], 1.0f);
    if (fillShader.program != 0 && shader.program != 0 && shader.program == builtInProgram) {
        useProgram(fillShader.program);
        // A uniform can be set only for the program in use, so a projection changed since the last
        // fill is uploaded here, after the switch.
        if (fillProjectionStale) {
            glUniformMatrix4fv(fillShader.projectionMatrixLocation, 1, GL_FALSE, builtInProjection.data());
            fillProjectionStale = false;
        }
        uploadModelView(fillShader);
        setColour(fillShader, colour, alpha);
        bindArray(rectArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The previous program must be back before restore, which writes the popped matrix to
        // whatever program is in use.
        useProgram(shader.program);
        restore(shader);
        return;
    }
    uploadModelView(shader);
    glUniform1f(shader.textureExistsLocation, 0.0f);
    glUniform1f(shader.useVertexColourLocation, 0.0f);
    setColour(shader, colour, alpha);
    bindArray(rectArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUniform1f(shader.textureExistsLocation, 1.0f);
    restore(shader);
}

void GLESDrawer::fillGradientRect(const float* pos, const float* size, const float* topColour,
                                  const float* bottomColour, float topAlpha, float bottomAlpha) {
    const float top[4] = {topColour[0] * topAlpha, topColour[1] * topAlpha, topColour[2] * topAlpha,
                          topAlpha};
    const float bottom[4] = {bottomColour[0] * bottomAlpha, bottomColour[1] * bottomAlpha,
                             bottomColour[2] * bottomAlpha, bottomAlpha};
    // rectArray's order: top-left, bottom-left, top-right, bottom-right.
    float colours[16];
    // Even corners are at the top and odd ones at the bottom, so the colour varies with y alone
    // and the two triangles meet without a visible seam.
    for (int corner = 0; corner < 4; ++corner) {
        std::copy(corner % 2 == 0 ? top : bottom, (corner % 2 == 0 ? top : bottom) + 4, colours + corner * 4);
    }

    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    modelView.scale(size[0], size[1], 1.0f);
    uploadModelView(shader);
    glUniform1f(shader.textureExistsLocation, 0.0f);
    glUniform1f(shader.useVertexColourLocation, 1.0f);
    // This may come before bindArray, since rectArray already refers to this buffer and picks up
    // its new contents.
    streamBuffer(rectColourBuffer, sizeof(colours), colours);
    bindArray(rectArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Both switches return to the values that useShader sets, on which later image and line draws
    // rely.
    glUniform1f(shader.useVertexColourLocation, 0.0f);
    glUniform1f(shader.textureExistsLocation, 1.0f);
    restore(shader);
}

// Changes the current matrix itself, with no push, so it affects what is drawn later until the
// matrix is reset, as beginFrame does. Order counts: x = 10 after translating by 100 and then
// scaling by 2 lands at 120, the other way round at 220.
void GLESDrawer::translate(const float* delta) {
    modelView.translate(delta[0], delta[1], 0.0f);
    uploadModelView();
}

void GLESDrawer::scale(const float* factors) {
    modelView.scale(factors[0], factors[1], 0.0f);
    uploadModelView();
}

// Moves centre to the origin, turns there and moves back, so the point at centre keeps its place.
// centre is in the coordinates of the current transform, including earlier translate and scale
// calls, and the angle is in radians as in drawLine.
void GLESDrawer::rotate(float angle, const float* centre) {
    modelView.translate(centre[0], centre[1], 0.0f);
    modelView.rotate(angle, 0.0f, 0.0f, 1.0f);
    modelView.translate(-centre[0], -centre[1], 0.0f);
    uploadModelView();
}
