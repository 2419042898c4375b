#include "host/sdl/sdl_api.h"

#include <dlfcn.h>

#include "base/dlopen_note.h"
#include "base/dynlib.h"

KOLIBRI_DLOPEN_NOTE(kSdlNote, "window", "the window, its input and the speaker", "required",
                    "libSDL2-2.0.so.0");

SdlApi Sdl;

bool LoadSdl(std::string* error) {
  static bool loaded = false;
  if (loaded) return true;
  dynlib::Library sdl("libSDL2-2.0.so.0", "SDL");
#define KOLIBRI_SDL_FIND(name) sdl.Find(#name, &Sdl.name);
  KOLIBRI_SDL_FUNCTIONS(KOLIBRI_SDL_FIND)
#undef KOLIBRI_SDL_FIND
  sdl.Find("SDL_GetWindowWMInfo", &Sdl.SDL_GetWindowWMInfo);
  if (!sdl.ok()) {
    *error = sdl.error();
    if (sdl.handle()) dlclose(sdl.handle());
    return false;
  }
  loaded = true;
  return true;
}
