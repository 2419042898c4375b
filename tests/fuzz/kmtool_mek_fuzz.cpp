// kmtool's .mek reader (mek-png) on any bytes: a picture or one line of why not.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kmtool/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  pngio::Image image;
  std::string error;
  if (!DecodeMek(bytes, "f.mek", &image, &error) && error.empty()) __builtin_trap();
  return 0;
}
