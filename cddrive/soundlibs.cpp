#include "cddrive/soundlibs.h"

#include "base/dlopen_note.h"
#include "base/dynlib.h"

KOLIBRI_DLOPEN_NOTE(kSndfileNote, "sound-files", "the CD's tracks in sound files", "required",
                    "libsndfile.so.1");
KOLIBRI_DLOPEN_NOTE(kSamplerateNote, "sound-files", "tracks of another rate than the CD's",
                    "required", "libsamplerate.so.0");

const SoundLibs* OpenSoundLibs(std::string* error) {
  return dynlib::Once<SoundLibs>(
      [](SoundLibs* t, std::string* failure) {
        dynlib::Library snd("libsndfile.so.1", "the sound library");
        dynlib::Library src("libsamplerate.so.0", "the sound library");
        snd.Find("sf_open_fd", &t->sf_open_fd);
        snd.Find("sf_close", &t->sf_close);
        snd.Find("sf_readf_float", &t->sf_readf_float);
        snd.Find("sf_readf_short", &t->sf_readf_short);
        snd.Find("sf_seek", &t->sf_seek);
        snd.Find("sf_strerror", &t->sf_strerror);
        snd.Find("sf_error", &t->sf_error);
        src.Find("src_new", &t->src_new);
        src.Find("src_delete", &t->src_delete);
        src.Find("src_reset", &t->src_reset);
        src.Find("src_process", &t->src_process);
        *failure = !snd.ok() ? snd.error() : src.error();
        return snd.ok() && src.ok();
      },
      error);
}
