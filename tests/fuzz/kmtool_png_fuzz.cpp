// kmtool's PNG input (mek, sprites, pcx) on any bytes: a palette or true-colour picture, small
// ones also quantised as `kmtool pcx` does, or one line of why not; nothing leaks.
#include <cstdint>
#include <string>
#include <vector>

#include "pngio/pngio.h"
#include "tools/kmtool/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  pngio::Image image;
  pngio::RgbImage rgb;
  bool truecolour = false;
  std::string error = pngio::ReadPngBytes(bytes, "f.png", &image, &rgb, &truecolour);
  if (!error.empty()) return 0;
  if (!truecolour) {
    if (image.pixels.size() != size_t{image.width} * image.height) __builtin_trap();
    return 0;
  }
  if (rgb.rgb.size() != size_t{rgb.width} * rgb.height * 3) __builtin_trap();
  if (size_t{rgb.width} * rgb.height <= 4096 && !Quantise(rgb, &image, &error) && error.empty()) {
    __builtin_trap();
  }
  return 0;
}
