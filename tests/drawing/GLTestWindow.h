#pragma once

// A real window with an OpenGL 2.1 context for the renderer tests, and fixtures around it.
// Run under Xvfb (scripts/test.sh does): xvfb-run -a -s "-screen 0 1280x720x24".
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "StandInGame.h"
#include "engine/drawing/GLESDrawer.h"

// An SDL window with a current OpenGL 2.1 (compatibility) context. It is shown, because a
// hidden window has no drawable on some X servers; under Xvfb nobody sees it.
class GLTestWindow {
public:
    GLTestWindow(int width, int height) {
        if (!startVideo()) {
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow("lunnet-test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                  height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (window == nullptr) {
            error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
            return;
        }
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(window, context);
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    }

    ~GLTestWindow() {
        if (context != nullptr) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    [[nodiscard]] bool isOpen() const { return context != nullptr; }
    [[nodiscard]] const std::string& getError() const { return error; }
    [[nodiscard]] int getDrawableWidth() const { return drawableWidth; }
    [[nodiscard]] int getDrawableHeight() const { return drawableHeight; }

private:
    // SDL's video stays up for the rest of the process: closing the last connection to the X
    // server makes Xvfb reset, and a connection attempted during the reset is refused (SDL
    // then falls back to its offscreen driver). For the same reason a failed start is retried
    // for a while.
    bool startVideo() {
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                error = std::string("SDL_InitSubSystem(SDL_INIT_VIDEO) failed: ") + SDL_GetError();
            } else {
                const char* driver = SDL_GetCurrentVideoDriver();
                const std::string name = driver != nullptr ? driver : "none";
                if ((name != "offscreen" && name != "dummy") || requested != nullptr) {
                    return true;
                }
                error = "no display (SDL video driver '" + name + "'); run under xvfb-run";
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            }
            SDL_Delay(100);
        }
        return false;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int drawableWidth = 0;
    int drawableHeight = 0;
    std::string error;
};

// A window, its context, settings and a renderer of type DrawerType that initialiseDrawer sets
// up. The window opens on first need (openWindow, or the first initialise), so a test of this
// fixture may also run without any OpenGL context. The drawer goes before the window, as in the
// application.
template <typename DrawerType>
class GLWindowFixture : public ::testing::Test {
protected:
    static constexpr int kWindowWidth = 320;
    static constexpr int kWindowHeight = 240;

    void TearDown() override {
        drawer.reset();
        window.reset();
    }

    void openWindow(int width, int height) {
        drawer.reset();
        window.reset();
        window = std::make_unique<GLTestWindow>(width, height);
        drawer = std::make_unique<DrawerType>();
        ASSERT_TRUE(window->isOpen()) << window->getError();
    }

    // Initialises a fresh drawer for the given window size (which need not be the real one when
    // no pixels are read) and drawing area.
    void initialiseDrawer(int windowWidth, int windowHeight, int areaWidth = 1280, int areaHeight = 720,
                          int scalingMode = 0) {
        if (!window) {
            openWindow(kWindowWidth, kWindowHeight);
        }
        ASSERT_TRUE(window->isOpen());
        settings.drawingAreaWidth = areaWidth;
        settings.drawingAreaHeight = areaHeight;
        settings.scalingMode = scalingMode;
        drawer = std::make_unique<DrawerType>();
        drawer->initialise(windowWidth, windowHeight, settings);
    }

    // Initialises the drawer for the real window's drawable size.
    void initialiseForWindow(int areaWidth, int areaHeight, int scalingMode = 0) {
        if (!window) {
            openWindow(kWindowWidth, kWindowHeight);
        }
        ASSERT_TRUE(window->isOpen());
        initialiseDrawer(window->getDrawableWidth(), window->getDrawableHeight(), areaWidth, areaHeight,
                         scalingMode);
    }

    static std::array<GLint, 4> glViewportNow() {
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        return viewport;
    }

    // The pixel at (x, y) counted from the window's top-left corner, in an image that
    // readPixels filled (bottom row first).
    [[nodiscard]] static std::array<int, 3> pixelAt(const std::vector<unsigned char>& rgb, int width,
                                                    int height, int x, int y) {
        const size_t index = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 3;
        return {rgb[index], rgb[index + 1], rgb[index + 2]};
    }

    std::unique_ptr<GLTestWindow> window;
    testsupport::StandInSettings settings;
    // Always there, so that a test whose window failed ends in failed checks, not a crash.
    std::unique_ptr<DrawerType> drawer = std::make_unique<DrawerType>();
};

// The fixture with the shader renderer, and what its tests read of the shader in use.
class GLDrawerFixture : public GLWindowFixture<GLESDrawer> {
protected:
    static GLuint currentProgram() {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return static_cast<GLuint>(program);
    }

    // The value of a mat4 uniform of the program in use.
    static std::array<float, 16> uniformMatrix(const char* name) {
        std::array<float, 16> values{};
        const GLuint program = currentProgram();
        const GLint location = glGetUniformLocation(program, name);
        if (location != -1) {
            glGetUniformfv(program, location, values.data());
        }
        return values;
    }

    static float uniformFloat(const char* name) {
        float value = -12345.0f;
        const GLuint program = currentProgram();
        const GLint location = glGetUniformLocation(program, name);
        if (location != -1) {
            glGetUniformfv(program, location, &value);
        }
        return value;
    }

    // Fills the rectangle (drawing-area units of the current projection) with a flat colour
    // through the shader in use, independent of the renderer's own primitives.
    static void drawFlatQuad(float x, float y, float width, float height, float red, float green,
                             float blue) {
        const float corners[8] = {x, y, x, y + height, x + width, y, x + width, y + height};
        const GLuint program = currentProgram();
        glUniform4f(glGetUniformLocation(program, "avlColour"), red, green, blue, 1.0f);
        glUniform1f(glGetUniformLocation(program, "avlTextureExists"), 0.0f);
        glUniform1f(glGetUniformLocation(program, "avlUseVertexColour"), 0.0f);
        GLuint array = 0;
        GLuint buffer = 0;
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &array);
    }
};
