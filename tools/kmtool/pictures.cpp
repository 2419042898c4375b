// .mek pictures and the sprite file.
#include <array>
#include <cstdint>
#include <filesystem>

#include "base/dac.h"
#include "pngio/pngio.h"
#include "tools/kmtool/commands.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr size_t kMekSize = kWidth * kHeight + 768;

struct Sprite {
  const char* role;
  uint32_t offset, width, height;
};
constexpr Sprite kSprites[6] = {
    {"previous-page arrow", 0, 123, 81}, {"next-page arrow", 9963, 123, 81},
    {"intro piece 1", 19926, 184, 163},  {"intro piece 2", 49918, 252, 235},
    {"intro piece 3", 109138, 235, 235}, {"intro piece 4", 164363, 438, 59}};
constexpr uint32_t kSpriteFileSize = 190205;

bool LoadIndexed(const std::string& path, pngio::Image* image, std::string* error) {
  pngio::RgbImage rgb;
  bool truecolour = false;
  *error = pngio::ReadPng(path, image, &rgb, &truecolour);
  if (!error->empty()) return false;
  if (truecolour) {
    *error = path + ": not a palette PNG (convert it to 256 colours first)";
    return false;
  }
  return true;
}

}  // namespace

int RunMek(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool mek PICTURE.png OUT.mek");
  pngio::Image image;
  std::string error;
  if (!LoadIndexed(args[0], &image, &error)) return Fail(error);
  if (image.width != kWidth || image.height != kHeight) {
    return Fail(args[0] + ": a .mek picture is 640x480, this is " + std::to_string(image.width) +
                "x" + std::to_string(image.height));
  }
  std::vector<uint8_t> mek(image.pixels);
  for (int i = 0; i < 256; ++i) {
    std::array<uint8_t, 3> c{0, 0, 0};
    if (i < static_cast<int>(image.palette.size())) c = image.palette[i];
    for (uint8_t v : c) mek.push_back(SixBitLevel(v));
  }
  if (!WriteFile(args[1], mek, &error)) return Fail(error);
  return 0;
}

bool DecodeMek(const std::vector<uint8_t>& mek, const std::string& name, pngio::Image* image,
               std::string* error) {
  if (mek.size() != kMekSize) {
    *error = name + ": a .mek picture is 307968 bytes, this is " + std::to_string(mek.size());
    return false;
  }
  image->width = kWidth;
  image->height = kHeight;
  image->pixels.assign(mek.begin(), mek.begin() + kWidth * kHeight);
  image->palette.clear();
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = &mek[kWidth * kHeight + 3 * i];
    if (p[0] > 63 || p[1] > 63 || p[2] > 63) {
      *error = name + ": palette entry " + std::to_string(i) + " is above 63";
      return false;
    }
    image->palette.push_back({DacLevel(p[0]), DacLevel(p[1]), DacLevel(p[2])});
  }
  return true;
}

int RunMekToPng(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool mek-png PICTURE.mek OUT.png");
  std::vector<uint8_t> mek;
  std::string error;
  pngio::Image image;
  if (!ReadFile(args[0], &mek, &error) || !DecodeMek(mek, args[0], &image, &error)) {
    return Fail(error);
  }
  error = pngio::WriteIndexedPng(args[1], image);
  return error.empty() ? 0 : Fail(error);
}

int RunSprites(const std::vector<std::string>& args) {
  if (args.size() != 7) {
    return UsageError("kmtool sprites OUT.tad PREV.png NEXT.png INTRO1.png ... INTRO4.png");
  }
  std::vector<uint8_t> file;
  std::string error;
  for (int i = 0; i < 6; ++i) {
    const Sprite& s = kSprites[i];
    pngio::Image image;
    if (!LoadIndexed(args[1 + i], &image, &error)) return Fail(error);
    if (image.width != s.width || image.height != s.height) {
      return Fail(args[1 + i] + ": the " + s.role + " is " + std::to_string(s.width) + "x" +
                  std::to_string(s.height) + ", this is " + std::to_string(image.width) + "x" +
                  std::to_string(image.height));
    }
    file.insert(file.end(), image.pixels.begin(), image.pixels.end());
  }
  if (!WriteFile(args[0], file, &error)) return Fail(error);
  return 0;
}

bool DecodeSprites(const std::vector<uint8_t>& sprites, const std::string& spritesName,
                   const std::vector<uint8_t>& mek, const std::string& mekName,
                   std::vector<pngio::Image>* images, std::string* error) {
  if (sprites.size() < kSpriteFileSize) {
    *error = spritesName + ": the sprite file needs 190205 bytes, this has " +
             std::to_string(sprites.size());
    return false;
  }
  if (mek.size() != kMekSize) {
    *error = mekName + ": not a .mek picture (307968 bytes)";
    return false;
  }
  std::vector<std::array<uint8_t, 3>> palette;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = &mek[kWidth * kHeight + 3 * i];
    palette.push_back({DacLevel(p[0] & 63), DacLevel(p[1] & 63), DacLevel(p[2] & 63)});
  }
  images->assign(6, pngio::Image{});
  for (int i = 0; i < 6; ++i) {
    const Sprite& s = kSprites[i];
    pngio::Image& image = (*images)[i];
    image.width = s.width;
    image.height = s.height;
    image.palette = palette;
    image.pixels.assign(sprites.begin() + s.offset,
                        sprites.begin() + s.offset + s.width * s.height);
  }
  return true;
}

int RunSpritesToPng(const std::vector<std::string>& args) {
  if (args.size() != 3) return UsageError("kmtool sprites-png SPRITES.tad PALETTE.mek OUTDIR");
  std::vector<uint8_t> sprites, mek;
  std::vector<pngio::Image> images;
  std::string error;
  if (!ReadFile(args[0], &sprites, &error) || !ReadFile(args[1], &mek, &error) ||
      !DecodeSprites(sprites, args[0], mek, args[1], &images, &error)) {
    return Fail(error);
  }
  std::error_code ec;
  std::filesystem::create_directories(args[2], ec);
  for (int i = 0; i < 6; ++i) {
    std::string path = args[2] + "/sprite" + std::to_string(i + 1) + ".png";
    error = pngio::WriteIndexedPng(path, images[i]);
    if (!error.empty()) return Fail(error);
  }
  return 0;
}
