// The KOLIBRI_* settings on any values: the bytes, split at each 0, are the values of the
// variables below in turn, and the program entry checks them as it does at every start. It
// must either refuse with exit code 125 or run the program (an empty one here) to its end, on
// the headless host with no CD-ROM drive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "host/launch.h"
#include "tests/fuzz/harness.h"

namespace {

const char* const kSettings[] = {
    "KOLIBRI_VESA",       "KOLIBRI_MOUSE",   "KOLIBRI_FULLSCREEN", "KOLIBRI_SOUND",
    "KOLIBRI_CD_LOCAL",   "KOLIBRI_CD_IDLE", "KOLIBRI_RENDERER",   "KOLIBRI_SCALE",
    "KOLIBRI_TIME_LIMIT", "KOLIBRI_SVGA",    "KOLIBRI_SPEED",      "KOLIBRI_MSCDEX",
    "KOLIBRI_CLOCK",      "KOLIBRI_HOST",
};

void Nothing() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* quiet = nullptr;
  if (!quiet) {
    EnterScratchDirectory();
    // Nothing is read or written but what the settings say: no script, dump, trace or data.
    for (const char* other : {"KOLIBRI_SCRIPT", "KOLIBRI_DUMP", "KOLIBRI_TRACE", "KOLIBRI_DATA"}) {
      unsetenv(other);
    }
    setenv("KOLIBRI_CD", "none", 1);
    quiet = std::fopen("/dev/null", "w");
    if (!quiet) std::abort();
  }
  // Each variable is a buffer of its own, put into the environment once and rewritten in
  // place: setenv would keep every value it was ever given.
  static char entries[std::size(kSettings)][640];
  static const bool put = [] {
    for (size_t i = 0; i < std::size(kSettings); ++i) {
      std::snprintf(entries[i], sizeof entries[i], "%s=", kSettings[i]);
      putenv(entries[i]);
    }
    return true;
  }();
  (void)put;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (size_t i = 0; i < std::size(kSettings); ++i) {
    size_t end = bytes.find('\0', at);
    std::string value = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? bytes.size() : end + 1;
    // Never the window: a host of "sdl" (or none, which is the same) runs headless here.
    if (std::string(kSettings[i]) == "KOLIBRI_HOST" && (value.empty() || value == "sdl")) {
      value = "headless";
    }
    std::snprintf(entries[i], sizeof entries[i], "%s=%s", kSettings[i], value.c_str());
  }
  // The entry's one-line refusals go nowhere; a sanitizer's report still reaches the terminal.
  std::FILE* terminal = stderr;
  stderr = quiet;
  char name[] = "settings";
  char* argv[] = {name, nullptr};
  int code = RunOnHost(1, argv, "settings", Nothing);
  stderr = terminal;
  if (code != 0 && code != 125) std::abort();
  return 0;
}
