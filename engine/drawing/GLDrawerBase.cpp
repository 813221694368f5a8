/*
 * Does the OpenGL work that the renderers share: textures and atlases, shader programs, fonts,
 * line helpers, viewports, blend modes and reading pixels back. Pixels pass from a load call
 * through toTextureSize and createTexture into a DrawerImage kept by name in images; atlas entries
 * and glyphs share a texture there, so releasing one releases the others on it. loadFont feeds a
 * font atlas through the same path and onMissingGlyph adds glyphs later. boundTexture and
 * repeatWrapTextures mirror OpenGL state and must follow each bind, change or deletion of a
 * texture. Loading needs a current context and initialised GLEW pointers.
 */
#include "engine/drawing/GLDrawerBase.h"

// GLEW before any other OpenGL header.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/drawing/DrawingArea.h"
#include "engine/drawing/FreetypeFontAtlas.h"
#include "engine/drawing/TextureAtlas.h"
#include "engine/helper/CodePoints.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"

// Both names are keys of the same images map that holds the program's own images. lineImage falls
// back to the first; createFrameBufferImage and resizeFrameBuffer find the colour texture under
// the second.
const std::wstring GLDrawerBase::kDefaultLineImageName = L"-default-line-";
const std::wstring GLDrawerBase::kFrameBufferImageName = L"-frame-buffer-image-";

namespace {

// Shaders come from the OpenGL 2.0 entry points or, on an older OpenGL, from
// GL_ARB_shader_objects, whose objects are the same kind of names on this platform.
static_assert(sizeof(GLhandleARB) == sizeof(GLuint));

// One of the two families is chosen as a whole. An object made by one is not passed to the
// functions of the other, so every wrapper below branches on this value.
enum class ShaderApi { None, Core, Arb };

// Decides from GLEW's function pointers, which are null for entry points the system lacks, and
// looks afresh on each call. A family counts only if all the functions used here are present, so a
// newly used shader function must be added to its list, or it could be called through a null
// pointer. Core wins when both are complete.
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

// Writes to the program in use, not to one named by the caller: the location must come from that
// program. OpenGL ignores location -1.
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

// isProgram matters only to the core functions; the ARB extension deletes both kinds with one
// call. Object 0 is ignored by OpenGL, so callers may pass the result of a failed creation.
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

// A compiled shader object of the kind given (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) and
// whether it compiled.
GLuint compileShader(bool core, GLenum kind, const std::string& source, GLint& compiled) {
    const GLchar* chars = source.c_str();
    // The length goes along with the text, so OpenGL does not search for a terminating zero.
    const auto length = static_cast<GLint>(source.size());
    // If no shader object could be made, the status query raises an OpenGL error and writes
    // nothing; the caller then still reads GL_FALSE.
    compiled = GL_FALSE;
    if (core) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &chars, &length);
        glCompileShader(shader);
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        return shader;
    }
    const GLuint shader = glCreateShaderObjectARB(kind);
    glShaderSourceARB(shader, 1, &chars, &length);
    glCompileShaderARB(shader);
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    return shader;
}

// Sets the blend equation to add where the system has an entry point for it.
void setBlendEquationAdd() {
    // Where neither entry point exists, blending can only add, so there is nothing to set.
    if (glBlendEquation != nullptr) {
        glBlendEquation(GL_FUNC_ADD);
    } else if (glBlendEquationEXT != nullptr) {
        glBlendEquationEXT(GL_FUNC_ADD_EXT);
    }
}

// Both sides must lie in 1 to kMaxImageDimension. The loaders check this before any padding or
// upload, which also keeps zero and negative sizes out of the texture-size arithmetic and the
// divisions that follow.
bool isValidImageSize(int width, int height) {
    return width >= 1 && height >= 1 && width <= GLDrawerBase::kMaxImageDimension &&
           height <= GLDrawerBase::kMaxImageDimension;
}

}  // namespace

// Only the pointer to the renderer's name is kept, so the text must outlive the drawer; a string
// literal does.
GLDrawerBase::GLDrawerBase(const wchar_t* renderer, RefusalTexts refusals)
    : rendererName(renderer), refusals(refusals), fontAtlasCreator(&FreetypeFontAtlas::creator()) {
    // Uniforms registered while no shader is in use land here and are never set.
    shaders.emplace(std::wstring(), DrawerShader{});
}

GLDrawerBase::~GLDrawerBase() = default;

void GLDrawerBase::reservedHook(std::uint32_t) {}

int GLDrawerBase::powerOfTwo(int n) {
    return gltextures::powerOfTwo(n);
}

// Takes over `rgba`, which must come from new[]: it is freed here and the enlarged copy is
// returned in its place. The old pointer is dead afterwards, and the new size is reported through
// the last two parameters.
unsigned char* GLDrawerBase::makePowerOfTwo(const wchar_t* renderer, unsigned char* rgba, int width,
                                            int height, int& textureWidth, int& textureHeight) {
    LOG(renderer << L": Image is not power-of-two. Making it so.");
    textureWidth = powerOfTwo(width);
    textureHeight = powerOfTwo(height);
    unsigned char* enlarged = gltextures::padToPowerOfTwo(rgba, width, height, textureWidth, textureHeight);
    LOG(renderer << L": Updated image dimensions: " << width << L"x" << height << L"(image) : "
                 << textureWidth << L"x" << textureHeight << L"(texture)");
    delete[] rgba;
    return enlarged;
}

// glGetString gives null without a current context or for a name it does not know; the result is
// then an empty string.
std::wstring GLDrawerBase::glString(unsigned int name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    std::wstring result;
    if (text != nullptr) {
        UTF8File::charToWstring(text, result);
    }
    return result;
}

// Program 0 takes the current program out of use. Without shader functions the call does nothing,
// so callers need not ask first.
void GLDrawerBase::useProgram(unsigned int program) {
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

// Returns -1 for a uniform the linked program does not have or does not use, and also when there
// are no shader functions. The setters treat -1 as nothing to set, so a missing uniform does no
// harm to drawing.
int GLDrawerBase::uniformLocation(unsigned int program, const std::wstring& name) {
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

// Like setUniformFloat, this acts on the program in use. Sampler uniforms, which hold a texture
// unit number, must be set through this integer form.
void GLDrawerBase::setUniformInt(int location, int value) {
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

// Hooks: a renderer without vertex objects or attribute bindings needs none of them.

void GLDrawerBase::createImageQuads(DrawerImage*, std::size_t, bool) {}

void GLDrawerBase::deleteImageQuads(unsigned int, unsigned int) {}

void GLDrawerBase::bindAttributes(unsigned int) {}

// releaseFont calls this with names of textures that are already deleted. OpenGL may hand out the
// same names again, so a renderer that remembers anything per texture has to drop it here.
void GLDrawerBase::forgetTextures(const std::set<unsigned int>&) {}

// Images and texture atlases

bool GLDrawerBase::registerImage(const std::wstring& name, const DrawerImage& image) {
    // emplace leaves an entry that is already there untouched. False therefore means that `image`
    // was not stored, and the caller must delete those of its OpenGL objects that nothing else
    // refers to.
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

// Takes over `rgba`, which must come from new[], and frees it after the upload. Callers must have
// finished with the pixels by then.
unsigned int GLDrawerBase::createTexture(unsigned char* rgba, int textureWidth, int textureHeight) {
    const GLuint texture = gltextures::createTexture(rgba, textureWidth, textureHeight);
    // Nothing is bound now: the next draw must bind its texture even if it was the last one.
    boundTexture = 0;
    delete[] rgba;
    return texture;
}

// OpenGL may reuse a deleted name. If the name stayed in repeatWrapTextures, setRepeatWrap would
// skip a new texture that got it, and that texture would stay clamped. Deleting the bound texture
// makes OpenGL bind 0, which boundTexture has to follow.
void GLDrawerBase::deleteTexture(unsigned int texture) {
    glDeleteTextures(1, &texture);
    repeatWrapTextures.erase(texture);
    if (texture == boundTexture) {
        boundTexture = 0;
    }
}

// Returns either the same buffer or a new one that replaces it, so the caller must go on with the
// returned pointer. The buffer is owned by the caller in both cases until createTexture frees it.
unsigned char* GLDrawerBase::toTextureSize(unsigned char* rgba, int width, int height, int& textureWidth,
                                           int& textureHeight) {
    textureWidth = width;
    textureHeight = height;
    if (powerOfTwo(width) == width && powerOfTwo(height) == height) {
        return rgba;
    }
    return makePowerOfTwo(rendererName, rgba, width, height, textureWidth, textureHeight);
}

// Takes over `rgba` on every path, refusals included. A duplicate name is noticed only at
// registration, after the texture and quad have been made, so the new objects are deleted again
// then.
void GLDrawerBase::loadSingleImage(unsigned char* rgba, int width, int height, const std::wstring& name) {
    LOG(rendererName << L": Loading single image: " << name);
    if (rgba == nullptr) {
        LOG(refusals.singleImage << name << L" No data passed in!");
        return;
    }
    if (!isValidImageSize(width, height)) {
        LOG(refusals.singleImage << name << L" Invalid dimensions: " << width << L"x" << height);
        delete[] rgba;
        return;
    }
    int textureWidth = 0;
    int textureHeight = 0;
    rgba = toTextureSize(rgba, width, height, textureWidth, textureHeight);

    DrawerImage image;
    image.width = static_cast<float>(width);
    image.height = static_cast<float>(height);
    // The share of the texture that the image fills, so that the padding is not drawn. A 100 pixel
    // wide image on a 128 pixel wide texture gets 100 / 128 = 0.78125; without padding the value
    // is 1.
    image.texWidth = static_cast<float>(width) / static_cast<float>(textureWidth);
    image.texHeight = static_cast<float>(height) / static_cast<float>(textureHeight);
    image.texture = createTexture(rgba, textureWidth, textureHeight);
    // Must come before registerImage, which stores a copy: the vertex objects that the hook writes
    // into `image` would otherwise be missing from the map.
    createImageQuads(&image, 1, false);
    if (!registerImage(name, image)) {
        // The loaded image of that name stays; the new objects are not kept.
        deleteTexture(image.texture);
        deleteImageQuads(image.vertexArray, image.vertexBuffer);
    }
    LOG(rendererName << L": Single image " << name << L" loaded.");
}

void GLDrawerBase::loadTextureAtlas(unsigned char* rgba, int width, int height, TextureAtlas* atlas) {
    // Tested before anything else because the next step reads images[0] for the name.
    if (atlas == nullptr || atlas->numImages < 1 || atlas->images == nullptr) {
        // Without entries there is no atlas name to report, nor anything to register.
        LOG(refusals.atlasWithoutImages);
        delete[] rgba;
        return;
    }
    const std::wstring atlasName = atlas->images[0].atlasName;
    LOG(rendererName << L": Loading texture atlas: " << atlasName);
    LOG(rendererName << L": Atlas num images: " << atlas->numImages);
    LOG(rendererName << L": Atlas dimensions: " << width << L"x" << height);
    if (rgba == nullptr) {
        LOG(refusals.atlas << atlasName << L" No data passed in!");
        return;
    }
    if (!isValidImageSize(width, height)) {
        LOG(refusals.atlas << atlasName << L" Invalid dimensions: " << width << L"x" << height);
        delete[] rgba;
        return;
    }
    int textureWidth = 0;
    int textureHeight = 0;
    rgba = toTextureSize(rgba, width, height, textureWidth, textureHeight);
    // Entry positions that are fractions of the image must be shrunk to fractions of the padded
    // texture. An image 600 pixels wide on a texture of 1024 gives 0.5859375, so an entry starting
    // at 0.5 of the image starts at 0.29296875 of the texture.
    const float scaleX = static_cast<float>(width) / static_cast<float>(textureWidth);
    const float scaleY = static_cast<float>(height) / static_cast<float>(textureHeight);
    const unsigned int texture = createTexture(rgba, textureWidth, textureHeight);

    std::vector<DrawerImage> entryImages;
    entryImages.reserve(static_cast<std::size_t>(atlas->numImages));
    for (int i = 0; i < atlas->numImages; ++i) {
        entryImages.push_back(gltextures::atlasEntryImage(atlas->images[i], scaleX, scaleY, textureWidth,
                                                          textureHeight, texture));
    }
    // The whole atlas goes to the hook in one call, and the cleanup below deletes only the first
    // entry's vertex objects. A renderer must therefore give all entries of one call the same
    // vertex array and buffer.
    createImageQuads(entryImages.data(), entryImages.size(), false);
    bool anyRegistered = false;
    for (int i = 0; i < atlas->numImages; ++i) {
        // registerImage stands on the left of || on purpose: with the operands swapped, the first
        // success would short-circuit the rest and the remaining entries would never be
        // registered.
        anyRegistered =
            registerImage(atlas->images[i].name, entryImages[static_cast<std::size_t>(i)]) || anyRegistered;
    }
    if (!anyRegistered) {
        // Every name was taken: nothing refers to the new objects.
        deleteTexture(texture);
        deleteImageQuads(entryImages[0].vertexArray, entryImages[0].vertexBuffer);
    }
    LOG(rendererName << L": TextureAtlas image " << atlasName << L" loaded.");
}

// Releasing one entry of an atlas releases the whole atlas. `name` is logged again at the end, so
// it must not be a reference to a key inside images, whose entry is erased on the way.
void GLDrawerBase::releaseImage(const std::wstring& name) {
    LOG(rendererName << L": Releasing image " << name);
    auto found = images.find(name);
    if (found == images.end()) {
        LOG(rendererName << L": Could not find image " << name << L" to release.");
        return;
    }
    // Copied because the erase below destroys the entry, while its texture and vertex names are
    // still needed for the deletions and for finding the images that share them.
    const DrawerImage released = found->second;
    images.erase(found);
    deleteImageQuads(released.vertexArray, released.vertexBuffer);
    // Texture 0 is no texture: the empty entries of names drawn but never loaded share it.
    if (released.texture != 0) {
        deleteTexture(released.texture);
        // Every other image on that texture goes too: all sub-images of an atlas share it, and
        // with it their vertex objects, which are deleted once.
        for (auto image = images.begin(); image != images.end();) {
            if (image->second.texture != released.texture) {
                ++image;
                continue;
            }
            // A glyph added by onMissingGlyph uses the font's texture but had its quad made in a
            // call of its own, so its vertex objects differ from those of the initial atlas and
            // need their own deletion.
            if (image->second.vertexArray != released.vertexArray ||
                image->second.vertexBuffer != released.vertexBuffer) {
                deleteImageQuads(image->second.vertexArray, image->second.vertexBuffer);
            }
            image = images.erase(image);
        }
    }
    LOG(rendererName << L": Image " << name << L" released.");
}

// The pointer leads into the map and is good only until that image is released. The entry may be
// an empty one with texture 0, made by drawing a name that was not loaded yet.
const DrawerImage* GLDrawerBase::getImage(const std::wstring& name) {
    auto found = images.find(name);
    return found == images.end() ? nullptr : &found->second;
}

// Works on whichever texture is bound to GL_TEXTURE_2D, so the caller binds first. The null
// pointer reserves storage without filling it: the contents are undefined until something is drawn
// or cleared.
void GLDrawerBase::allocateFrameBufferTexture() const {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, truncated(drawingArea[0]), truncated(drawingArea[1]), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
}

unsigned int GLDrawerBase::createFrameBufferImage() {
    GLuint colourTexture = 0;
    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    allocateFrameBufferTexture();
    gltextures::setClampedLinear();

    // The colour texture has no quad of its own: it is drawn with drawSubImage or drawTiledImage.
    DrawerImage image;
    // The texture is allocated at the drawing area's own size without padding to a power of two,
    // which is why the image fills all of it and both texture extents are 1.
    image.width = drawingArea[0];
    image.height = drawingArea[1];
    image.texWidth = 1.0f;
    image.texHeight = 1.0f;
    image.texture = colourTexture;
    images.emplace(kFrameBufferImageName, image);
    return colourTexture;
}

// Shaders

bool GLDrawerBase::loadShader(const std::wstring& vertexSource, const std::wstring& fragmentSource,
                              const std::wstring& name) {
    LOG(rendererName << L": Loading shader " << name);
    // Two separate conditions: canSupport gives the renderer's answer, shaderApi tells whether the
    // functions can be called at all. Both are needed before the first shader object is made.
    if (!canSupport(Shaders)) {
        LOG(rendererName << L": System does not support shaders. Shader " << name << L" not loaded.");
        return false;
    }
    const ShaderApi api = shaderApi();
    if (api == ShaderApi::None) {
        LOG(rendererName << L": The shader functions are missing. Shader " << name << L" not loaded.");
        return false;
    }
    const bool core = api == ShaderApi::Core;

    std::string vertexText;
    std::string fragmentText;
    UTF8File::wstringToChar(vertexSource, vertexText);
    UTF8File::wstringToChar(fragmentSource, fragmentText);
    GLint vertexCompiled = GL_FALSE;
    GLint fragmentCompiled = GL_FALSE;
    const GLuint vertexShader =
        compileShader(core, core ? GL_VERTEX_SHADER : GL_VERTEX_SHADER_ARB, vertexText, vertexCompiled);
    const GLuint fragmentShader = compileShader(core, core ? GL_FRAGMENT_SHADER : GL_FRAGMENT_SHADER_ARB,
                                                fragmentText, fragmentCompiled);
    // Compile and link failures are logged but do not end the load; the program is still
    // registered, and the info logs printed further down give the reason. A true result means that
    // a program object was made, not that it linked. buildProgram is the strict counterpart.
    if (vertexCompiled == GL_FALSE) {
        LOG(rendererName << L": loadShader(); Could not compile Vertex shader " << name);
    }
    if (fragmentCompiled == GL_FALSE) {
        LOG(rendererName << L": loadShader(); Could not compile Fragment shader " << name);
    }

    const GLuint program = core ? glCreateProgram() : glCreateProgramObjectARB();
    if (program == 0) {
        LOG(rendererName << L": Could not create shader program for shader " << name);
        deleteShaderObject(vertexShader, false);
        deleteShaderObject(fragmentShader, false);
        return false;
    }
    if (!linkProgram(core, program, vertexShader, fragmentShader)) {
        LOG(rendererName << L": loadShader(); Could not link shader " << name);
    }

    DrawerShader shader;
    shader.program = program;
    // Locations exist only once the program is linked, so this cannot move above linkProgram.
    readLocations(program, shader);

    // The logs are read before the map is consulted, because the last branch below deletes all
    // three objects when the name is already taken.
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
        // place, so selecting a name before loading it does not hide the shader for good.
        existing->second = std::move(shader);
        // When this name was selected there was no program behind it. Selecting it again puts the
        // new program in use without waiting for the next change of shader.
        if (name == currentShader) {
            useShader(name);
        }
    } else {
        // The registered shader stays; the new objects are not kept.
        deleteShaderObject(program, true);
        deleteShaderObject(vertexShader, false);
        deleteShaderObject(fragmentShader, false);
    }
    LOG(rendererName << L": Shader " << name << L" loaded.");
    return true;
}

bool GLDrawerBase::linkProgram(bool core, unsigned int program, unsigned int vertexShader,
                               unsigned int fragmentShader) {
    GLint linked = GL_FALSE;
    if (core) {
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        // Attribute locations take effect at the next link, so the hook has to run after the
        // program exists and before it is linked. Bound later, they would be ignored until another
        // link.
        bindAttributes(program);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    } else {
        glAttachObjectARB(program, vertexShader);
        glAttachObjectARB(program, fragmentShader);
        bindAttributes(program);
        glLinkProgramARB(program);
        glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    }
    return linked != GL_FALSE;
}

// All or nothing, unlike loadShader: returns 0 if the functions are missing or any compile or link
// step fails. The program is not entered in shaders, so the caller owns it and has to delete it.
unsigned int GLDrawerBase::buildProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    const ShaderApi api = shaderApi();
    if (api == ShaderApi::None) {
        return 0;
    }
    const bool core = api == ShaderApi::Core;
    GLint vertexCompiled = GL_FALSE;
    GLint fragmentCompiled = GL_FALSE;
    const GLuint vertexShader =
        compileShader(core, core ? GL_VERTEX_SHADER : GL_VERTEX_SHADER_ARB, vertexSource, vertexCompiled);
    const GLuint fragmentShader = compileShader(core, core ? GL_FRAGMENT_SHADER : GL_FRAGMENT_SHADER_ARB,
                                                fragmentSource, fragmentCompiled);
    GLuint program = 0;
    // Linking is not tried with a shader that failed to compile; the program then stays 0 and both
    // shaders are deleted below.
    if (vertexCompiled != GL_FALSE && fragmentCompiled != GL_FALSE) {
        program = core ? glCreateProgram() : glCreateProgramObjectARB();
    }
    if (program != 0) {
        if (!linkProgram(core, program, vertexShader, fragmentShader)) {
            deleteShaderObject(program, true);
            program = 0;
        }
    }
    // Attached shaders live on with the program; the others go now.
    deleteShaderObject(vertexShader, false);
    deleteShaderObject(fragmentShader, false);
    return program;
}

void GLDrawerBase::printInfoLog(unsigned int object, bool isProgram) const {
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
    // Also the way out when there are no shader functions, since the length is then still 0. Past
    // this point the API is either Core or Arb.
    if (length <= 0) {
        return;
    }
    // The length OpenGL reports includes the terminating zero, while the count written leaves it
    // out. A message of 12 characters is reported as 13 and written as 12, and the resize below
    // drops the extra byte.
    std::string text(static_cast<std::size_t>(length), '\0');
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
    // `written` stays 0 if the call fails, and the clamp keeps a driver's odd answer from making a
    // negative count into a huge size.
    text.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, length)));
    std::wstring wideText;
    UTF8File::charToWstring(text, wideText);
    LOG(wideText);
}

// Registers with the shader that is current now, so select the shader first. Before its program is
// loaded the location is -1; loading replaces the whole placeholder entry, so the uniform has to
// be registered after that. Registering again just looks the location up anew.
void GLDrawerBase::registerUniform(const std::wstring& uniformName) {
    DrawerShader& shader = currentShaderEntry();
    shader.uniforms[uniformName] = shader.program != 0 ? uniformLocation(shader.program, uniformName) : -1;
}

void GLDrawerBase::releaseShader(const std::wstring& name) {
    LOG(rendererName << L": Releasing shader " << name);
    auto found = shaders.find(name);
    if (found == shaders.end()) {
        LOG(rendererName << L": Could not find shader " << name << L" to release.");
        return;
    }
    // Program 0 marks an entry without an OpenGL object. A program still in use is only flagged by
    // OpenGL and goes when it is no longer current.
    if (found->second.program != 0) {
        deleteShaderObject(found->second.program, true);
    }
    shaders.erase(found);
    LOG(rendererName << L": Shader " << name << L" released.");
}

// A name not registered for the current shader, or registered with -1, is skipped silently. The
// value goes to the program in use, so that must be the current shader's own.
void GLDrawerBase::setUniform(const std::wstring& uniformName, float value) {
    const DrawerShader& shader = currentShaderEntry();
    auto found = shader.uniforms.find(uniformName);
    if (found != shader.uniforms.end() && found->second != -1) {
        setUniformFloat(found->second, value);
    }
}

// Fonts and text

void GLDrawerBase::loadFont(const std::wstring& fontFileName, float pixelSize, const std::wstring& fontName) {
    std::shared_ptr<FontAtlas> atlas =
        gltextures::createFont(rendererName, *fontAtlasCreator, fonts, fontFileName, pixelSize, fontName);
    if (atlas == nullptr) {
        return;
    }
    DrawerFont& font = fonts[fontName];
    const int size = atlas->getAtlasSize();
    // loadTextureAtlas frees the pixels on every path but only reads the atlas. The atlas object
    // is kept by the font below, because onMissingGlyph needs it to render further characters.
    loadTextureAtlas(atlas->takePixels(), size, size, atlas.get());
    // loadTextureAtlas does not return its texture, so it is read back through the first entry's
    // image. It is 0 if the load was refused, as no image was registered then.
    auto first = images.find(atlas->images[0].name);
    font.texture = first != images.end() ? first->second.texture : 0;
    font.atlas = std::move(atlas);
    LOG(rendererName << L": Font " << fontName << L" loaded.");
}

void GLDrawerBase::releaseFont(const std::wstring& fontName) {
    LOG(rendererName << L": Releasing font " << fontName);
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        LOG(rendererName << L": Could not find font " << fontName << L" to release.");
        return;
    }
    // Every texture the font's glyphs live on.
    std::set<unsigned int> fontTextures;
    // Collected before anything is released: afterwards the glyph images can no longer be looked
    // up, and forgetTextures would have no names to pass on.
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
    // Glyphs whose image went with an earlier texture are no longer found and are skipped. What
    // remains lies on other textures, and each release here again takes all images of that texture
    // with it.
    for (const auto& [character, metrics] : found->second.glyphs) {
        auto image = images.find(metrics.entryName);
        if (image != images.end() && image->second.texture != 0) {
            releaseImage(metrics.entryName);
        }
    }
    // Erased only now, since the loops above pass releaseImage names that are stored inside this
    // entry.
    fonts.erase(found);
    forgetTextures(fontTextures);
    LOG(rendererName << L": Font " << fontName << L" released.");
}

// Has the font's atlas render the character, uploads the result and registers it as an image. On
// success the iterator points at the metrics that loadMissingGlyph put into `glyphs`; for an
// unknown font or a glyph that cannot be loaded it is glyphs.end().
GlyphMap::iterator GLDrawerBase::onMissingGlyph(char32_t character, GlyphMap& glyphs,
                                                const std::wstring& fontName) {
    const std::wstring text = WideCodePoints::encode(character);
    LOG(rendererName << L": Loading missing glyph " << text << L" to font " << fontName);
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
        LOG(rendererName << L": Could not load missing glyph: " << text << L" for font: " << fontName);
        return glyphs.end();
    }
    DrawerFont& font = found->second;
    if (fullUpdate) {
        LOG(rendererName << L": Need new atlas to accommodate missing glyph.");
    } else {
        LOG(rendererName << L": Inserting glyph into existing atlas.");
    }
    // With fullUpdate the pixels are a whole atlas image, otherwise just the glyph's rectangle.
    // font.texture is read again afterwards because the upload may change it. `entry` points into
    // the atlas's vector, so it holds only until the next missing glyph is added.
    DrawerImage image = gltextures::uploadGlyph(font, *entry, pixels.get(), width, height, fullUpdate);
    boundTexture = font.texture;
    // The upload set clamping again: a later tiled draw must switch the texture back to repeat.
    repeatWrapTextures.erase(font.texture);
    createImageQuads(&image, 1, true);
    if (!registerImage(entry->name, image)) {
        // The loaded image of that name stays; the texture is the font's and is kept.
        deleteImageQuads(image.vertexArray, image.vertexBuffer);
    }
    LOG(rendererName << (fullUpdate ? L": New atlas initialised."
                                    : L": Glyph inserted into existing atlas."));
    return glyphs.find(character);
}

void GLDrawerBase::drawTextDirect(const std::wstring& text, const std::wstring& fontName, const float* pos,
                                  float maxWidth, int alignment, float scale, const float* colour,
                                  float alpha) {
    // A font that is not loaded draws nothing and is not logged.
    auto found = fonts.find(fontName);
    if (found == fonts.end()) {
        return;
    }
    // directLayout is reused by each call, so its glyphs are valid only for the draw that follows.
    directLayout.layout(text, found->second.glyphs, maxWidth, scale, alignment, fontName, this);
    drawGlyphs(directLayout, pos, scale, colour, alpha);
}

void GLDrawerBase::drawGlyphs(const TextLayout& layout, const float* pos, float scale, const float* colour,
                              float alpha) {
    const float glyphScale[2] = {scale, scale};
    for (const LayoutGlyph& glyph : layout) {
        // The layout was already given the scale, so its offsets are added as they are and only
        // the glyph image is scaled. With pos[0] = 100 and glyph.x = 12.5 the glyph lies at 112.5
        // whatever the scale.
        const float glyphPos[2] = {pos[0] + glyph.x, pos[1] + glyph.y};
        drawImage(glyph.imageName, glyphPos, glyphScale, colour, alpha);
    }
}

// Lines

const DrawerImage* GLDrawerBase::lineImage(const std::wstring& imageName) const {
    // A name that is unknown or has no texture yet falls back to the default line image. If that
    // is not loaded either, the result is null and the caller has nothing to draw with.
    auto found = images.find(imageName);
    if (found == images.end() || found->second.texture == 0) {
        found = images.find(kDefaultLineImageName);
    }
    return found == images.end() || found->second.texture == 0 ? nullptr : &found->second;
}

// Limits a line to the points that have values. valuesBeyondLast is how many points may follow the
// last value: with 1 allowed, 5 points need 4 values, and with only 3 values 4 points are drawn.
// The shortest of the three lists counts. The result can be 0 or 1, which is too few for a
// segment, so callers must check it.
std::size_t GLDrawerBase::usableLinePoints(const std::vector<Point2f>& points,
                                           const std::vector<float>& halfWidths,
                                           const std::vector<ColourRGB>& colours,
                                           const std::vector<float>& alphas,
                                           std::size_t valuesBeyondLast) const {
    const std::size_t pointCount = points.size();
    if (pointCount < 2) {
        LOG(rendererName << L": drawConnectedLine() needs at least two points; got " << pointCount << L".");
        return 0;
    }
    const std::size_t values = std::min({halfWidths.size(), colours.size(), alphas.size()});
    if (values + valuesBeyondLast >= pointCount) {
        return pointCount;
    }
    LOG(rendererName << L": drawConnectedLine() got " << pointCount << L" points but only " << values
                     << L" half-widths, colours and alphas; drawing " << values + valuesBeyondLast
                     << L" points.");
    return values + valuesBeyondLast;
}

// The direction from p to q turned by a right angle and scaled to length 1: from (0, 0) to (3, 4)
// the length is 5 and the normal (0.8, -0.6). Points that coincide give (0, 0) instead of a
// division by zero, and the negated comparison sends NaN the same way.
Point2f GLDrawerBase::segmentNormal(const Point2f& p, const Point2f& q) {
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) {
        return {0.0f, 0.0f};
    }
    return {dy / length, -dx / length};
}

// glTexParameteri changes the texture bound to GL_TEXTURE_2D, so `texture` must be bound before
// the call. The set only saves repeated calls; whoever restores clamping must erase the texture
// from it, as onMissingGlyph does.
void GLDrawerBase::setRepeatWrap(unsigned int texture) {
    // Repeat wrapping stays with the texture from its first tiled draw on, also when that draw
    // found it bound already.
    if (repeatWrapTextures.insert(texture).second) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

// Viewports, blend modes, pixels and sizes

bool GLDrawerBase::reportCapability(int capability, bool answer) const {
    // The capability is used as an index, so the names must stay in the order of the enumerators
    // and the value must be 0 to 2.
    const wchar_t* const names[] = {L"Shaders", L"FrameBuffer", L"VertexArrayObjects"};
    LOG(rendererName << L": canSupport(" << names[capability] << L"): " << static_cast<int>(answer));
    return answer;
}

void GLDrawerBase::logImplementation() const {
    LOG(rendererName << L": OpenGL implementation = " << glString(GL_VENDOR) << L" : "
                     << glString(GL_RENDERER) << L" : " << glString(GL_VERSION));
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    LOG(rendererName << L": GL_MAX_TEXTURE_SIZE = " << maxTextureSize);
}

// Clearing ignores the viewport, so the bars beside a fitted picture turn black too. If
// windowViewport returns false, the viewport over the whole window set here stays in force.
void GLDrawerBase::clearWindowAndFitViewport(int windowWidth, int windowHeight, int scalingMode) {
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (drawingarea::windowViewport(rendererName, scalingMode, windowSize, drawingArea, viewportRect)) {
        applyWindowViewport();
    }
}

void GLDrawerBase::resize(int windowWidth, int windowHeight, const GameSettings& settings) {
    // Taken before setSizes overwrites drawingArea. The comparison is in whole pixels because the
    // texture is allocated from the same truncated values: a change from 800.2 to 800.7 needs no
    // new storage.
    const int oldAreaWidth = truncated(drawingArea[0]);
    const int oldAreaHeight = truncated(drawingArea[1]);
    drawingarea::setSizes(rendererName, windowWidth, windowHeight, settings, windowSize, drawingArea);
    clearWindowAndFitViewport(windowWidth, windowHeight, settings.scalingMode);
    if (frameBuffer != 0 &&
        (truncated(drawingArea[0]) != oldAreaWidth || truncated(drawingArea[1]) != oldAreaHeight)) {
        resizeFrameBuffer();
    }
    resetViewport();
}

void GLDrawerBase::resizeFrameBuffer() {
    const int width = truncated(drawingArea[0]);
    const int height = truncated(drawingArea[1]);
    auto image = images.find(kFrameBufferImageName);
    if (image == images.end() || image->second.texture == 0) {
        // The program released the image: the frame buffer has no colour texture left to size.
        LOG(rendererName << L": The frame buffer image is gone; the frame buffer keeps its size.");
        return;
    }
    // Redefines the storage of the same texture, so its name, and with it the attachment to the
    // frame buffer, stays as it is. The old contents are lost.
    glBindTexture(GL_TEXTURE_2D, image->second.texture);
    allocateFrameBufferTexture();
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    image->second.width = drawingArea[0];
    image->second.height = drawingArea[1];
    // The depth part depends on the renderer. Its failure is only logged: the colour texture and
    // the image's size have already changed by then.
    if (resizeFrameBufferDepth(width, height)) {
        LOG(rendererName << L": Frame buffer resized to " << width << L"x" << height << L".");
    } else {
        LOG(rendererName << L": Could not resize frame buffer to " << width << L"x" << height << L".");
    }
}

void GLDrawerBase::applyWindowViewport() const {
    glViewport(truncated(viewportRect[0]), truncated(viewportRect[1]), truncated(viewportRect[2]),
               truncated(viewportRect[3]));
}

// Leaves viewportRect alone, so applyWindowViewport can bring the full viewport back afterwards.
void GLDrawerBase::applySubViewport(const float* pos, const float* size) const {
    const std::array<int, 4> rect = drawingarea::subViewport(pos, size, drawingArea, viewportRect);
    glViewport(rect[0], rect[1], rect[2], rect[3]);
}

// With source 200, alpha 0.25 and 100 on the target, AlphaBlend gives 50 + 75 = 125 and
// AdditiveBlend 50 + 100 = 150. Both set the equation as well, since a custom mode may have
// changed it. The built-in numbers are matched first, so a custom mode registered under one of
// them is not reached. An unknown number leaves blending as it was.
void GLDrawerBase::setBlendMode(int mode) {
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
    if (found == customBlendModes.end()) {
        LOG(rendererName << L": Could not find custom blend mode: " << mode);
        return;
    }
    found->second->apply();
}

// Only the pointer is stored. The owner must keep the object alive until it is replaced or removed
// by passing null, because setBlendMode calls it later.
void GLDrawerBase::addCustomBlendMode(int mode, CustomBlendMode* blend) {
    if (blend == nullptr) {
        // Nothing to apply: the number is free again.
        customBlendModes.erase(mode);
        return;
    }
    // A later registration replaces an earlier one, which its owner may have destroyed since.
    customBlendModes[mode] = blend;
}

void GLDrawerBase::readPixels(std::vector<unsigned char>& rgbOut) {
    // Negative sizes become 0 so that the conversion to size_t below cannot turn them into huge
    // ones. The output is then empty and nothing is read.
    const GLint width = std::max(truncated(windowSize[0]), 0);
    const GLint height = std::max(truncated(windowSize[1]), 0);
    rgbOut.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    glFinish();
    if (rgbOut.empty()) {
        return;
    }
    // Rows are packed without gaps. With OpenGL's default alignment of 4, a window 101 pixels wide
    // would take 304 bytes per row instead of 303 and the read would run past the end of the
    // buffer. Rows arrive bottom first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgbOut.data());
}

std::wstring GLDrawerBase::getFrameBufferImageName() {
    return kFrameBufferImageName;
}

// Points at the drawer's own values, width then height, not at a copy: after a resize the same
// pointer shows the new size.
const float* GLDrawerBase::getDrawingAreaSize() {
    return drawingArea;
}

const float* GLDrawerBase::getWindowSize() {
    return windowSize;
}
