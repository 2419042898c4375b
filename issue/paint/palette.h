// The pictures' colours: a 256-colour palette of the VGA's 6-bit levels with entries kept at
// fixed indices, chosen and mapped with libimagequant, and the PNG files the build reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "issue/paint/canvas.h"

namespace paint {

using Colour6 = std::array<uint8_t, 3>;

struct Palette {
  std::array<Colour6, 256> c{};
  std::array<bool, 256> usable{};  // entries the pictures' own pixels may use
};

// An entry that keeps its colour: one the shell draws with, or the pointer's.
struct Fixed {
  int index;
  Colour6 colour;
  bool usable = true;  // false: kept out of the pictures' own pixels
};

struct Indexed {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

// Chooses one palette for a set of pictures: the fixed entries keep their colours (0 black and
// 255 white always, for the pointer), and up to `colours` usable entries in all are chosen for
// the pictures; entries left over are black and unused.
Palette ChoosePalette(const std::vector<const Canvas*>& images, std::vector<Fixed> fixed,
                      int colours = 256);
// Maps a picture onto the palette's usable entries, dithered by `dither` (0..1).
Indexed MapToPalette(const Canvas& cv, const Palette& pal, float dither);

// Writes OUTDIR/NAME as an 8-bit palette PNG, or as a true-colour PNG; "" or a complaint.
std::string WriteIndexed(const std::string& path, const Indexed& im, const Palette& pal);
std::string WriteRgb(const std::string& path, const Canvas& cv);
// Writes a layer (a canvas with coverage) as a true-colour PNG with transparency.
std::string WriteRgba(const std::string& path, const Canvas& layer);

}  // namespace paint
