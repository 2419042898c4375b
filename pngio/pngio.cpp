#include "pngio/pngio.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace pngio {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void OnError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

std::string Write(const std::string& path, uint32_t width, uint32_t height, int colourType,
                  const std::vector<std::array<uint8_t, 3>>* palette, const uint8_t* rows,
                  uint32_t stride) {
  if (width == 0 || height == 0) return "empty image";
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot create " + path;
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path + ": " + error;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  if (palette) {
    for (const auto& c : *palette) entries.push_back(png_color{c[0], c[1], c[2]});
    if (entries.empty()) entries.push_back(png_color{0, 0, 0});
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  }
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * stride));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) return "cannot write " + path;
  return "";
}

}  // namespace

std::string WriteIndexedPng(const std::string& path, const Image& image) {
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return "pixel count does not match the size";
  }
  if (image.palette.size() > 256) return "more than 256 palette entries";
  return Write(path, image.width, image.height, PNG_COLOR_TYPE_PALETTE, &image.palette,
               image.pixels.data(), image.width);
}

std::string WriteRgbPng(const std::string& path, const RgbImage& image) {
  if (image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    return "pixel count does not match the size";
  }
  return Write(path, image.width, image.height, PNG_COLOR_TYPE_RGB, nullptr, image.rgb.data(),
               image.width * 3);
}

std::string ReadPng(const std::string& path, Image* image, RgbImage* rgb, bool* truecolour) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return "cannot open " + path;
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    return path + " is not a PNG file";
  }
  std::string error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "cannot read " + path + ": " + error;
  }
  png_init_io(png, file.get());
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  uint32_t width = png_get_image_width(png, info);
  uint32_t height = png_get_image_height(png, info);
  int colourType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  *truecolour = colourType != PNG_COLOR_TYPE_PALETTE;
  if (*truecolour) {
    if (depth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
      png_set_gray_to_rgb(png);
    }
    if (depth < 8) png_set_expand(png);
    png_set_strip_alpha(png);
    png_set_tRNS_to_alpha(png);
    png_set_strip_alpha(png);
  } else if (depth < 8) {
    png_set_packing(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> data(rowBytes * height);
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = data.data() + y * rowBytes;
  png_read_image(png, rows.data());
  if (*truecolour) {
    rgb->width = width;
    rgb->height = height;
    rgb->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width * 3; ++x) rgb->rgb[y * width * 3 + x] = rows[y][x];
    }
  } else {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    image->width = width;
    image->height = height;
    image->palette.clear();
    for (int i = 0; i < count; ++i) {
      image->palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    }
    image->pixels.assign(static_cast<size_t>(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) image->pixels[y * width + x] = rows[y][x];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return "";
}

}  // namespace pngio
