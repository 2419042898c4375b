// kolibri-cd: the drive service that the programs start when none runs.
//   kolibri-cd --dir DIR --disc SOURCE
//   kolibri-cd --status [--dir DIR]     what the running service's drive holds and plays
// Settings from the environment: KOLIBRI_CD_IDLE (seconds without play or client before it
// ends, default 60), KOLIBRI_CD_CAPTURE (a WAV file that receives the audio instead).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cddrive/service.h"

namespace {

std::string Msf(uint32_t frames) {
  char s[16];
  std::snprintf(s, sizeof s, "%02u:%02u.%02u", frames / 4500 % 100, frames / 75 % 60, frames % 75);
  return s;
}

// Asks a running service, without starting one.
int Status(const std::string& dir) {
  cd::ClientOptions options;
  options.dir = dir;
  cd::DriveClient client(options);
  cd::Reply state;
  if (!client.State(&state)) {
    switch (client.LastReach()) {
      case cd::Reach::Busy:
        std::printf("the drive service is busy reading a disc\n");
        break;
      case cd::Reach::NoAnswer:
        std::printf("the drive service does not answer\n");
        break;
      default:
        std::printf("no drive service runs\n");
    }
    return 1;
  }
  std::printf("service: process %u\nholds: %s\n", state.pid, state.source.c_str());
  if (state.playing) {
    std::printf("playing at %s\n", Msf(state.position).c_str());
  } else {
    std::printf("not playing\n");
  }
  if (!state.message.empty()) std::printf("problem: %s\n", state.message.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cd::ServiceOptions options;
  options.source = "empty";
  bool status = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--status")) {
      status = true;
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (!std::strcmp(argv[i], "--disc") && i + 1 < argc) {
      options.source = argv[++i];
    } else {
      std::fprintf(stderr, "usage: kolibri-cd --dir DIR --disc SOURCE | --status [--dir DIR]\n");
      return 2;
    }
  }
  if (options.dir.empty()) {
    std::string error;
    options.dir = cd::ServiceDirectory(&error);
    if (options.dir.empty()) {
      std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
      return 1;
    }
  }
  if (status) return Status(options.dir);
  if (const char* v = std::getenv("KOLIBRI_CD_IDLE"); v && *v) {
    char* end;
    double s = std::strtod(v, &end);
    if (*end || !(s > 0) || !(s <= 1e9)) {
      std::fprintf(stderr, "kolibri-cd: KOLIBRI_CD_IDLE must be seconds, more than 0 (not '%s')\n",
                   v);
      return 125;
    }
    options.idleSeconds = s;
  }
  if (const char* v = std::getenv("KOLIBRI_CD_CAPTURE"); v && *v) options.capture = v;
  // Started by a program run without sound (kolibri --no-sound).
  if (const char* v = std::getenv("KOLIBRI_SOUND"); v && !std::strcmp(v, "0"))
    options.sound = false;
  options.signals = true;
  return cd::RunService(options);
}
