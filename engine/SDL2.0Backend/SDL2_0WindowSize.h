#pragma once

struct SDL_Window;

// The size in pixels of the window the windowing system really made, asked of the system
// itself. SDL reports the size it asked for: without a window manager, a fullscreen window at
// a size other than the screen's keeps the size it was made with while SDL reports the
// screen's. False (sizes untouched) where the system cannot be asked. SDL2_0WindowSizeX11.cpp
// asks X11 (other SDL video drivers there cannot be asked), SDL2_0WindowSizeWindows.cpp asks
// Windows for the client area; the build picks one.
bool getSystemWindowSize(SDL_Window* window, int& width, int& height);

// Makes the window cover the rectangle x, y, width x height of the screen (a display's bounds)
// where SDL's switch to fullscreen-desktop left it as it was: SDL asks the window manager for
// that, and a screen without one keeps the window where and as large as it was, while SDL
// reports the display's size. True when it moved the window; false where the system (or its
// window manager) does the work, or cannot be asked.
bool coverDisplayUnmanaged(SDL_Window* window, int x, int y, int width, int height);
