#include "engine/SDL2.0Backend/SDL2_0WindowSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool badWindow = false;

int noteBadWindow(Display* /*display*/, XErrorEvent* /*error*/) {
    badWindow = true;
    return 0;
}

// The window the manager names in _NET_SUPPORTING_WM_CHECK on `owner`, or None.
Window supportingWindow(Display* display, Window owner, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, owner, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
        named = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

// An EWMH window manager runs: the root names a window of the manager's in
// _NET_SUPPORTING_WM_CHECK, and that window names itself (a manager that died leaves the root's
// property behind, naming a window that is gone).
bool hasWindowManager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    const Window named = supportingWindow(display, DefaultRootWindow(display), check);
    if (named == None) {
        return false;
    }
    XSync(display, False);
    badWindow = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteBadWindow);
    const Window confirmed = supportingWindow(display, named, check);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !badWindow && confirmed == named;
}

}  // namespace
#endif

bool getSystemWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

bool coverDisplayUnmanaged(SDL_Window* window, int x, int y, int width, int height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || hasWindowManager(info.info.x11.display)) {
        return false;
    }
    Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        return false;
    }
    // Without a manager the window is a child of the root: its place is in screen pixels.
    if (attributes.x == x && attributes.y == y && attributes.width == width && attributes.height == height) {
        return false;
    }
    XMoveResizeWindow(display, info.info.x11.window, x, y, static_cast<unsigned int>(width),
                      static_cast<unsigned int>(height));
    XRaiseWindow(display, info.info.x11.window);
    XSync(display, False);
    return true;
#else
    (void)window;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    return false;
#endif
}
