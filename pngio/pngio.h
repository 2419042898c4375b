// Reading and writing PNG files for the hosts' screenshots and the tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pngio {

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;                  // width * height palette indices, row by row
  std::vector<std::array<uint8_t, 3>> palette;  // up to 256 entries, 8-bit RGB
};

struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// How hard a palette PNG is compressed: zlib's level (0-9) and strategy.
enum class Strategy { Default, Filtered, Rle };
struct Compression {
  int level = 6;
  Strategy strategy = Strategy::Default;
};

using Palette = std::vector<std::array<uint8_t, 3>>;
// Gives row `y` of a picture: its width in palette indices.
using RowSource = std::function<void(uint32_t y, uint8_t* row)>;
// Takes the bytes of a file as they are made; false when they cannot be kept.
using Sink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Every picture written here is written beside its target and renamed over it; a target that is
// not a regular file (or a link to one), such as a device or a FIFO, is refused.

// Writes an 8-bit palette PNG; returns "" or an error message.
std::string WriteIndexedPng(const std::string& path, const Image& image,
                            Compression compression = {});
// The same from rows as they are made, with 1-256 palette entries (one for every index used).
std::string WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height,
                            const Palette& palette, const RowSource& rows, Compression compression);
// The same into `sink`, with zlib (the palette pictures are made without libpng).
std::string EncodeIndexedPng(uint32_t width, uint32_t height, const Palette& palette,
                             const RowSource& rows, Compression compression, const Sink& sink);
// Writes a true-colour PNG; returns "" or an error message.
std::string WriteRgbPng(const std::string& path, const RgbImage& image);
// Writes a true-colour PNG with transparency from width * height * 4 bytes (RGBA, straight
// alpha); returns "" or an error message.
std::string WriteRgbaPng(const std::string& path, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& rgba);

// Reads a palette PNG of at most 8 bits a pixel into indices and palette. `*truecolour` is set
// when the file holds no palette; the pixels then come in `rgb` instead.
// Only a regular file is read (a FIFO or device is refused without waiting), of at most 256 MiB,
// 16384 pixels a side and 2048 x 2048 pixels in all; transparent pixels are laid over black.
std::string ReadPng(const std::string& path, Image* image, RgbImage* rgb, bool* truecolour);
// Any PNG as RGB pixels: a palette picture through its palette (as the headless host's dumps
// are written), a true-colour one as it is.
std::string ReadRgbPng(const std::string& path, RgbImage* rgb);
// The same as ReadPng from the bytes of a file; `name` names it in the messages.
std::string ReadPngBytes(const std::vector<uint8_t>& bytes, const std::string& name, Image* image,
                         RgbImage* rgb, bool* truecolour);
// Any PNG in memory as width * height * 4 bytes of RGBA (straight alpha).
std::string ReadRgbaPngBytes(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height,
                             std::vector<uint8_t>* rgba);

}  // namespace pngio
