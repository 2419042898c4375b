// kmtool's texture and sprite readers (pic-png, sprites-png) on any bytes: pictures of the right
// sizes or one line of why not, never an overread. The first byte picks the reader; the sprite
// cases take the rest as the sprite file and a .mek picture, split by the next two bytes, or
// spread over files of about the sizes the reader checks, to reach past its size checks.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kmtool/commands.h"

namespace {

// `n` bytes made by repeating `data` (zeros when there is none).
std::vector<uint8_t> Spread(const uint8_t* data, size_t size, size_t n) {
  std::vector<uint8_t> out(n, 0);
  if (size > 0) {
    for (size_t i = 0; i < n; ++i) out[i] = data[i % size];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::string error;
  switch (data[0] % 3) {
    case 0: {
      std::vector<uint8_t> pic(data + 1, data + size);
      pngio::Image image;
      if (DecodePic(pic, "f.pic", &image, &error)) {
        if (image.width != 256 || image.height != 256 || image.pixels.size() != 65536 ||
            image.palette.size() != 256) {
          __builtin_trap();
        }
      } else if (error.empty()) {
        __builtin_trap();
      }
      return 0;
    }
    case 1: {
      size_t split = data[1] | data[2] << 8;
      const uint8_t* rest = data + 3;
      size_t n = size - 3;
      if (split > n) split = n;
      std::vector<uint8_t> sprites(rest, rest + split), mek(rest + split, rest + n);
      std::vector<pngio::Image> images;
      if (!DecodeSprites(sprites, "f.tad", mek, "f.mek", &images, &error) && error.empty()) {
        __builtin_trap();
      }
      return 0;
    }
    default: {
      // Files a few bytes either side of the sizes the reader wants.
      size_t spritesSize = 190205 - 8 + data[1] % 16, mekSize = 307968 - 8 + data[2] % 16;
      std::vector<uint8_t> sprites = Spread(data + 3, size - 3, spritesSize);
      std::vector<uint8_t> mek = Spread(data + 3, size - 3, mekSize);
      std::vector<pngio::Image> images;
      if (DecodeSprites(sprites, "f.tad", mek, "f.mek", &images, &error)) {
        if (images.size() != 6) __builtin_trap();
        for (const pngio::Image& image : images) {
          if (image.pixels.size() != size_t{image.width} * image.height) __builtin_trap();
          if (image.palette.size() != 256) __builtin_trap();
        }
      } else if (error.empty()) {
        __builtin_trap();
      }
      return 0;
    }
  }
}
