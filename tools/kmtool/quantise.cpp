// Quantising a true-colour picture to 256 colours, for the PCX and texture commands.
#include <libimagequant.h>

#include <memory>

#include "tools/kmtool/commands.h"

namespace {

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

}  // namespace

bool Quantise(const pngio::RgbImage& rgb, pngio::Image* image, std::string* error) {
  std::vector<uint8_t> rgba(static_cast<size_t>(rgb.width) * rgb.height * 4);
  for (size_t i = 0; i < static_cast<size_t>(rgb.width) * rgb.height; ++i) {
    rgba[i * 4] = rgb.rgb[i * 3];
    rgba[i * 4 + 1] = rgb.rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb.rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), 256) != LIQ_OK) {
    *error = "cannot set up the quantiser";
    return false;
  }
  std::unique_ptr<liq_image, LiqDeleter> input(liq_image_create_rgba(
      attr.get(), rgba.data(), static_cast<int>(rgb.width), static_cast<int>(rgb.height), 0));
  liq_result* raw = nullptr;
  if (!input || liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK) {
    *error = "cannot quantise the picture to 256 colours";
    return false;
  }
  std::unique_ptr<liq_result, LiqDeleter> result(raw);
  liq_set_dithering_level(result.get(), 1.0f);
  image->width = rgb.width;
  image->height = rgb.height;
  image->pixels.resize(static_cast<size_t>(rgb.width) * rgb.height);
  if (liq_write_remapped_image(result.get(), input.get(), image->pixels.data(),
                               image->pixels.size()) != LIQ_OK) {
    *error = "cannot map the picture to its palette";
    return false;
  }
  const liq_palette* palette = liq_get_palette(result.get());
  image->palette.clear();
  for (unsigned i = 0; i < palette->count; ++i) {
    image->palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  }
  return true;
}
