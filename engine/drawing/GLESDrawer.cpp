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
#include "engine/drawing/TextureAtlas.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/UTF8File.h"

bool GLESDrawer::glewReady = false;

const std::wstring GLESDrawer::kDefaultShaderName = L"-default-shader-";
const std::wstring GLESDrawer::kDefaultLineImageName = L"-default-line-";
const std::wstring GLESDrawer::kFrameBufferImageName = L"-frame-buffer-image-";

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

// Positions of the unit quad, in triangle-strip order.
constexpr float kUnitQuad[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

std::wstring glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    std::wstring result;
    if (text != nullptr) {
        UTF8File::charToWstring(text, result);
    }
    return result;
}

// Frame buffers are core in OpenGL 3.0 (and GL_ARB_framebuffer_object); an OpenGL 2.x driver
// may offer them only as GL_EXT_framebuffer_object.
bool hasCoreFrameBuffers() {
    return glGenFramebuffers != nullptr && glBindFramebuffer != nullptr;
}
bool hasExtFrameBuffers() {
    return glGenFramebuffersEXT != nullptr && glBindFramebufferEXT != nullptr;
}

void bindFrameBufferObject(GLuint frameBuffer) {
    if (hasCoreFrameBuffers()) {
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    } else if (hasExtFrameBuffers()) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    }
}

GLint truncated(float value) {
    return static_cast<GLint>(value);
}

}  // namespace

GLESDrawer::GLESDrawer() {
    shaders.emplace(std::wstring(), DrawerShader{});
}

GLESDrawer::~GLESDrawer() = default;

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
    return glewReady && GLEW_VERSION_2_0 && glewIsSupported("GL_ARB_vertex_array_object");
}

void GLESDrawer::initialise(int windowWidth, int windowHeight, const GameSettings& settings) {
    drawingarea::setSizes(L"GLESDrawer", windowWidth, windowHeight, settings, windowSize, drawingArea);

    ensureGlew();
    LOG(L"GLESDrawer: OpenGL implementation = " << glString(GL_VENDOR) << L" : " << glString(GL_RENDERER)
                                                << L" : " << glString(GL_VERSION));
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    LOG(L"GLESDrawer: GL_MAX_TEXTURE_SIZE = " << maxTextureSize);

    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    if (drawingarea::windowViewport(L"GLESDrawer", settings.scalingMode, windowSize, drawingArea,
                                    viewportRect)) {
        glViewport(truncated(viewportRect[0]), truncated(viewportRect[1]), truncated(viewportRect[2]),
                   truncated(viewportRect[3]));
    }

    LOG(L"GLESDrawer: Loading default shader.");
    if (loadShader(kDefaultVertexShaderSource, kDefaultFragmentShaderSource, kDefaultShaderName)) {
        LOG(L"GLESDrawer: Default shader loaded.");
        useShader(kDefaultShaderName);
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

    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    if (images.find(kDefaultLineImageName) == images.end()) {
        loadSingleImage(gltextures::loadDefaultLinePixels(L"GLESDrawer"), gltextures::kDefaultLineWidth,
                        gltextures::kDefaultLineHeight, kDefaultLineImageName);
    }
}

void GLESDrawer::createRectArray() {
    const float colours[16] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                               0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    GLuint positionBuffer = 0;
    glGenVertexArrays(1, &rectArray);
    glBindVertexArray(rectArray);

    glGenBuffers(1, &positionBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kUnitQuad), kUnitQuad, GL_STATIC_DRAW);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(positionAttribute);

    glGenBuffers(1, &rectColourBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, rectColourBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(colours), colours, GL_STREAM_DRAW);
    glVertexAttribPointer(colourAttribute, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(colourAttribute);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArray = 0;
}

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

void GLESDrawer::createFrameBuffer() {
    const GLsizei width = truncated(drawingArea[0]);
    const GLsizei height = truncated(drawingArea[1]);

    GLuint colourTexture = 0;
    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // The colour texture has no quad of its own: it is drawn with drawSubImage or drawTiledImage.
    DrawerImage image;
    image.width = drawingArea[0];
    image.height = drawingArea[1];
    image.texWidth = 1.0f;
    image.texHeight = 1.0f;
    image.texture = colourTexture;
    images.emplace(kFrameBufferImageName, image);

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
    if (complete) {
        LOG(L"GLESDrawer: Frame buffer initialised.");
    } else {
        LOG(L"GLESDrawer: Could not create frame buffer.");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    bindFrameBufferObject(0);
}

void GLESDrawer::reservedHook(std::uint32_t) {}

bool GLESDrawer::loadShader(const std::wstring& vertexSource, const std::wstring& fragmentSource,
                            const std::wstring& name) {
    LOG(L"GLESDrawer: Loading shader " << name);
    if (!canSupport(Shaders)) {
        LOG(L"GLESDrawer: System does not support shaders. Shader " << name << L" not loaded.");
        return false;
    }

    std::string vertexText;
    std::string fragmentText;
    UTF8File::wstringToChar(vertexSource, vertexText);
    UTF8File::wstringToChar(fragmentSource, fragmentText);

    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    const GLchar* vertexChars = vertexText.data();
    const GLchar* fragmentChars = fragmentText.data();
    const auto vertexLength = static_cast<GLint>(vertexText.size());
    const auto fragmentLength = static_cast<GLint>(fragmentText.size());
    glShaderSource(vertexShader, 1, &vertexChars, &vertexLength);
    glShaderSource(fragmentShader, 1, &fragmentChars, &fragmentLength);
    glCompileShader(vertexShader);
    glCompileShader(fragmentShader);

    GLint status = GL_FALSE;
    glGetShaderiv(vertexShader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        LOG(L"GLESDrawer: loadShader(); Could not compile Vertex shader " << name);
    }
    status = GL_FALSE;
    glGetShaderiv(fragmentShader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        LOG(L"GLESDrawer: loadShader(); Could not compile Fragment shader " << name);
    }

    const GLuint program = glCreateProgram();
    if (program == 0) {
        LOG(L"GLESDrawer: Could not create shader program for shader " << name);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        return false;
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    positionAttribute = 0;
    texCoordAttribute = 1;
    colourAttribute = 2;
    glBindAttribLocation(program, positionAttribute, "avlVertexPosition");
    glBindAttribLocation(program, texCoordAttribute, "avlBaseTexCoords");
    glBindAttribLocation(program, colourAttribute, "avlVertexColour");
    glLinkProgram(program);

    status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        LOG(L"GLESDrawer: loadShader(); Could not link shader " << name);
    }

    DrawerShader shader;
    shader.program = program;
    shader.projectionMatrixLocation = glGetUniformLocation(program, "avlProjectionMatrix");
    shader.modelviewMatrixLocation = glGetUniformLocation(program, "avlModelviewMatrix");
    shader.colourLocation = glGetUniformLocation(program, "avlColour");
    shader.baseTextureLocation = glGetUniformLocation(program, "avlBaseTexture");
    shader.textureExistsLocation = glGetUniformLocation(program, "avlTextureExists");
    shader.useVertexColourLocation = glGetUniformLocation(program, "avlUseVertexColour");

    LOG(L"Vertex shader infolog for " << name);
    printInfoLog(vertexShader);
    LOG(L"Fragment shader infolog for " << name);
    printInfoLog(fragmentShader);
    LOG(L"Shader program infolog for " << name);
    printInfoLog(program);

    auto existing = shaders.find(name);
    if (existing == shaders.end()) {
        shaders.emplace(name, std::move(shader));
    } else if (existing->second.program == 0) {
        // An empty entry that useShader made for a name not loaded yet: the shader takes its
        // place, so selecting a name before loading it does not hide the shader for good.
        existing->second = std::move(shader);
        if (name == currentShader) {
            useShader(name);
        }
    } else {
        // The registered shader stays; the new program is not kept.
        glDeleteProgram(program);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
    }
    LOG(L"GLESDrawer: Shader " << name << L" loaded.");
    return true;
}

void GLESDrawer::printInfoLog(unsigned int object) {
    const bool isProgram = glIsProgram(object) == GL_TRUE;
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    LOG(L"infologLength = " << length);
    if (length <= 0) {
        return;
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (isProgram) {
        glGetProgramInfoLog(object, length, &written, text.data());
    } else {
        glGetShaderInfoLog(object, length, &written, text.data());
    }
    text.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    std::wstring wideText;
    UTF8File::charToWstring(text, wideText);
    LOG(wideText);
}

void GLESDrawer::registerUniform(const std::wstring& uniformName) {
    DrawerShader& shader = currentShaderEntry();
    GLint location = -1;
    if (shader.program != 0) {
        std::string narrowName;
        UTF8File::wstringToChar(uniformName, narrowName);
        location = glGetUniformLocation(shader.program, narrowName.c_str());
    }
    shader.uniforms[uniformName] = location;
}

void GLESDrawer::releaseShader(const std::wstring& name) {
    LOG(L"GLESDrawer: Releasing shader " << name);
    auto found = shaders.find(name);
    if (found == shaders.end()) {
        LOG(L"GLESDrawer: Could not find shader " << name << L" to release.");
        return;
    }
    if (found->second.program != 0) {
        glDeleteProgram(found->second.program);
    }
    shaders.erase(found);
    LOG(L"GLESDrawer: Shader " << name << L" released.");
}

void GLESDrawer::useShader(const std::wstring& name) {
    currentShader = name.empty() ? kDefaultShaderName : name;
    const DrawerShader& shader = currentShaderEntry();
    glUseProgram(shader.program);
    if (shader.program != 0) {
        // The state every primitive expects and leaves: textures on, vertex colours off. A new
        // program starts with both 0, and the line primitives do not set the first.
        glUniform1f(shader.textureExistsLocation, 1.0f);
        glUniform1f(shader.useVertexColourLocation, 0.0f);
    }
}

void GLESDrawer::setUniform(const std::wstring& uniformName, float value) {
    const DrawerShader& shader = currentShaderEntry();
    auto found = shader.uniforms.find(uniformName);
    if (found != shader.uniforms.end() && found->second != -1) {
        glUniform1f(found->second, value);
    }
}

void GLESDrawer::uploadProjection() {
    const int location = currentShaderEntry().projectionMatrixLocation;
    if (location != -1) {
        glUniformMatrix4fv(location, 1, GL_FALSE, projection.data());
    }
}

void GLESDrawer::uploadModelView() {
    uploadModelView(currentShaderEntry());
}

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

void GLESDrawer::endFrame() {
    boundTexture = 0;
    modelView.clear();
    ageTextCache();
}

void GLESDrawer::readPixels(std::vector<unsigned char>& rgbOut) {
    const GLint width = std::max(truncated(windowSize[0]), 0);
    const GLint height = std::max(truncated(windowSize[1]), 0);
    rgbOut.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    glFinish();
    if (rgbOut.empty()) {
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgbOut.data());
}

void GLESDrawer::setViewport(const float* pos, const float* size) {
    const std::array<int, 4> rect = drawingarea::subViewport(pos, size, drawingArea, viewportRect);
    glViewport(rect[0], rect[1], rect[2], rect[3]);
    projection.setOrtho(0.0f, size[0], size[1], 0.0f);
    uploadProjection();
}

void GLESDrawer::resetViewport() {
    glViewport(truncated(viewportRect[0]), truncated(viewportRect[1]), truncated(viewportRect[2]),
               truncated(viewportRect[3]));
    projection.setOrtho(0.0f, drawingArea[0], drawingArea[1], 0.0f);
    uploadProjection();
}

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

void GLESDrawer::endFrameBuffer() {
    bindFrameBufferObject(0);
    resetViewport();
}

std::wstring GLESDrawer::getFrameBufferImageName() {
    return kFrameBufferImageName;
}

bool GLESDrawer::canSupport(int capability) {
    ensureGlew();
    switch (capability) {
        case Shaders: {
            const bool answer = GLEW_VERSION_2_0;
            LOG(L"GLESDrawer: canSupport(Shaders): " << static_cast<int>(answer));
            return answer;
        }
        case FrameBuffer: {
            const bool answer = GLEW_VERSION_2_0;
            LOG(L"GLESDrawer: canSupport(FrameBuffer): " << static_cast<int>(answer));
            return answer;
        }
        case VertexArrayObjects: {
            const bool answer = glewIsSupported("GL_ARB_vertex_array_object");
            LOG(L"GLESDrawer: canSupport(VertexArrayObjects): " << static_cast<int>(answer));
            return answer;
        }
        default:
            return false;
    }
}

const float* GLESDrawer::getDrawingAreaSize() {
    return drawingArea;
}

const float* GLESDrawer::getWindowSize() {
    return windowSize;
}

const DrawerImage* GLESDrawer::getImage(const std::wstring& name) {
    auto found = images.find(name);
    return found == images.end() ? nullptr : &found->second;
}

// Images and texture atlases

namespace {

// Floats per image vertex (x, y, u, v) and vertices per image quad.
constexpr int kImageFloatsPerVertex = 4;
constexpr int kImageVerticesPerQuad = 4;

bool isValidImageSize(int width, int height) {
    return width >= 1 && height >= 1 && width <= GLESDrawer::kMaxImageDimension &&
           height <= GLESDrawer::kMaxImageDimension;
}

bool isPowerOfTwoSize(int width, int height) {
    return GLESDrawer::powerOfTwo(width) == width && GLESDrawer::powerOfTwo(height) == height;
}

// The four vertices of an image quad, in triangle-strip order.
void appendQuad(std::vector<float>& vertices, float width, float height, float u0, float v0, float du,
                float dv) {
    const float quad[kImageVerticesPerQuad * kImageFloatsPerVertex] = {
        0.0f,  0.0f, u0,      v0, 0.0f,  height, u0,      v0 + dv,
        width, 0.0f, u0 + du, v0, width, height, u0 + du, v0 + dv};
    vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
}

}  // namespace

int GLESDrawer::powerOfTwo(int n) {
    return gltextures::powerOfTwo(n);
}

unsigned char* GLESDrawer::makePowerOfTwo(unsigned char* rgba, int width, int height, int& textureWidth,
                                          int& textureHeight) {
    LOG(L"GLESDrawer: Image is not power-of-two. Making it so.");
    textureWidth = powerOfTwo(width);
    textureHeight = powerOfTwo(height);
    unsigned char* enlarged = gltextures::padToPowerOfTwo(rgba, width, height, textureWidth, textureHeight);

    LOG(L"GLESDrawer: Updated image dimensions: " << width << L"x" << height << L"(image) : " << textureWidth
                                                  << L"x" << textureHeight << L"(texture)");
    delete[] rgba;
    return enlarged;
}

unsigned int GLESDrawer::createTexture(unsigned char* rgba, int textureWidth, int textureHeight) {
    const GLuint texture = gltextures::createTexture(rgba, textureWidth, textureHeight);
    // Nothing is bound now: the next draw must bind its texture even if it was the last one.
    boundTexture = 0;
    delete[] rgba;
    return texture;
}

void GLESDrawer::createQuadArray(const std::vector<float>& vertices, unsigned int& array,
                                 unsigned int& buffer) {
    constexpr GLsizei stride = kImageFloatsPerVertex * sizeof(float);
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(positionAttribute);
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(texCoordAttribute);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArray = 0;
}

bool GLESDrawer::registerImage(const std::wstring& name, const DrawerImage& image) {
    auto [entry, inserted] = images.emplace(name, image);
    if (inserted) {
        return true;
    }
    if (entry->second.texture == 0) {
        // Drawn before it was loaded: the empty entry gives way.
        entry->second = image;
        return true;
    }
    return false;
}

void GLESDrawer::deleteImageObjects(unsigned int texture, unsigned int vertexArray,
                                    unsigned int vertexBuffer) {
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        repeatWrapTextures.erase(texture);
        if (texture == boundTexture) {
            boundTexture = 0;
        }
    }
    if (vertexBuffer != 0) {
        glDeleteBuffers(1, &vertexBuffer);
    }
    if (vertexArray != 0) {
        glDeleteVertexArrays(1, &vertexArray);
        if (vertexArray == boundArray) {
            boundArray = 0;
        }
    }
}

void GLESDrawer::loadSingleImage(unsigned char* rgba, int width, int height, const std::wstring& name) {
    LOG(L"GLESDrawer: Loading single image: " << name);
    if (rgba == nullptr) {
        LOG(L"GLESDrawer: Could not load image " << name << L" No data passed in!");
        return;
    }
    if (!isValidImageSize(width, height)) {
        LOG(L"GLESDrawer: Could not load image " << name << L" Invalid dimensions: " << width << L"x"
                                                 << height);
        delete[] rgba;
        return;
    }

    int textureWidth = width;
    int textureHeight = height;
    float texWidth = 1.0f;
    float texHeight = 1.0f;
    if (!isPowerOfTwoSize(width, height)) {
        rgba = makePowerOfTwo(rgba, width, height, textureWidth, textureHeight);
        texWidth = static_cast<float>(width) / static_cast<float>(textureWidth);
        texHeight = static_cast<float>(height) / static_cast<float>(textureHeight);
    }
    const GLuint texture = createTexture(rgba, textureWidth, textureHeight);

    std::vector<float> vertices;
    appendQuad(vertices, static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f, texWidth,
               texHeight);
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    createQuadArray(vertices, vertexArray, vertexBuffer);

    const DrawerImage image{static_cast<float>(width),
                            static_cast<float>(height),
                            0.0f,
                            0.0f,
                            texWidth,
                            texHeight,
                            texture,
                            vertexArray,
                            vertexBuffer,
                            0};
    if (!registerImage(name, image)) {
        // The loaded image of that name stays; the new objects are not kept.
        deleteImageObjects(texture, vertexArray, vertexBuffer);
    }
    LOG(L"GLESDrawer: Single image " << name << L" loaded.");
}

void GLESDrawer::loadTextureAtlas(unsigned char* rgba, int width, int height, TextureAtlas* atlas) {
    if (atlas == nullptr || atlas->numImages < 1 || atlas->images == nullptr) {
        // Without entries there is no atlas name to report, nor anything to register.
        LOG(L"GLESDrawer: Could not load texture atlas: it has no images.");
        delete[] rgba;
        return;
    }
    const std::wstring atlasName = atlas->images[0].atlasName;
    LOG(L"GLESDrawer: Loading texture atlas: " << atlasName);
    LOG(L"GLESDrawer: Atlas num images: " << atlas->numImages);
    LOG(L"GLESDrawer: Atlas dimensions: " << width << L"x" << height);
    if (rgba == nullptr) {
        LOG(L"GLESDrawer: Could not load image << " << atlasName << L" No data passed in!");
        return;
    }
    if (!isValidImageSize(width, height)) {
        LOG(L"GLESDrawer: Could not load image " << atlasName << L" Invalid dimensions: " << width << L"x"
                                                 << height);
        delete[] rgba;
        return;
    }

    int textureWidth = width;
    int textureHeight = height;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (!isPowerOfTwoSize(width, height)) {
        rgba = makePowerOfTwo(rgba, width, height, textureWidth, textureHeight);
        scaleX = static_cast<float>(width) / static_cast<float>(textureWidth);
        scaleY = static_cast<float>(height) / static_cast<float>(textureHeight);
    }
    const GLuint texture = createTexture(rgba, textureWidth, textureHeight);

    // One vertex array and buffer for the whole atlas; entry i's quad starts at vertex 4 i.
    std::vector<DrawerImage> entryImages;
    entryImages.reserve(static_cast<std::size_t>(atlas->numImages));
    std::vector<float> vertices;
    vertices.reserve(static_cast<std::size_t>(atlas->numImages) * kImageVerticesPerQuad *
                     kImageFloatsPerVertex);
    for (int i = 0; i < atlas->numImages; ++i) {
        DrawerImage image = gltextures::atlasEntryImage(atlas->images[i], scaleX, scaleY, textureWidth,
                                                        textureHeight, texture);
        image.firstVertex = i * kImageVerticesPerQuad;
        appendQuad(vertices, image.width, image.height, image.texX, image.texY, image.texWidth,
                   image.texHeight);
        entryImages.push_back(image);
    }
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    createQuadArray(vertices, vertexArray, vertexBuffer);

    bool anyRegistered = false;
    for (int i = 0; i < atlas->numImages; ++i) {
        DrawerImage& image = entryImages[static_cast<std::size_t>(i)];
        image.vertexArray = vertexArray;
        image.vertexBuffer = vertexBuffer;
        anyRegistered = registerImage(atlas->images[i].name, image) || anyRegistered;
    }
    if (!anyRegistered) {
        // Every name was taken: nothing refers to the new objects.
        deleteImageObjects(texture, vertexArray, vertexBuffer);
    }
    LOG(L"GLESDrawer: TextureAtlas image " << atlasName << L" loaded.");
}

void GLESDrawer::releaseImage(const std::wstring& name) {
    LOG(L"GLESDrawer: Releasing image " << name);
    auto found = images.find(name);
    if (found == images.end()) {
        LOG(L"GLESDrawer: Could not find image " << name << L" to release.");
        return;
    }
    const DrawerImage released = found->second;
    images.erase(found);
    deleteImageObjects(released.texture, released.vertexArray, released.vertexBuffer);
    // Every other image on that texture goes too: all sub-images of an atlas share it, and
    // with it one vertex array and buffer, which are deleted once.
    for (auto image = images.begin(); image != images.end();) {
        if (image->second.texture != released.texture) {
            ++image;
            continue;
        }
        const bool sameObjects = image->second.vertexArray == released.vertexArray &&
                                 image->second.vertexBuffer == released.vertexBuffer;
        if (!sameObjects) {
            deleteImageObjects(0, image->second.vertexArray, image->second.vertexBuffer);
        }
        image = images.erase(image);
    }
    LOG(L"GLESDrawer: Image " << name << L" released.");
}

// Drawing primitives

void GLESDrawer::restore(const DrawerShader& shader) {
    modelView.pop();
    uploadModelView(shader);
}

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

void GLESDrawer::setColour(const DrawerShader& shader, const float* colour, float alpha) {
    glUniform4f(shader.colourLocation, colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha);
}

void GLESDrawer::streamBuffer(unsigned int buffer, std::size_t bytes, const void* data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

const DrawerImage* GLESDrawer::lineImage(const std::wstring& imageName) const {
    auto found = images.find(imageName);
    if (found == images.end() || found->second.texture == 0) {
        found = images.find(kDefaultLineImageName);
    }
    return found == images.end() || found->second.texture == 0 ? nullptr : &found->second;
}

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
    if (image.texture == 0 || image.vertexArray == 0) {
        return;
    }
    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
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
    const float pivotX = centre[0] * scale[0];
    const float pivotY = centre[1] * scale[1];
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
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
    const float left = subPos[0] * image.texWidth + image.texX;
    const float right = (subPos[0] + subSize[0]) * image.texWidth + image.texX;
    const float top = subPos[1] * image.texHeight + image.texY;
    const float bottom = (subPos[1] + subSize[1]) * image.texHeight + image.texY;
    const float texCoords[8] = {left, top, left, bottom, right, top, right, bottom};

    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    modelView.scale(scale[0] * image.width * subSize[0], scale[1] * image.height * subSize[1], 1.0f);
    uploadModelView(shader);
    if (bindTexture(image.texture)) {
        glUniform1f(shader.textureExistsLocation, 1.0f);
    }
    drawSubImageQuad(shader, texCoords, colour, alpha);
}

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
    // Repeat wrapping stays with the texture from its first tiled draw on, also when that
    // draw found it bound already.
    if (repeatWrapTextures.insert(image.texture).second) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    drawSubImageQuad(shader, texCoords, colour, alpha);
}

// Text

void GLESDrawer::loadFont(const std::wstring& fontFileName, float pixelSize, const std::wstring& fontName) {
    std::shared_ptr<FontAtlas> atlas =
        gltextures::createFont(L"GLESDrawer", *fontAtlasCreator, fonts, fontFileName, pixelSize, fontName);
    if (atlas == nullptr) {
        return;
    }
    DrawerFont& font = fonts[fontName];
    const int size = atlas->getAtlasSize();
    loadTextureAtlas(atlas->takePixels(), size, size, atlas.get());
    auto first = images.find(atlas->images[0].name);
    font.texture = first != images.end() ? first->second.texture : 0;
    font.atlas = std::move(atlas);
    LOG(L"GLESDrawer: Font " << fontName << L" loaded.");
}

void GLESDrawer::releaseFont(const std::wstring& fontName) {
    LOG(L"GLESDrawer: Releasing font " << fontName);
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        LOG(L"GLESDrawer: Could not find font " << fontName << L" to release.");
        return;
    }
    // Every texture the font's glyphs live on: cached texts that use one go with it.
    std::set<unsigned int> fontTextures;
    if (found->second.texture != 0) {
        fontTextures.insert(found->second.texture);
    }
    for (const auto& [character, metrics] : found->second.glyphs) {
        auto image = images.find(metrics.entryName);
        if (image != images.end() && image->second.texture != 0) {
            fontTextures.insert(image->second.texture);
        }
    }
    // The first glyph's image takes the whole atlas texture with it; glyphs that went to a
    // texture of their own after an overflow are released with theirs.
    if (!found->second.glyphs.empty()) {
        releaseImage(found->second.glyphs.begin()->second.entryName);
    }
    for (const auto& [character, metrics] : found->second.glyphs) {
        auto image = images.find(metrics.entryName);
        if (image != images.end() && image->second.texture != 0) {
            releaseImage(metrics.entryName);
        }
    }
    fonts.erase(found);
    for (auto entry = textCache.begin(); entry != textCache.end();) {
        const bool usesFont = std::any_of(
            entry->second.batches.begin(), entry->second.batches.end(),
            [&](const TextCacheEntry::Batch& batch) { return fontTextures.count(batch.texture) != 0; });
        if (!usesFont) {
            ++entry;
            continue;
        }
        deleteImageObjects(0, entry->second.vertexArray, entry->second.vertexBuffer);
        entry = textCache.erase(entry);
    }
    LOG(L"GLESDrawer: Font " << fontName << L" released.");
}

GlyphMap::iterator GLESDrawer::onMissingGlyph(wchar_t character, GlyphMap& glyphs,
                                              const std::wstring& fontName) {
    LOG(L"GLESDrawer: Loading missing glyph " << character << L" to font " << fontName);
    auto found = fonts.find(fontName);
    TextureAtlasEntry* entry = nullptr;
    unsigned char* rawPixels = nullptr;
    int width = 0;
    int height = 0;
    bool fullUpdate = false;
    if (found != fonts.end() && found->second.atlas != nullptr) {
        found->second.atlas->loadMissingGlyph(character, glyphs, entry, rawPixels, width, height, fullUpdate);
    }
    // Ours from here on, on every path.
    const std::unique_ptr<unsigned char[]> pixels(rawPixels);
    if (entry == nullptr || pixels == nullptr) {
        LOG(L"GLESDrawer: Could not load missing glyph: " << character << L" for font: " << fontName);
        return glyphs.end();
    }
    DrawerFont& font = found->second;
    if (fullUpdate) {
        LOG(L"GLESDrawer: Need new atlas to accommodate missing glyph.");
    } else {
        LOG(L"GLESDrawer: Inserting glyph into existing atlas.");
    }
    DrawerImage image = gltextures::uploadGlyph(font, *entry, pixels.get(), width, height, fullUpdate);
    boundTexture = font.texture;
    // The upload set clamping again: a later tiled draw must switch the texture back to repeat.
    repeatWrapTextures.erase(font.texture);
    // The glyph's quad in a vertex array of its own.
    std::vector<float> vertices;
    appendQuad(vertices, image.width, image.height, image.texX, image.texY, image.texWidth, image.texHeight);
    constexpr GLsizei stride = kImageFloatsPerVertex * sizeof(float);
    glGenVertexArrays(1, &image.vertexArray);
    glBindVertexArray(image.vertexArray);
    glGenBuffers(1, &image.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, image.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_DYNAMIC_DRAW);
    glVertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(positionAttribute);
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(texCoordAttribute);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArray = 0;
    if (!registerImage(entry->name, image)) {
        // The loaded image of that name stays; the texture is the font's and is kept.
        deleteImageObjects(0, image.vertexArray, image.vertexBuffer);
    }
    LOG((fullUpdate ? L"GLESDrawer: New atlas initialised."
                    : L"GLESDrawer: Glyph inserted into existing atlas."));
    return glyphs.find(character);
}

void GLESDrawer::drawTextDirect(const std::wstring& text, const std::wstring& fontName, const float* pos,
                                float maxWidth, int alignment, float scale, const float* colour,
                                float alpha) {
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        return;
    }
    directLayout.layout(text, found->second.glyphs, maxWidth, scale, alignment, fontName, this);
    const float glyphScale[2] = {scale, scale};
    for (const LayoutGlyph& glyph : directLayout) {
        const float glyphPos[2] = {pos[0] + glyph.x, pos[1] + glyph.y};
        drawImage(glyph.imageName, glyphPos, glyphScale, colour, alpha);
    }
}

void GLESDrawer::drawText(const std::wstring& text, const std::wstring& fontName, TextLayout& layout,
                          const float* pos, float maxWidth, int alignment, float scale, const float* colour,
                          float alpha) {
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        return;
    }
    TextCacheEntry* entry = nullptr;
    if (layout.empty()) {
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
    entry->idleFrames = 0;
}

TextCacheEntry& GLESDrawer::buildTextCache(const TextLayout& layout) {
    auto old = textCache.find(&layout);
    if (old != textCache.end()) {
        deleteImageObjects(0, old->second.vertexArray, old->second.vertexBuffer);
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
    createQuadArray(vertices, entry.vertexArray, entry.vertexBuffer);
    return textCache[&layout] = std::move(entry);
}

void GLESDrawer::ageTextCache() {
    for (auto entry = textCache.begin(); entry != textCache.end();) {
        ++entry->second.idleFrames;
        if (entry->second.idleFrames <= kTextCacheIdleFrames) {
            ++entry;
            continue;
        }
        deleteImageObjects(0, entry->second.vertexArray, entry->second.vertexBuffer);
        entry = textCache.erase(entry);
    }
}

const TextCacheEntry* GLESDrawer::getTextCacheEntry(const TextLayout& layout) const {
    auto found = textCache.find(&layout);
    return found == textCache.end() ? nullptr : &found->second;
}

void GLESDrawer::drawLine(const std::wstring& imageName, const float* from, const float* to,
                          const float* colour, float alpha) {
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
    modelView.scale(1.0f, length * 0.125f, 0.0f);
    uploadModelView(shader);
    setColour(shader, colour, alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, image->firstVertex, kImageVerticesPerQuad);
    restore(shader);
}

namespace {

// The unit normal of the segment p -> q, (0, 0) for a segment of no length.
Point2f segmentNormal(const Point2f& p, const Point2f& q) {
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) {
        return {0.0f, 0.0f};
    }
    return {dy / length, -dx / length};
}

}  // namespace

void GLESDrawer::drawConnectedLine(const std::wstring& imageName, const std::vector<Point2f>& points,
                                   const std::vector<float>& halfWidths,
                                   const std::vector<ColourRGB>& colours, const std::vector<float>& alphas) {
    constexpr std::size_t floatsPerPoint = kLineFloatsPerVertex * kLineVerticesPerPoint;
    const std::size_t pointCount = points.size();
    if (pointCount < 2) {
        LOG(L"GLESDrawer: drawConnectedLine() needs at least two points; got " << pointCount << L".");
        return;
    }
    // The strip covers points 0 .. N - 3: the last two points only give directions.
    std::size_t stripPoints = pointCount - 2;
    const std::size_t perPointValues = std::min({halfWidths.size(), colours.size(), alphas.size()});
    if (perPointValues < stripPoints) {
        LOG(L"GLESDrawer: drawConnectedLine() got " << pointCount << L" points but only " << perPointValues
                                                    << L" half-widths, colours and alphas; drawing "
                                                    << perPointValues + 2 << L" points.");
        stripPoints = perPointValues;
    }
    if (stripPoints == 0) {
        return;
    }
    const DrawerImage* image = lineImage(imageName);
    if (image == nullptr) {
        return;
    }
    bindTexture(image->texture);
    bindArray(lineArray);

    // Grow the buffers for a longer line than ever before; they never shrink.
    const std::size_t capacity = lineVertices.size() / floatsPerPoint;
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
    glUniform1f(shader.useVertexColourLocation, 0.0f);
}

void GLESDrawer::fillRect(const float* pos, const float* size, const float* colour, float alpha) {
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    const DrawerShader& shader = currentShaderEntry();
    modelView.push();
    modelView.translate(pos[0], pos[1], 0.0f);
    modelView.scale(size[0], size[1], 1.0f);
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
    streamBuffer(rectColourBuffer, sizeof(colours), colours);
    bindArray(rectArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUniform1f(shader.useVertexColourLocation, 0.0f);
    glUniform1f(shader.textureExistsLocation, 1.0f);
    restore(shader);
}

void GLESDrawer::translate(const float* delta) {
    modelView.translate(delta[0], delta[1], 0.0f);
    uploadModelView();
}

void GLESDrawer::scale(const float* factors) {
    modelView.scale(factors[0], factors[1], 0.0f);
    uploadModelView();
}

void GLESDrawer::rotate(float angle, const float* centre) {
    modelView.translate(centre[0], centre[1], 0.0f);
    modelView.rotate(angle, 0.0f, 0.0f, 1.0f);
    modelView.translate(-centre[0], -centre[1], 0.0f);
    uploadModelView();
}

void GLESDrawer::setBlendMode(int mode) {
    switch (mode) {
        case AlphaBlend:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            return;
        case AdditiveBlend:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
            return;
        default:
            break;
    }
    auto found = customBlendModes.find(mode);
    if (found == customBlendModes.end()) {
        LOG(L"GLESDrawer: Could not find custom blend mode: " << mode);
        return;
    }
    found->second->apply();
}

void GLESDrawer::addCustomBlendMode(int mode, CustomBlendMode* blend) {
    if (blend == nullptr) {
        // Nothing to apply: the number is free again.
        customBlendModes.erase(mode);
        return;
    }
    // A later registration replaces an earlier one, which its owner may have destroyed since.
    customBlendModes[mode] = blend;
}
