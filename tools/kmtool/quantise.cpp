// Quantising a true-colour picture to 256 colours, for the PCX and texture commands.
#include <algorithm>

#include "tools/kmtool/commands.h"
#include "tools/quantise.h"

bool Quantise(const pngio::RgbImage& rgb, pngio::Image* image, std::string* error) {
  quantise::Picture picture{static_cast<int>(rgb.width), static_cast<int>(rgb.height),
                            rgb.rgb.data()};
  std::vector<quantise::Colour> palette;
  *error = quantise::ChoosePalette({picture}, {{0, 0, 0}}, 256, true, &palette);
  if (error->empty()) {
    auto black = std::find(palette.begin(), palette.end(), quantise::Colour{0, 0, 0});
    // Black goes to index 0 and the colours ahead of it move up one, in order: found at 3, it
    // turns 0, 1, 2 into 1, 2, 3. This has to precede `Remap`, whose pixels are indices into the
    // final order.
    if (black != palette.end()) std::rotate(palette.begin(), black, black + 1);
    *error = quantise::Remap(picture, palette, 1.0f, &image->pixels);
  }
  // `Remap` fills the pixels only when it succeeds, so a failure leaves `*image` as it was.
  if (!error->empty()) return false;
  image->width = rgb.width;
  image->height = rgb.height;
  image->palette = palette;
  return true;
}
