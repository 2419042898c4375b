// Rotozoom textures (.pic): 768 bytes of 6-bit palette, then 256 x 256 palette indices.
#include <array>
#include <cstdint>
#include <cstdio>

#include "base/dac.h"
#include "pngio/pngio.h"
#include "tools/kmtool/commands.h"

namespace {

constexpr uint32_t kSide = 256;
constexpr size_t kPaletteBytes = 768;
constexpr size_t kPicBytes = kPaletteBytes + kSide * kSide;

}  // namespace

int RunPic(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool pic PICTURE.png OUT.pic");
  pngio::Image image;
  pngio::RgbImage rgb;
  bool truecolour = false;
  std::string error = pngio::ReadPng(args[0], &image, &rgb, &truecolour);
  if (!error.empty()) return Fail(error);
  uint32_t width = truecolour ? rgb.width : image.width;
  uint32_t height = truecolour ? rgb.height : image.height;
  if (width != kSide || height != kSide) {
    return Fail(args[0] + ": a texture is 256x256, this is " + std::to_string(width) + "x" +
                std::to_string(height));
  }
  if (truecolour && !Quantise(rgb, &image, &error)) return Fail(args[0] + ": " + error);
  std::vector<uint8_t> pic;
  pic.reserve(kPicBytes);
  for (int i = 0; i < 256; ++i) {
    std::array<uint8_t, 3> c{0, 0, 0};
    if (i < static_cast<int>(image.palette.size())) c = image.palette[i];
    for (uint8_t v : c) pic.push_back(SixBitLevel(v));
  }
  pic.insert(pic.end(), image.pixels.begin(), image.pixels.end());
  if (!WriteFile(args[1], pic, &error)) return Fail(error);
  return 0;
}

bool DecodePic(const std::vector<uint8_t>& pic, const std::string& name, pngio::Image* image,
               std::string* error) {
  if (pic.size() < kPicBytes) {
    *error = name + ": " + std::to_string(pic.size()) + " bytes; a texture file holds " +
             std::to_string(kPicBytes) + " (palette and 256x256 texels)";
    return false;
  }
  image->width = image->height = kSide;
  image->palette.clear();
  for (int i = 0; i < 256; ++i) {
    // The DAC keeps the low 6 bits of each level.
    image->palette.push_back(
        {DacLevel(pic[i * 3] & 63), DacLevel(pic[i * 3 + 1] & 63), DacLevel(pic[i * 3 + 2] & 63)});
  }
  image->pixels.assign(pic.begin() + kPaletteBytes, pic.begin() + kPicBytes);
  return true;
}

int RunPicToPng(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool pic-png TEXTURE.pic OUT.png");
  std::vector<uint8_t> pic;
  std::string error;
  pngio::Image image;
  if (!ReadFile(args[0], &pic, &error) || !DecodePic(pic, args[0], &image, &error)) {
    return Fail(error);
  }
  if (pic.size() > kPicBytes) {
    std::fprintf(stderr, "kmtool: note: %s: the %zu bytes after the texture are not read\n",
                 args[0].c_str(), pic.size() - kPicBytes);
  }
  error = pngio::WriteIndexedPng(args[1], image);
  return error.empty() ? 0 : Fail(error);
}
