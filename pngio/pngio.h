// Reading and writing PNG files for the hosts' screenshots and the tools.
#pragma once

#include <array>
#include <cstdint>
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

// Writes an 8-bit palette PNG; returns "" or an error message.
std::string WriteIndexedPng(const std::string& path, const Image& image);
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
// The same from the bytes of a file; `name` names it in the messages.
std::string ReadPngBytes(const std::vector<uint8_t>& bytes, const std::string& name, Image* image,
                         RgbImage* rgb, bool* truecolour);
// Any PNG in memory as width * height * 4 bytes of RGBA (straight alpha).
std::string ReadRgbaPngBytes(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height,
                             std::vector<uint8_t>* rgba);

}  // namespace pngio
