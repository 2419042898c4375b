#include "issue/paint/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/dac.h"
#include "pngio/pngio.h"
#include "tools/quantise.h"

namespace paint {

namespace {

quantise::Colour Eight(const Colour6& c) {
  return {DacLevel(c[0]), DacLevel(c[1]), DacLevel(c[2])};
}

std::vector<uint8_t> Rgb8(const Canvas& cv) {
  std::vector<uint8_t> rgb;
  rgb.reserve(cv.px.size() * 3);
  for (const Rgb& p : cv.px)
    for (float v : {p.r, p.g, p.b}) rgb.push_back(uint8_t(std::lround(Clamp01(v) * 255)));
  return rgb;
}

// A failure of the quantiser ends the generator: the build then stops with the message.
void Check(const std::string& error) {
  if (error.empty()) return;
  std::fprintf(stderr, "paint: %s\n", error.c_str());
  std::exit(1);
}

}  // namespace

Palette ChoosePalette(const std::vector<const Canvas*>& images, std::vector<Fixed> fixed,
                      int colours) {
  for (Fixed always : {Fixed{0, {0, 0, 0}}, Fixed{255, {63, 63, 63}}}) {
    auto given = [&](const Fixed& f) { return f.index == always.index; };
    if (std::none_of(fixed.begin(), fixed.end(), given)) fixed.push_back(always);
  }
  Palette pal;
  std::array<bool, 256> taken{};
  std::vector<quantise::Colour> keep;
  for (const Fixed& f : fixed) {
    pal.c[f.index] = f.colour;
    pal.usable[f.index] = f.usable;
    taken[f.index] = true;
    if (f.usable) keep.push_back(Eight(f.colour));
  }
  std::vector<std::vector<uint8_t>> rgb;
  std::vector<quantise::Picture> pictures;
  for (const Canvas* im : images) {
    rgb.push_back(Rgb8(*im));
    pictures.push_back({im->w, im->h, rgb.back().data()});
  }
  std::vector<quantise::Colour> chosen;
  Check(quantise::ChoosePalette(pictures, keep, colours, true, &chosen));
  // The fixed colours are among the chosen ones: each takes its nearest, the rest fill the
  // free entries, darkest first.
  for (const quantise::Colour& k : keep) {
    auto nearest =
        std::min_element(chosen.begin(), chosen.end(), [&](const auto& a, const auto& b) {
          auto d = [&](const quantise::Colour& c) {
            int dr = c[0] - k[0], dg = c[1] - k[1], db = c[2] - k[2];
            return dr * dr + dg * dg + db * db;
          };
          return d(a) < d(b);
        });
    if (nearest != chosen.end()) chosen.erase(nearest);
  }
  std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) {
    return 3 * a[0] + 6 * a[1] + a[2] < 3 * b[0] + 6 * b[1] + b[2];
  });
  size_t next = 0;
  for (int i = 0; i < 256 && next < chosen.size(); ++i) {
    if (taken[i]) continue;
    const quantise::Colour& c = chosen[next++];
    pal.c[i] = {SixBitLevel(c[0]), SixBitLevel(c[1]), SixBitLevel(c[2])};
    pal.usable[i] = true;
  }
  return pal;
}

Indexed MapToPalette(const Canvas& cv, const Palette& pal, float dither) {
  // Each usable colour once; several entries of one colour map to the first of them.
  std::vector<quantise::Colour> colours;
  std::vector<uint8_t> entry;
  for (int i = 0; i < 256; ++i) {
    if (!pal.usable[i]) continue;
    quantise::Colour c = Eight(pal.c[i]);
    if (std::find(colours.begin(), colours.end(), c) != colours.end()) continue;
    colours.push_back(c);
    entry.push_back(uint8_t(i));
  }
  std::vector<uint8_t> rgb = Rgb8(cv);
  std::vector<uint8_t> mapped;
  Check(quantise::Remap({cv.w, cv.h, rgb.data()}, colours, dither, &mapped));
  Indexed out{cv.w, cv.h, {}};
  out.px.reserve(mapped.size());
  for (uint8_t m : mapped) out.px.push_back(entry[m]);
  return out;
}

std::string WriteIndexed(const std::string& path, const Indexed& im, const Palette& pal) {
  pngio::Image png;
  png.width = uint32_t(im.w);
  png.height = uint32_t(im.h);
  png.pixels = im.px;
  png.palette.resize(256);
  for (int i = 0; i < 256; ++i) png.palette[i] = Eight(pal.c[i]);
  return pngio::WriteIndexedPng(path, png);
}

std::string WriteRgb(const std::string& path, const Canvas& cv) {
  pngio::RgbImage png;
  png.width = uint32_t(cv.w);
  png.height = uint32_t(cv.h);
  png.rgb = Rgb8(cv);
  return pngio::WriteRgbPng(path, png);
}

std::string WriteRgba(const std::string& path, const Canvas& layer) {
  std::vector<uint8_t> rgba;
  rgba.reserve(layer.px.size() * 4);
  for (size_t i = 0; i < layer.px.size(); ++i) {
    const Rgb& p = layer.px[i];
    for (float v : {p.r, p.g, p.b, layer.alpha[i]})
      rgba.push_back(uint8_t(std::lround(Clamp01(v) * 255)));
  }
  return pngio::WriteRgbaPng(path, uint32_t(layer.w), uint32_t(layer.h), rgba);
}

}  // namespace paint
