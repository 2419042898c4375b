#define KOLIBRI_SDL_LOADER
#include "platform/host/sdl_api.h"

#include <dlfcn.h>

SdlApi Sdl;

bool LoadSdl(std::string* error) {
  static void* library = nullptr;
  if (library) return true;
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = dlerror();
    return false;
  }
#define KOLIBRI_SDL_FIND(name)                                           \
  Sdl.name = reinterpret_cast<decltype(Sdl.name)>(dlsym(handle, #name)); \
  if (!Sdl.name) {                                                       \
    *error = "SDL has no " #name;                                        \
    dlclose(handle);                                                     \
    return false;                                                        \
  }
  KOLIBRI_SDL_FUNCTIONS(KOLIBRI_SDL_FIND)
#undef KOLIBRI_SDL_FIND
  library = handle;
  return true;
}
