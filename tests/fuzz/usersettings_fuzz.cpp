// The window's settings file on any bytes: read into settings with at most one warning, and the
// settings written back read as the same settings without one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/usersettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string warning;
  UserSettings s =
      ParseUserSettings(std::string(reinterpret_cast<const char*>(data), size), &warning);
  if (warning.find('\n') != std::string::npos) std::abort();
  if (s.volume < 0 || s.volume > 100) std::abort();
  std::string again;
  UserSettings back = ParseUserSettings(FormatUserSettings(s), &again);
  if (!again.empty() || back.scale != s.scale || back.fullscreen != s.fullscreen ||
      back.volume != s.volume || back.mute != s.mute) {
    std::abort();
  }
  return 0;
}
