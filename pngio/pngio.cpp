#include "pngio/pngio.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/dlopen_note.h"
#include "base/dynlib.h"

// libpng's simplified API (png_image) reports errors in the image's message and never jumps
// through the caller's frames, so every object here is released on every path.

namespace pngio {

namespace {

// A picture of the issue is at most 640 x 480; these limits keep any file's memory bounded, and
// keep libimagequant 2.17 off its low-memory path (pictures over 2048 x 2048), which loses a row
// buffer on every picture it quantises.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{2048} * 2048;
constexpr size_t kMaxFileBytes = size_t{256} << 20;
// What transparent pixels are laid over.
const png_color kBlack = {0, 0, 0};

KOLIBRI_DLOPEN_NOTE(kPngNote, "pictures", "screenshots, dumps and the tools' pictures", "required",
                    "libpng16.so.16");

// libpng, opened at the first picture read or written: a program that handles none (a headless
// run without dumps) never loads it.
struct PngLib {
  decltype(&::png_sig_cmp) sig_cmp;
  decltype(&::png_image_begin_read_from_memory) begin_read_from_memory;
  decltype(&::png_image_finish_read) finish_read;
  decltype(&::png_image_write_to_stdio) write_to_stdio;
  decltype(&::png_image_free) image_free;
};

// The library's functions, or null with `error` saying why it could not be opened.
const PngLib* Png(std::string* error) {
  const PngLib* lib = dynlib::Once<PngLib>(
      [](PngLib* t, std::string* failure) {
        dynlib::Library png("libpng16.so.16", "libpng");
        png.Find("png_sig_cmp", &t->sig_cmp);
        png.Find("png_image_begin_read_from_memory", &t->begin_read_from_memory);
        png.Find("png_image_finish_read", &t->finish_read);
        png.Find("png_image_write_to_stdio", &t->write_to_stdio);
        png.Find("png_image_free", &t->image_free);
        *failure = png.error();
        return png.ok();
      },
      error);
  if (!lib) *error = "cannot load libpng (" + *error + ")";
  return lib;
}

// Releases what libpng holds for an image on every path.
struct ImageGuard {
  const PngLib* png;
  png_image* image;
  ~ImageGuard() { png->image_free(image); }
};

std::string Problem(const std::string& path, const char* what, const png_image& image) {
  std::string text = path + ": " + what;
  if (image.message[0]) text += std::string(" (") + image.message + ")";
  return text;
}

// The whole of a regular file: a FIFO, device or directory is refused without waiting on it.
std::string ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return path + ": cannot open (" + std::strerror(errno) + ")";
  struct stat st {};
  std::string error;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? ": a directory, not a file" : ": not a regular file");
  } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    error = path + ": larger than a PNG picture may be here (256 MiB)";
  } else {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) error = path + ": cannot read (" + std::strerror(errno) + ")";
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes->resize(done);
  }
  close(fd);
  return error;
}

// Written beside the target and renamed over it: nothing waits on a FIFO or writes into a device
// in the target's place, and a failure leaves what was there as it was.
std::string Write(const std::string& path, png_image& image, const void* pixels, int32_t stride,
                  const void* colourmap) {
  std::string failure;
  const PngLib* png = Png(&failure);
  if (!png) return path + ": " + failure;
  ImageGuard guard{png, &image};
  std::string part = path + ".part";
  int fd =
      open(part.c_str(),
           O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return path + ": cannot write (" + std::strerror(errno) + ")";
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return path + ": cannot write (" + part + " is not a regular file)";
  }
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    int e = errno;
    close(fd);
    std::remove(part.c_str());
    return path + ": cannot write (" + std::strerror(e) + ")";
  }
  bool written = png->write_to_stdio(&image, stream, 0, pixels, stride, colourmap) != 0;
  int e = errno;
  if (std::fclose(stream) != 0 && written) {
    written = false;
    e = errno;
    image.message[0] = 0;
  }
  if (!written) {
    std::remove(part.c_str());
    if (!image.message[0]) return path + ": cannot write (" + std::strerror(e) + ")";
    return Problem(path, "cannot write", image);
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    e = errno;
    std::remove(part.c_str());
    return path + ": cannot write (" + std::strerror(e) + ")";
  }
  return "";
}

}  // namespace

std::string WriteIndexedPng(const std::string& path, const Image& image) {
  if (image.width == 0 || image.height == 0) return "empty image";
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return "pixel count does not match the size";
  }
  if (image.palette.size() > 256) return "more than 256 palette entries";
  std::vector<uint8_t> colourmap;
  for (const auto& c : image.palette) colourmap.insert(colourmap.end(), c.begin(), c.end());
  if (colourmap.empty()) colourmap.assign(3, 0);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(colourmap.size() / 3);
  return Write(path, png, image.pixels.data(), static_cast<int32_t>(image.width), colourmap.data());
}

std::string WriteRgbPng(const std::string& path, const RgbImage& image) {
  if (image.width == 0 || image.height == 0) return "empty image";
  if (image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    return "pixel count does not match the size";
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  return Write(path, png, image.rgb.data(), static_cast<int32_t>(image.width * 3), nullptr);
}

std::string WriteRgbaPng(const std::string& path, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& rgba) {
  if (rgba.size() != static_cast<size_t>(width) * height * 4) {
    return "pixel count does not match the size";
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  return Write(path, png, rgba.data(), static_cast<int32_t>(width * 4), nullptr);
}

std::string ReadPngBytes(const std::vector<uint8_t>& bytes, const std::string& name, Image* image,
                         RgbImage* rgb, bool* truecolour) {
  std::string failure;
  const PngLib* lib = Png(&failure);
  if (!lib) return name + ": " + failure;
  if (bytes.size() < 8 || lib->sig_cmp(bytes.data(), 0, 8) != 0) {
    return name + ": not a PNG file";
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ImageGuard guard{lib, &png};
  if (!lib->begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    return Problem(name, "cannot read", png);
  }
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide ||
      uint64_t{png.width} * png.height > kMaxPixels) {
    return name + ": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
           " pixels, more than are read here (16384 a side, 2048x2048 in all)";
  }
  // A palette file keeps its indices and palette; anything else comes as RGB, alpha dropped.
  *truecolour = !(png.format & PNG_FORMAT_FLAG_COLORMAP);
  if (*truecolour) {
    png.format = PNG_FORMAT_RGB;
    rgb->width = png.width;
    rgb->height = png.height;
    rgb->rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!lib->finish_read(&png, &kBlack, rgb->rgb.data(), 0, nullptr)) {
      return Problem(name, "cannot read", png);
    }
    return "";
  }
  png.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<uint8_t> colourmap(PNG_IMAGE_COLORMAP_SIZE(png), 0);
  image->width = png.width;
  image->height = png.height;
  image->pixels.assign(PNG_IMAGE_SIZE(png), 0);
  if (!lib->finish_read(&png, &kBlack, image->pixels.data(), 0, colourmap.data())) {
    return Problem(name, "cannot read", png);
  }
  image->palette.clear();
  for (png_uint_32 i = 0; i < png.colormap_entries && i < 256; ++i) {
    image->palette.push_back({colourmap[3 * i], colourmap[3 * i + 1], colourmap[3 * i + 2]});
  }
  return "";
}

std::string ReadRgbaPngBytes(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height,
                             std::vector<uint8_t>* rgba) {
  std::string failure;
  const PngLib* lib = Png(&failure);
  if (!lib) return failure;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ImageGuard guard{lib, &png};
  if (!lib->begin_read_from_memory(&png, data, size)) return Problem("picture", "cannot read", png);
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide ||
      uint64_t{png.width} * png.height > kMaxPixels) {
    return "picture: too large";
  }
  png.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(png), 0);
  if (!lib->finish_read(&png, nullptr, rgba->data(), 0, nullptr)) {
    return Problem("picture", "cannot read", png);
  }
  *width = png.width;
  *height = png.height;
  return "";
}

std::string ReadPng(const std::string& path, Image* image, RgbImage* rgb, bool* truecolour) {
  std::vector<uint8_t> bytes;
  std::string error = ReadWhole(path, &bytes);
  if (!error.empty()) return error;
  return ReadPngBytes(bytes, path, image, rgb, truecolour);
}

}  // namespace pngio
