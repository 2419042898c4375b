#include "tools/quantise.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <memory>

namespace quantise {

namespace {

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
  void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
template <class T>
using Owned = std::unique_ptr<T, LiqDeleter>;

// libimagequant spreads its work over every core with OpenMP. On pictures this small the
// threads mostly wait for each other, busily, and a build quantises several pictures at once:
// one thread is as fast alone and far faster on a busy machine, with the same result.
void OneThread() {
  static const bool done = [] {
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
    return true;
  }();
  (void)done;
}

std::vector<uint8_t> Rgba(const Picture& p) {
  std::vector<uint8_t> rgba(static_cast<size_t>(p.width) * p.height * 4, 255);
  for (size_t i = 0; i < static_cast<size_t>(p.width) * p.height; ++i) {
    for (int k = 0; k < 3; ++k) rgba[i * 4 + k] = p.rgb[i * 3 + k];
  }
  return rgba;
}

liq_color Liq(const Colour& c) {
  return liq_color{c[0], c[1], c[2], 255};
}

int Distance(const Colour& a, const liq_color& b) {
  int dr = a[0] - b.r, dg = a[1] - b.g, db = a[2] - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

std::string ChoosePalette(const std::vector<Picture>& pictures, const std::vector<Colour>& fixed,
                          int colours, bool vga, std::vector<Colour>* palette) {
  OneThread();
  Owned<liq_attr> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK ||
      (vga && liq_set_min_posterization(attr.get(), 2) != LIQ_OK)) {
    return "cannot set up the quantiser";
  }
  Owned<liq_histogram> histogram(liq_histogram_create(attr.get()));
  if (!histogram) return "cannot set up the quantiser";
  for (const Picture& p : pictures) {
    std::vector<uint8_t> rgba = Rgba(p);
    Owned<liq_image> image(liq_image_create_rgba(attr.get(), rgba.data(), p.width, p.height, 0));
    if (!image || liq_histogram_add_image(histogram.get(), attr.get(), image.get()) != LIQ_OK) {
      return "cannot take the picture's colours";
    }
  }
  for (const Colour& c : fixed) {
    if (liq_histogram_add_fixed_color(histogram.get(), Liq(c), 0) != LIQ_OK) {
      return "cannot keep a fixed colour";
    }
  }
  liq_result* raw = nullptr;
  if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK) {
    return "cannot quantise the pictures";
  }
  Owned<liq_result> result(raw);
  const liq_palette* chosen = liq_get_palette(result.get());
  palette->clear();
  for (unsigned i = 0; i < chosen->count; ++i) {
    palette->push_back({chosen->entries[i].r, chosen->entries[i].g, chosen->entries[i].b});
  }
  return "";
}

std::string Remap(const Picture& picture, const std::vector<Colour>& palette, float dither,
                  std::vector<uint8_t>* indices) {
  OneThread();
  // The palette goes in as fixed colours filling the whole output palette, so that the
  // quantiser keeps it as it is and only maps and dithers.
  Owned<liq_attr> attr(liq_attr_create());
  if (!attr || palette.empty() || palette.size() > 256 ||
      liq_set_max_colors(attr.get(), static_cast<int>(palette.size())) != LIQ_OK) {
    return "cannot set up the quantiser";
  }
  std::vector<uint8_t> rgba = Rgba(picture);
  Owned<liq_image> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
  if (!image) return "cannot take the picture";
  for (const Colour& c : palette) {
    if (liq_image_add_fixed_color(image.get(), Liq(c)) != LIQ_OK) return "cannot fix a colour";
  }
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
    return "cannot quantise the picture";
  }
  Owned<liq_result> result(raw);
  liq_set_dithering_level(result.get(), dither);
  std::vector<uint8_t> mapped(static_cast<size_t>(picture.width) * picture.height);
  if (liq_write_remapped_image(result.get(), image.get(), mapped.data(), mapped.size()) != LIQ_OK) {
    return "cannot map the picture to its palette";
  }
  // The quantiser orders its palette as it likes: back to the order given.
  const liq_palette* out = liq_get_palette(result.get());
  std::vector<uint8_t> order(out->count, 0);
  for (unsigned i = 0; i < out->count; ++i) {
    int best = 1 << 30;
    for (size_t k = 0; k < palette.size(); ++k) {
      int d = Distance(palette[k], out->entries[i]);
      if (d < best) best = d, order[i] = static_cast<uint8_t>(k);
    }
  }
  indices->resize(mapped.size());
  for (size_t i = 0; i < mapped.size(); ++i) (*indices)[i] = order[mapped[i]];
  return "";
}

}  // namespace quantise
