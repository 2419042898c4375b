#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include "host/sdl/sdl_x11.h"

#include "base/dynlib.h"

namespace {

// The few Xlib calls that full screen without a window manager takes, from the library that
// SDL's X11 driver has loaded.
struct Xlib {
  decltype(&::XInternAtom) internAtom;
  decltype(&::XGetWindowProperty) getWindowProperty;
  decltype(&::XFree) free;
  decltype(&::XDefaultRootWindow) defaultRootWindow;
  decltype(&::XMoveResizeWindow) moveResizeWindow;
  decltype(&::XFlush) flush;
};

const Xlib* LoadXlib() {
  std::string error;
  return dynlib::Once<Xlib>(
      [](Xlib* x, std::string* failure) {
        dynlib::Library lib("libX11.so.6", "libX11");
        lib.Find("XInternAtom", &x->internAtom);
        lib.Find("XGetWindowProperty", &x->getWindowProperty);
        lib.Find("XFree", &x->free);
        lib.Find("XDefaultRootWindow", &x->defaultRootWindow);
        lib.Find("XMoveResizeWindow", &x->moveResizeWindow);
        lib.Find("XFlush", &x->flush);
        *failure = lib.error();
        return lib.ok();
      },
      &error);
}

// The window that `property` of `window` names, or 0.
Window NamedWindow(const Xlib& x, Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (x.getWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &items,
                          &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && items == 1) {
    named = *reinterpret_cast<Window*>(data);
  }
  if (data) x.free(data);
  return named;
}

// A window manager of today names its check window on the root window, and the check window
// names itself.
bool HasWindowManager(const Xlib& x, Display* display) {
  Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Window named = NamedWindow(x, display, x.defaultRootWindow(display), check);
  return named && NamedWindow(x, display, named, check) == named;
}

}  // namespace

bool WithoutWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Sdl.SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const Xlib* x = LoadXlib();
  return x && !HasWindowManager(*x, info.info.x11.display);
}

void FillScreenWithWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const Xlib* x = LoadXlib();
  int w = 0, h = 0;
  Sdl.SDL_GetWindowSize(window, &w, &h);
  if (!x || !Sdl.SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || w <= 0 ||
      h <= 0) {
    return;
  }
  x->moveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
  x->flush(info.info.x11.display);
}
