#pragma once

struct SDL_Window;

// The size in pixels of the window the windowing system really made, asked of the system
// itself. SDL reports the size it asked for: without a window manager, a fullscreen window at
// a size other than the screen's keeps the size it was made with while SDL reports the
// screen's. False (sizes untouched) where the system cannot be asked. SDL2_0WindowSizeX11.cpp
// asks X11 (other SDL video drivers there cannot be asked), SDL2_0WindowSizeWindows.cpp asks
// Windows for the client area; the build picks one.
bool getSystemWindowSize(SDL_Window* window, int& width, int& height);
