// Reducing true-colour pictures to a palette with libimagequant, for kmtool and the issue's
// picture generators.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quantise {

using Colour = std::array<uint8_t, 3>;  // 8-bit RGB

struct Picture {
  int width = 0, height = 0;
  const uint8_t* rgb = nullptr;  // width * height * 3
};

// Chooses up to `colours` colours for all the pictures together; every fixed colour is among
// them. With `vga`, the colours are ones the VGA's 6-bit DAC shows exactly. Returns "" or an
// error message.
std::string ChoosePalette(const std::vector<Picture>& pictures, const std::vector<Colour>& fixed,
                          int colours, bool vga, std::vector<Colour>* palette);

// Maps a picture onto exactly the colours given (at most 256, all different), Floyd-Steinberg
// dithered by `dither` (0 for the nearest colour everywhere); indices are into `palette`.
std::string Remap(const Picture& picture, const std::vector<Colour>& palette, float dither,
                  std::vector<uint8_t>* indices);

}  // namespace quantise
