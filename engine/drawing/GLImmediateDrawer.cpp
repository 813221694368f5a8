#include "engine/drawing/GLImmediateDrawer.h"

// GLEW before any other OpenGL header.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/drawing/DrawingArea.h"
#include "engine/drawing/FreetypeFontAtlas.h"
#include "engine/drawing/TextureAtlas.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/UTF8File.h"

const std::wstring GLImmediateDrawer::kDefaultLineImageName = L"-default-line-";
const std::wstring GLImmediateDrawer::kFrameBufferImageName = L"-frame-buffer-image-";

namespace {

// glRotatef takes degrees.
constexpr float kDegreesPerRadian = 57.295776f;
// Half the width of every drawLine line.
constexpr float kLineHalfWidth = 4.0f;
// A connected-line segment is drawn only when its turn keeps atan2 below this (single precision).
constexpr float kConnectedLineTurnLimit = 3.141592f;

std::wstring glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    std::wstring result;
    if (text != nullptr) {
        UTF8File::charToWstring(text, result);
    }
    return result;
}

GLint truncated(float value) {
    return static_cast<GLint>(value);
}

// Shaders come from the OpenGL 2.0 entry points or, on an older OpenGL, from
// GL_ARB_shader_objects, whose objects are the same kind of names on this platform.
static_assert(sizeof(GLhandleARB) == sizeof(GLuint));

enum class ShaderApi { None, Core, Arb };

ShaderApi shaderApi() {
    if (glCreateShader != nullptr && glShaderSource != nullptr && glCompileShader != nullptr &&
        glGetShaderiv != nullptr && glGetShaderInfoLog != nullptr && glCreateProgram != nullptr &&
        glAttachShader != nullptr && glLinkProgram != nullptr && glGetProgramiv != nullptr &&
        glGetProgramInfoLog != nullptr && glGetUniformLocation != nullptr && glUseProgram != nullptr &&
        glUniform1i != nullptr && glUniform1f != nullptr && glDeleteProgram != nullptr &&
        glDeleteShader != nullptr) {
        return ShaderApi::Core;
    }
    if (glCreateShaderObjectARB != nullptr && glShaderSourceARB != nullptr && glCompileShaderARB != nullptr &&
        glGetObjectParameterivARB != nullptr && glGetInfoLogARB != nullptr &&
        glCreateProgramObjectARB != nullptr && glAttachObjectARB != nullptr && glLinkProgramARB != nullptr &&
        glGetUniformLocationARB != nullptr && glUseProgramObjectARB != nullptr && glUniform1iARB != nullptr &&
        glUniform1fARB != nullptr && glDeleteObjectARB != nullptr) {
        return ShaderApi::Arb;
    }
    return ShaderApi::None;
}

void useProgram(GLuint program) {
    switch (shaderApi()) {
        case ShaderApi::Core:
            glUseProgram(program);
            break;
        case ShaderApi::Arb:
            glUseProgramObjectARB(program);
            break;
        case ShaderApi::None:
            break;
    }
}

void setUniformInt(GLint location, GLint value) {
    switch (shaderApi()) {
        case ShaderApi::Core:
            glUniform1i(location, value);
            break;
        case ShaderApi::Arb:
            glUniform1iARB(location, value);
            break;
        case ShaderApi::None:
            break;
    }
}

void setUniformFloat(GLint location, GLfloat value) {
    switch (shaderApi()) {
        case ShaderApi::Core:
            glUniform1f(location, value);
            break;
        case ShaderApi::Arb:
            glUniform1fARB(location, value);
            break;
        case ShaderApi::None:
            break;
    }
}

GLint uniformLocation(GLuint program, const std::wstring& name) {
    std::string narrowName;
    UTF8File::wstringToChar(name, narrowName);
    switch (shaderApi()) {
        case ShaderApi::Core:
            return glGetUniformLocation(program, narrowName.c_str());
        case ShaderApi::Arb:
            return glGetUniformLocationARB(program, narrowName.c_str());
        case ShaderApi::None:
            break;
    }
    return -1;
}

void deleteShaderObject(GLuint object, bool isProgram) {
    switch (shaderApi()) {
        case ShaderApi::Core:
            if (isProgram) {
                glDeleteProgram(object);
            } else {
                glDeleteShader(object);
            }
            break;
        case ShaderApi::Arb:
            glDeleteObjectARB(object);
            break;
        case ShaderApi::None:
            break;
    }
}

// The extension's entry points, which initialise, beginFrameBuffer and endFrameBuffer use.
bool hasFrameBufferExtension() {
    return glGenFramebuffersEXT != nullptr && glBindFramebufferEXT != nullptr &&
           glGenRenderbuffersEXT != nullptr && glBindRenderbufferEXT != nullptr &&
           glRenderbufferStorageEXT != nullptr && glFramebufferRenderbufferEXT != nullptr &&
           glFramebufferTexture2DEXT != nullptr && glCheckFramebufferStatusEXT != nullptr;
}

// Sets the blend equation to add where the system has an entry point for it.
void setBlendEquationAdd() {
    if (glBlendEquation != nullptr) {
        glBlendEquation(GL_FUNC_ADD);
    } else if (glBlendEquationEXT != nullptr) {
        glBlendEquationEXT(GL_FUNC_ADD_EXT);
    }
}

void setPremultipliedColour(const float* colour, float alpha) {
    glColor4f(colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha);
}

// One corner of a quad: position and texture coordinates.
struct Corner {
    float x, y, u, v;
};

void emitQuad(const Corner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const Corner& corner : corners) {
        glTexCoord2f(corner.u, corner.v);
        glVertex2f(corner.x, corner.y);
    }
    glEnd();
}

// The unit normal of the segment p -> q turned a quarter to the right of its direction in
// y-up terms, or (0, 0) for a segment of no length.
Point2f segmentNormal(const Point2f& p, const Point2f& q) {
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) {
        return {0.0f, 0.0f};
    }
    return {dy / length, -dx / length};
}

// An image name that was drawn before it was loaded holds an empty record; a load replaces it.
bool isEmptyRecord(const DrawerImage& image) {
    return image.texture == 0 && image.width == 0.0f && image.height == 0.0f;
}

}  // namespace

GLImmediateDrawer::GLImmediateDrawer() : fontAtlasCreator(&FreetypeFontAtlas::creator()) {
    // Uniforms registered while no shader is in use land here and are never set.
    shaders.emplace(std::wstring(), ImmediateShader{});
}

GLImmediateDrawer::~GLImmediateDrawer() = default;

int GLImmediateDrawer::powerOfTwoAtLeast(int n) {
    return gltextures::powerOfTwo(n);
}

void GLImmediateDrawer::makePowerOfTwo(unsigned char*& rgba, int width, int height, int& textureWidth,
                                       int& textureHeight) {
    LOG(L"GLImmediateDrawer: Image is not power-of-two. Making it so.");
    textureWidth = powerOfTwoAtLeast(width);
    textureHeight = powerOfTwoAtLeast(height);
    unsigned char* enlarged = gltextures::padToPowerOfTwo(rgba, width, height, textureWidth, textureHeight);
    LOG(L"GLImmediateDrawer: Updated image dimensions: "
        << width << L"x" << height << L"(image) : " << textureWidth << L"x" << textureHeight << L"(texture)");
    delete[] rgba;
    rgba = enlarged;
}

void GLImmediateDrawer::initialise(int windowWidth, int windowHeight, const GameSettings& settings) {
    drawingarea::setSizes(L"GLImmediateDrawer", windowWidth, windowHeight, settings, windowSize, drawingArea);

    // Every renderer of this kind starts GLEW again, on the context current now.
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK) {
        std::wstring error;
        UTF8File::charToWstring(reinterpret_cast<const char*>(glewGetErrorString(glewResult)), error);
        LOG(L"GLImmediateDrawer: Could not initialise GLEW: " << error);
    } else {
        std::wstring version;
        UTF8File::charToWstring(reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)), version);
        LOG(L"GLImmediateDrawer: GLEW initalised. Using version: " << version);
    }

    LOG(L"GLImmediateDrawer: OpenGL implementation = "
        << glString(GL_VENDOR) << L" : " << glString(GL_RENDERER) << L" : " << glString(GL_VERSION));
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    LOG(L"GLImmediateDrawer: GL_MAX_TEXTURE_SIZE = " << maxTextureSize);
    // Reported only: whether a 2048 x 2048 RGBA texture would be accepted.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint proxyWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    LOG(L"GLImmediateDrawer: GL_TEXTURE_WIDTH = " << proxyWidth);

    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    if (drawingarea::windowViewport(L"GLImmediateDrawer", settings.scalingMode, windowSize, drawingArea,
                                    viewportRect)) {
        glViewport(truncated(viewportRect[0]), truncated(viewportRect[1]), truncated(viewportRect[2]),
                   truncated(viewportRect[3]));
    }

    if (hasFrameBufferExtension()) {
        createFrameBuffer();
    } else {
        LOG(L"GLImmediateDrawer: GL_EXT_framebuffer_object is not available.");
        LOG(L"GLImmediateDrawer: Could not create frame buffer.");
        frameBufferAvailable = false;
    }

    setOrthoProjection(0.0, drawingArea[0], drawingArea[1], 0.0);
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    if (images.find(kDefaultLineImageName) == images.end()) {
        // The same soft stripe as the shader renderer's.
        loadSingleImage(gltextures::loadDefaultLinePixels(L"GLImmediateDrawer"),
                        gltextures::kDefaultLineWidth, gltextures::kDefaultLineHeight, kDefaultLineImageName);
    }
}

void GLImmediateDrawer::createFrameBuffer() {
    const GLsizei width = truncated(drawingArea[0]);
    const GLsizei height = truncated(drawingArea[1]);

    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);

    GLuint depthBuffer = 0;
    glGenRenderbuffersEXT(1, &depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 depthBuffer);

    GLuint colourTexture = 0;
    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colourTexture, 0);

    DrawerImage image;
    image.width = drawingArea[0];
    image.height = drawingArea[1];
    image.texWidth = 1.0f;
    image.texHeight = 1.0f;
    image.texture = colourTexture;
    images[kFrameBufferImageName] = image;

    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
        LOG(L"GLImmediateDrawer: Frame buffer initialised.");
    } else {
        LOG(L"GLImmediateDrawer: Could not create frame buffer.");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void GLImmediateDrawer::setOrthoProjection(double left, double right, double bottom, double top) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(left, right, bottom, top);
    glMatrixMode(GL_MODELVIEW);
}

void GLImmediateDrawer::reservedHook(std::uint32_t) {}

unsigned int GLImmediateDrawer::createTexture(unsigned char* rgba, int textureWidth, int textureHeight) {
    const GLuint texture = gltextures::createTexture(rgba, textureWidth, textureHeight);
    // The unbind above changed what is bound: the next draw binds its texture again.
    boundTexture = 0;
    delete[] rgba;
    return texture;
}

void GLImmediateDrawer::loadSingleImage(unsigned char* rgba, int width, int height,
                                        const std::wstring& name) {
    LOG(L"GLImmediateDrawer: Loading single image: " << name);
    if (rgba == nullptr) {
        LOG(L"GLImmediateDrawer: loadSingleImage() could not load image << " << name
                                                                             << L" No data passed in!");
        return;
    }
    if (width < 1 || height < 1) {
        LOG(L"GLImmediateDrawer: loadSingleImage() could not load image << "
            << name << L" Invalid dimensions " << width << L"x" << height);
        delete[] rgba;
        return;
    }

    int textureWidth = width;
    int textureHeight = height;
    float texWidth = 1.0f;
    float texHeight = 1.0f;
    if (powerOfTwoAtLeast(width) != width || powerOfTwoAtLeast(height) != height) {
        makePowerOfTwo(rgba, width, height, textureWidth, textureHeight);
        texWidth = static_cast<float>(width) / static_cast<float>(textureWidth);
        texHeight = static_cast<float>(height) / static_cast<float>(textureHeight);
    }
    GLuint texture = createTexture(rgba, textureWidth, textureHeight);

    DrawerImage image;
    image.width = static_cast<float>(width);
    image.height = static_cast<float>(height);
    image.texWidth = texWidth;
    image.texHeight = texHeight;
    image.texture = texture;
    auto [entry, inserted] = images.emplace(name, image);
    if (!inserted && isEmptyRecord(entry->second)) {
        entry->second = image;
    } else if (!inserted) {
        // The registered image stays; the new texture is not kept.
        glDeleteTextures(1, &texture);
    }
    LOG(L"GLImmediateDrawer: Single image " << name << L" loaded.");
}

void GLImmediateDrawer::loadTextureAtlas(unsigned char* rgba, int width, int height, TextureAtlas* atlas) {
    if (atlas == nullptr || atlas->numImages < 1 || atlas->images == nullptr) {
        LOG(L"GLImmediateDrawer: loadTextureAtlas() could not load an atlas without images.");
        delete[] rgba;
        return;
    }
    const std::wstring atlasName = atlas->images[0].atlasName;
    LOG(L"GLImmediateDrawer: Loading texture atlas: " << atlasName);
    LOG(L"GLImmediateDrawer: Atlas num images: " << atlas->numImages);
    LOG(L"GLImmediateDrawer: Atlas dimensions: " << width << L"x" << height);
    if (rgba == nullptr) {
        LOG(L"GLImmediateDrawer: loadTextureAtlas() could not load image << " << atlasName
                                                                              << L" No data passed in!");
        return;
    }
    if (width < 1 || height < 1) {
        LOG(L"GLImmediateDrawer: loadTextureAtlas() could not load image << "
            << atlasName << L" Invalid dimensions " << width << L"x" << height);
        delete[] rgba;
        return;
    }

    int textureWidth = width;
    int textureHeight = height;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (powerOfTwoAtLeast(width) != width || powerOfTwoAtLeast(height) != height) {
        makePowerOfTwo(rgba, width, height, textureWidth, textureHeight);
        scaleX = static_cast<float>(width) / static_cast<float>(textureWidth);
        scaleY = static_cast<float>(height) / static_cast<float>(textureHeight);
    }
    GLuint texture = createTexture(rgba, textureWidth, textureHeight);

    bool anyRegistered = false;
    for (int i = 0; i < atlas->numImages; ++i) {
        const TextureAtlasEntry& entry = atlas->images[i];
        const DrawerImage image =
            gltextures::atlasEntryImage(entry, scaleX, scaleY, textureWidth, textureHeight, texture);
        auto [registered, inserted] = images.emplace(entry.name, image);
        if (!inserted && isEmptyRecord(registered->second)) {
            registered->second = image;
            inserted = true;
        }
        anyRegistered = anyRegistered || inserted;
    }
    if (!anyRegistered) {
        glDeleteTextures(1, &texture);
    }
    LOG(L"GLImmediateDrawer: TextureAtlas image " << atlasName << L" loaded.");
}

void GLImmediateDrawer::releaseImage(const std::wstring& name) {
    LOG(L"GLImmediateDrawer: Releasing image " << name);
    auto found = images.find(name);
    if (found == images.end()) {
        LOG(L"GLImmediateDrawer: Could not find image " << name << L" to release.");
        return;
    }
    GLuint texture = found->second.texture;
    images.erase(found);
    // Texture 0 is no texture: the empty records of names drawn but never loaded share it.
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        std::erase_if(images, [texture](const auto& image) { return image.second.texture == texture; });
        repeatWrapTextures.erase(texture);
        if (boundTexture == texture) {
            boundTexture = 0;
        }
    }
    LOG(L"GLImmediateDrawer: Image " << name << L" released.");
}

bool GLImmediateDrawer::loadShader(const std::wstring& vertexSource, const std::wstring& fragmentSource,
                                   const std::wstring& name) {
    LOG(L"GLImmediateDrawer: Loading shader " << name);
    if (!canSupport(Shaders)) {
        LOG(L"GLImmediateDrawer: System does not support shaders. Shader " << name << L" not loaded.");
        return false;
    }
    const ShaderApi api = shaderApi();
    if (api == ShaderApi::None) {
        LOG(L"GLImmediateDrawer: The shader functions are missing. Shader " << name << L" not loaded.");
        return false;
    }
    const bool core = api == ShaderApi::Core;

    std::string vertexText;
    std::string fragmentText;
    UTF8File::wstringToChar(vertexSource, vertexText);
    UTF8File::wstringToChar(fragmentSource, fragmentText);
    const GLchar* vertexChars = vertexText.c_str();
    const GLchar* fragmentChars = fragmentText.c_str();
    const auto vertexLength = static_cast<GLint>(vertexText.size());
    const auto fragmentLength = static_cast<GLint>(fragmentText.size());

    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLint vertexCompiled = GL_FALSE;
    GLint fragmentCompiled = GL_FALSE;
    if (core) {
        vertexShader = glCreateShader(GL_VERTEX_SHADER);
        fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(vertexShader, 1, &vertexChars, &vertexLength);
        glShaderSource(fragmentShader, 1, &fragmentChars, &fragmentLength);
        glCompileShader(vertexShader);
        glCompileShader(fragmentShader);
        glGetShaderiv(vertexShader, GL_COMPILE_STATUS, &vertexCompiled);
        glGetShaderiv(fragmentShader, GL_COMPILE_STATUS, &fragmentCompiled);
    } else {
        vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
        fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
        glShaderSourceARB(vertexShader, 1, &vertexChars, &vertexLength);
        glShaderSourceARB(fragmentShader, 1, &fragmentChars, &fragmentLength);
        glCompileShaderARB(vertexShader);
        glCompileShaderARB(fragmentShader);
        glGetObjectParameterivARB(vertexShader, GL_OBJECT_COMPILE_STATUS_ARB, &vertexCompiled);
        glGetObjectParameterivARB(fragmentShader, GL_OBJECT_COMPILE_STATUS_ARB, &fragmentCompiled);
    }
    if (vertexCompiled == GL_FALSE) {
        LOG(L"GLImmediateDrawer: loadShader(); Could not compile Vertex shader " << name);
    }
    if (fragmentCompiled == GL_FALSE) {
        LOG(L"GLImmediateDrawer: loadShader(); Could not compile Fragment shader " << name);
    }

    const GLuint program = core ? glCreateProgram() : glCreateProgramObjectARB();
    if (program == 0) {
        LOG(L"GLImmediateDrawer: Could not create shader program for shader " << name);
        deleteShaderObject(vertexShader, false);
        deleteShaderObject(fragmentShader, false);
        return false;
    }
    GLint linked = GL_FALSE;
    if (core) {
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    } else {
        glAttachObjectARB(program, vertexShader);
        glAttachObjectARB(program, fragmentShader);
        glLinkProgramARB(program);
        glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    }
    if (linked == GL_FALSE) {
        LOG(L"GLImmediateDrawer: loadShader(); Could not link shader " << name);
    }

    ImmediateShader shader;
    shader.program = program;
    shader.baseLocation = uniformLocation(program, L"base");

    LOG(L"Vertex shader infolog for " << name);
    printInfoLog(vertexShader, false);
    LOG(L"Fragment shader infolog for " << name);
    printInfoLog(fragmentShader, false);
    LOG(L"Shader program infolog for " << name);
    printInfoLog(program, true);

    auto existing = shaders.find(name);
    if (existing == shaders.end()) {
        shaders.emplace(name, std::move(shader));
    } else if (existing->second.program == 0) {
        // An empty entry that useShader made for a name not loaded yet: the shader takes its
        // place, and is put in use when that name is the current one.
        existing->second = std::move(shader);
        if (name == currentShader) {
            useProgram(program);
        }
    } else {
        // The registered shader stays; the new objects are not kept.
        deleteShaderObject(program, true);
        deleteShaderObject(vertexShader, false);
        deleteShaderObject(fragmentShader, false);
    }
    LOG(L"GLImmediateDrawer: Shader " << name << L" loaded.");
    return true;
}

void GLImmediateDrawer::printInfoLog(unsigned int object, bool isProgram) {
    const ShaderApi api = shaderApi();
    GLint length = 0;
    if (api == ShaderApi::Core) {
        if (isProgram) {
            glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
        } else {
            glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        }
    } else if (api == ShaderApi::Arb) {
        glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    }
    LOG(L"infologLength = " << length);
    if (length <= 0) {
        return;
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (api == ShaderApi::Core) {
        if (isProgram) {
            glGetProgramInfoLog(object, length, &written, text.data());
        } else {
            glGetShaderInfoLog(object, length, &written, text.data());
        }
    } else {
        glGetInfoLogARB(object, length, &written, text.data());
    }
    text.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    std::wstring wideText;
    UTF8File::charToWstring(text, wideText);
    LOG(wideText);
}

void GLImmediateDrawer::registerUniform(const std::wstring& uniformName) {
    ImmediateShader& shader = shaders[currentShader];
    shader.uniforms[uniformName] = shader.program != 0 ? uniformLocation(shader.program, uniformName) : -1;
}

void GLImmediateDrawer::releaseShader(const std::wstring& name) {
    LOG(L"GLImmediateDrawer: Releasing shader " << name);
    auto found = shaders.find(name);
    if (found == shaders.end()) {
        LOG(L"GLImmediateDrawer: Could not find shader " << name << L" to release.");
        return;
    }
    if (found->second.program != 0) {
        deleteShaderObject(found->second.program, true);
    }
    shaders.erase(found);
    LOG(L"GLImmediateDrawer: Shader " << name << L" released.");
}

void GLImmediateDrawer::useShader(const std::wstring& name) {
    currentShader = name;
    if (name.empty()) {
        useProgram(0);
        return;
    }
    useProgram(shaders[name].program);
}

const ImmediateShader* GLImmediateDrawer::currentShaderEntry() const {
    auto found = shaders.find(currentShader);
    return found == shaders.end() ? nullptr : &found->second;
}

void GLImmediateDrawer::setUniform(const std::wstring& uniformName, float value) {
    const ImmediateShader* shader = currentShaderEntry();
    if (shader == nullptr) {
        return;
    }
    auto found = shader->uniforms.find(uniformName);
    if (found != shader->uniforms.end() && found->second != -1) {
        setUniformFloat(found->second, value);
    }
}

void GLImmediateDrawer::loadFont(const std::wstring& fontFileName, float pixelSize,
                                 const std::wstring& fontName) {
    std::shared_ptr<FontAtlas> atlas = gltextures::createFont(L"GLImmediateDrawer", *fontAtlasCreator, fonts,
                                                              fontFileName, pixelSize, fontName);
    if (atlas == nullptr) {
        return;
    }
    DrawerFont& font = fonts[fontName];
    const int size = atlas->getAtlasSize();
    loadTextureAtlas(atlas->takePixels(), size, size, atlas.get());
    auto first = images.find(atlas->images[0].name);
    font.texture = first != images.end() ? first->second.texture : 0;
    font.atlas = std::move(atlas);
    LOG(L"GLImmediateDrawer: Font " << fontName << L" loaded.");
}

void GLImmediateDrawer::releaseFont(const std::wstring& fontName) {
    LOG(L"GLImmediateDrawer: Releasing font " << fontName);
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        LOG(L"GLImmediateDrawer: Could not find font " << fontName << L" to release.");
        return;
    }
    // The first glyph's image takes the whole atlas texture with it; glyphs that went to a
    // texture of their own after an overflow are released with theirs.
    if (!found->second.glyphs.empty()) {
        releaseImage(found->second.glyphs.begin()->second.entryName);
    }
    for (const auto& [character, metrics] : found->second.glyphs) {
        if (images.find(metrics.entryName) != images.end()) {
            releaseImage(metrics.entryName);
        }
    }
    fonts.erase(found);
    LOG(L"GLImmediateDrawer: Font " << fontName << L" released.");
}

GlyphMap::iterator GLImmediateDrawer::onMissingGlyph(wchar_t character, GlyphMap& glyphs,
                                                     const std::wstring& fontName) {
    LOG(L"GLImmediateDrawer: Loading missing glyph " << character << L" to font " << fontName);
    auto found = fonts.find(fontName);
    TextureAtlasEntry* entry = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool fullUpdate = false;
    if (found != fonts.end() && found->second.atlas != nullptr) {
        found->second.atlas->loadMissingGlyph(character, glyphs, entry, pixels, width, height, fullUpdate);
    }
    if (entry == nullptr || pixels == nullptr) {
        LOG(L"GLImmediateDrawer: Could not load missing glyph: " << character << L" for font: " << fontName);
        delete[] pixels;
        return glyphs.end();
    }
    DrawerFont& font = found->second;
    if (fullUpdate) {
        LOG(L"GLImmediateDrawer: Need new atlas to accommodate missing glyph.");
    } else {
        LOG(L"GLImmediateDrawer: Inserting glyph into existing atlas.");
    }
    const DrawerImage image = gltextures::uploadGlyph(font, *entry, pixels, width, height, fullUpdate);
    boundTexture = font.texture;
    // The upload set clamping again: a later tiled draw must switch the texture back to repeat.
    repeatWrapTextures.erase(font.texture);
    auto [registered, inserted] = images.emplace(entry->name, image);
    if (!inserted && isEmptyRecord(registered->second)) {
        registered->second = image;
    }
    delete[] pixels;
    LOG((fullUpdate ? L"GLImmediateDrawer: New atlas initialised."
                    : L"GLImmediateDrawer: Glyph inserted into existing atlas."));
    return glyphs.find(character);
}

void GLImmediateDrawer::beginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}

void GLImmediateDrawer::endFrame() {
    boundTexture = 0;
}

void GLImmediateDrawer::readPixels(std::vector<unsigned char>& rgbOut) {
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

void GLImmediateDrawer::setBlendMode(int mode) {
    switch (mode) {
        case AlphaBlend:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            setBlendEquationAdd();
            return;
        case AdditiveBlend:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            setBlendEquationAdd();
            return;
        default:
            break;
    }
    auto found = customBlendModes.find(mode);
    if (found == customBlendModes.end() || found->second == nullptr) {
        LOG(L"GLImmediateDrawer: Could not find custom blend mode: " << mode);
        return;
    }
    found->second->apply();
}

void GLImmediateDrawer::addCustomBlendMode(int mode, CustomBlendMode* blend) {
    // A later registration under the same number replaces the earlier one.
    customBlendModes[mode] = blend;
}

void GLImmediateDrawer::bindTexture(unsigned int texture) {
    if (texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture = texture;
    }
    if (!currentShader.empty()) {
        const ImmediateShader* shader = currentShaderEntry();
        if (shader != nullptr && shader->program != 0 && shader->baseLocation != -1) {
            setUniformInt(shader->baseLocation, 0);
        }
    }
}

void GLImmediateDrawer::drawImage(const std::wstring& name, const float* pos, const float* scale,
                                  const float* colour, float alpha) {
    const DrawerImage& image = images[name];
    bindTexture(image.texture);
    setPremultipliedColour(colour, alpha);
    glPushMatrix();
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
    bindTexture(image.texture);
    setPremultipliedColour(colour, alpha);
    glPushMatrix();
    glTranslatef(pos[0], pos[1], 0.0f);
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
    bindTexture(image.texture);
    // Switched once per texture, whether or not this draw had to bind it.
    if (image.texture != 0 && repeatWrapTextures.insert(image.texture).second) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    setPremultipliedColour(colour, alpha);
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
    if (layout.empty()) {
        layout.layout(text, found->second.glyphs, maxWidth, scale, alignment, fontName, this);
    }
    drawGlyphs(layout, pos, scale, colour, alpha);
}

void GLImmediateDrawer::drawTextDirect(const std::wstring& text, const std::wstring& fontName,
                                       const float* pos, float maxWidth, int alignment, float scale,
                                       const float* colour, float alpha) {
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        return;
    }
    directLayout.layout(text, found->second.glyphs, maxWidth, scale, alignment, fontName, this);
    drawGlyphs(directLayout, pos, scale, colour, alpha);
}

void GLImmediateDrawer::drawGlyphs(const TextLayout& layout, const float* pos, float scale,
                                   const float* colour, float alpha) {
    const float glyphScale[2] = {scale, scale};
    for (const LayoutGlyph& glyph : layout) {
        const float glyphPos[2] = {pos[0] + glyph.x, pos[1] + glyph.y};
        drawImage(glyph.imageName, glyphPos, glyphScale, colour, alpha);
    }
}

const DrawerImage* GLImmediateDrawer::findLineImage(const std::wstring& imageName) const {
    auto found = images.find(imageName);
    if (found == images.end()) {
        found = images.find(kDefaultLineImageName);
    }
    return found == images.end() ? nullptr : &found->second;
}

void GLImmediateDrawer::drawLine(const std::wstring& imageName, const float* from, const float* to,
                                 const float* colour, float alpha) {
    const DrawerImage* image = findLineImage(imageName);
    const float dx = to[0] - from[0];
    const float dy = to[1] - from[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction to lay the image across.
    if (image == nullptr || !(length > 0.0f)) {
        return;
    }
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
    const size_t count = points.size();
    if (count < 2) {
        LOG(L"GLImmediateDrawer: drawConnectedLine() needs at least two points; got " << count << L".");
        return;
    }
    // Segment i joins points i and i + 1 and needs point i + 2 for its direction there.
    if (count < 4) {
        return;
    }
    size_t lastSegment = count - 3;
    const size_t perPoint = std::min({halfWidths.size(), colours.size(), alphas.size()});
    if (perPoint < count - 1) {
        LOG(L"GLImmediateDrawer: drawConnectedLine() has " << perPoint << L" widths, colours or alphas for "
                                                           << count << L" points; the line is cut short.");
        if (perPoint < 3) {
            return;
        }
        lastSegment = perPoint - 2;
    }
    const DrawerImage* image = findLineImage(imageName);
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
            glVertex2f(q.x - next.x * nextW, q.y - next.y * nextW);
            glTexCoord2f(1.0f, 1.0f);
            glVertex2f(q.x + next.x * nextW, q.y + next.y * nextW);
            setColour(i);
            glTexCoord2f(1.0f, 0.0f);
            glVertex2f(p.x + normal.x * w, p.y + normal.y * w);
            ++quadsDrawn;
        }
        normal = next;
    }
    glEnd();
}

void GLImmediateDrawer::fillRect(const float* pos, const float* size, const float* colour, float alpha) {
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
    setPremultipliedColour(topColour, topAlpha);
    glVertex2f(pos[0], pos[1]);
    glVertex2f(x1, pos[1]);
    setPremultipliedColour(bottomColour, bottomAlpha);
    glVertex2f(x1, y1);
    glVertex2f(pos[0], y1);
    glEnd();
    ++quadsDrawn;
}

void GLImmediateDrawer::translate(const float* delta) {
    glTranslatef(delta[0], delta[1], 0.0f);
}

void GLImmediateDrawer::scale(const float* factors) {
    glScalef(factors[0], factors[1], 0.0f);
}

void GLImmediateDrawer::rotate(float angle, const float* centre) {
    glTranslatef(centre[0], centre[1], 0.0f);
    glRotatef(angle * kDegreesPerRadian, 0.0f, 0.0f, 1.0f);
    glTranslatef(-centre[0], -centre[1], 0.0f);
}

void GLImmediateDrawer::setViewport(const float* pos, const float* size) {
    const std::array<int, 4> rect = drawingarea::subViewport(pos, size, drawingArea, viewportRect);
    glViewport(rect[0], rect[1], rect[2], rect[3]);
    setOrthoProjection(0.0, size[0], size[1], 0.0);
}

void GLImmediateDrawer::resetViewport() {
    glViewport(truncated(viewportRect[0]), truncated(viewportRect[1]), truncated(viewportRect[2]),
               truncated(viewportRect[3]));
    setOrthoProjection(0.0, drawingArea[0], drawingArea[1], 0.0);
}

void GLImmediateDrawer::beginFrameBuffer() {
    if (frameBuffer != 0 && glBindFramebufferEXT != nullptr) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    }
    const GLint width = truncated(drawingArea[0]);
    const GLint height = truncated(drawingArea[1]);
    glViewport(0, 0, width, height);
    // y grows upwards here: see the class comment.
    setOrthoProjection(0.0, width, 0.0, height);
}

void GLImmediateDrawer::endFrameBuffer() {
    if (glBindFramebufferEXT != nullptr) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    resetViewport();
}

std::wstring GLImmediateDrawer::getFrameBufferImageName() {
    return kFrameBufferImageName;
}

bool GLImmediateDrawer::canSupport(int capability) {
    switch (capability) {
        case Shaders: {
            const bool answer = glUniform1iARB != nullptr;
            LOG(L"GLImmediateDrawer: canSupport(Shaders): " << static_cast<int>(answer));
            return answer;
        }
        case FrameBuffer: {
            const bool answer = frameBufferAvailable;
            LOG(L"GLImmediateDrawer: canSupport(FrameBuffer): " << static_cast<int>(answer));
            return answer;
        }
        case VertexArrayObjects:
            LOG(L"GLImmediateDrawer: canSupport(VertexArrayObjects): " << 1);
            return true;
        default:
            return false;
    }
}

const float* GLImmediateDrawer::getDrawingAreaSize() {
    return drawingArea;
}

const float* GLImmediateDrawer::getWindowSize() {
    return windowSize;
}

const DrawerImage* GLImmediateDrawer::getImage(const std::wstring& name) {
    auto found = images.find(name);
    return found == images.end() ? nullptr : &found->second;
}
