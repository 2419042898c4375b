#include "cddrive/soundlibs.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename F>
bool Find(void* library, const char* name, F* out, std::string* error) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  if (!*out) *error = std::string("the sound library has no ") + name;
  return *out != nullptr;
}

}  // namespace

const SoundLibs* OpenSoundLibs(std::string* error) {
  static SoundLibs libs;
  static std::string failure;
  static bool opened = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* snd = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    void* src = dlopen("libsamplerate.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!snd || !src) {
      failure = dlerror();
      return;
    }
    opened = Find(snd, "sf_open_fd", &libs.sf_open_fd, &failure) &&
             Find(snd, "sf_close", &libs.sf_close, &failure) &&
             Find(snd, "sf_readf_float", &libs.sf_readf_float, &failure) &&
             Find(snd, "sf_seek", &libs.sf_seek, &failure) &&
             Find(snd, "sf_strerror", &libs.sf_strerror, &failure) &&
             Find(src, "src_new", &libs.src_new, &failure) &&
             Find(src, "src_delete", &libs.src_delete, &failure) &&
             Find(src, "src_reset", &libs.src_reset, &failure) &&
             Find(src, "src_process", &libs.src_process, &failure);
  });
  if (!opened) *error = failure;
  return opened ? &libs : nullptr;
}
