// kmtool's PCX reader (pcx-png) on any bytes: a picture or one line of why not, never a crash,
// an overread or more room than the file can fill.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kmtool/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  pngio::Image image;
  std::string error;
  if (DecodePcx(bytes, "f.pcx", &image, &error)) {
    if (image.pixels.size() != size_t{image.width} * image.height) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
