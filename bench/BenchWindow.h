#pragma once

// A shown SDL window with a current OpenGL 2.1 context for the renderer benchmarks, or the
// reason there is none (no DISPLAY, or SDL fell back to a video driver without a display).
#include <SDL.h>

#include <cstdlib>
#include <string>

class BenchWindow {
public:
    BenchWindow(int width, int height) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            error = "no DISPLAY: run under xvfb-run";
            return;
        }
        // SDL's video stays up for the rest of the process: closing the last connection to the
        // X server makes a resetting Xvfb refuse the next benchmark's window.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") {
            error = "no display (SDL video driver " + driver + ")";
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("lunnet-bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                  height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (window == nullptr) {
            error = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return;
        }
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
            return;
        }
        makeCurrent();
        // Swaps wait for no display refresh: the figure is the drawing's, not the monitor's.
        SDL_GL_SetSwapInterval(0);
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    }

    ~BenchWindow() {
        if (context != nullptr) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    [[nodiscard]] bool isOpen() const { return context != nullptr; }
    [[nodiscard]] const std::string& getError() const { return error; }
    void makeCurrent() { SDL_GL_MakeCurrent(window, context); }
    void swap() { SDL_GL_SwapWindow(window); }

    int drawableWidth = 0;
    int drawableHeight = 0;

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
};
