// libsndfile and libsamplerate, opened when a disc first has a sound file to read: a program
// that never reads one (the headless host, most tests) never loads them, nor the codecs they
// bring with them.
#pragma once

#include <samplerate.h>
#include <sndfile.h>

#include <string>

struct SoundLibs {
  decltype(&::sf_open_fd) sf_open_fd;
  decltype(&::sf_close) sf_close;
  decltype(&::sf_readf_float) sf_readf_float;
  decltype(&::sf_readf_short) sf_readf_short;
  decltype(&::sf_seek) sf_seek;
  decltype(&::sf_strerror) sf_strerror;
  decltype(&::sf_error) sf_error;
  decltype(&::src_new) src_new;
  decltype(&::src_delete) src_delete;
  decltype(&::src_reset) src_reset;
  decltype(&::src_process) src_process;
};

// The libraries' functions, or null with `error` saying what is missing.
const SoundLibs* OpenSoundLibs(std::string* error);
