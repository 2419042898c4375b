// Full screen on X without a window manager, where SDL covers the screen with a window of its
// own but leaves the program's window at its size, while it draws for the screen. Apart from
// the other parts of the window host, since Xlib's names (Display, None, Status) would clash
// with theirs.
#pragma once

#include "host/sdl/sdl_api.h"

// Whether the window is on an X display that no window manager manages.
bool WithoutWindowManager(SDL_Window* window);
// The X window at the size SDL gives the full-screen window, at the corner of SDL's cover.
void FillScreenWithWindow(SDL_Window* window);
