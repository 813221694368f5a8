#include "engine/SDL2.0Backend/SDL2_0WindowSize.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

// The client area of the window as Windows has it, in pixels (the program declares itself aware
// of each monitor's DPI, so no scaling stands between). A minimised window has an empty client
// area, which is no size to draw for.
bool getSystemWindowSize(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WINDOWS || IsIconic(info.info.win.window) != 0) {
        return false;
    }
    RECT client{};
    if (GetClientRect(info.info.win.window, &client) == 0 || client.right <= client.left ||
        client.bottom <= client.top) {
        return false;
    }
    width = static_cast<int>(client.right - client.left);
    height = static_cast<int>(client.bottom - client.top);
    return true;
}

// Windows itself gives a fullscreen-desktop window the whole monitor.
bool coverDisplayUnmanaged(SDL_Window* /*window*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {
    return false;
}
