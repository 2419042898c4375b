#include "pngio/pngio.h"

#include <fcntl.h>
#include <png.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "base/dlopen_note.h"
#include "base/dynlib.h"
#include "base/output.h"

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
  decltype(&::png_image_write_to_memory) write_to_memory;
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
        png.Find("png_image_write_to_memory", &t->write_to_memory);
        png.Find("png_image_free", &t->image_free);
        *failure = png.error();
        return png.ok();
      },
      error);
  if (!lib) *error = "cannot load libpng (" + *error + ")";
  return lib;
}

// zlib, for the palette pictures written here without libpng: opened at the first one.
struct ZLib {
  decltype(&::deflateInit2_) init;
  decltype(&::deflate) deflate;
  decltype(&::deflateEnd) end;
  decltype(&::deflateReset) reset;
  decltype(&::deflateBound) bound;
  decltype(&::crc32) crc32;
  decltype(&::adler32) adler32;
  decltype(&::adler32_combine) combine;
};

const ZLib* Z(std::string* error) {
  const ZLib* lib = dynlib::Once<ZLib>(
      [](ZLib* t, std::string* failure) {
        dynlib::Library z("libz.so.1", "zlib");
        z.Find("deflateInit2_", &t->init);
        z.Find("deflate", &t->deflate);
        z.Find("deflateEnd", &t->end);
        z.Find("deflateReset", &t->reset);
        z.Find("deflateBound", &t->bound);
        z.Find("crc32", &t->crc32);
        z.Find("adler32", &t->adler32);
        z.Find("adler32_combine", &t->combine);
        *failure = z.error();
        return z.ok();
      },
      error);
  if (!lib) *error = "cannot load zlib (" + *error + ")";
  return lib;
}

void Put32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A chunk's bytes around its data: the data stands at buffer + 8, and the buffer has 4 bytes of
// room behind it for the check sum. Returns the length of the whole chunk.
size_t FrameChunk(const ZLib& z, uint8_t* buffer, const char* type, size_t length) {
  Put32(buffer, static_cast<uint32_t>(length));
  std::memcpy(buffer + 4, type, 4);
  Put32(buffer + 8 + length,
        static_cast<uint32_t>(z.crc32(0, buffer + 4, static_cast<uInt>(length + 4))));
  return length + 12;
}

// Rows [from, to) of a picture as a piece of a raw deflate stream, with their Adler-32 sum.
// Everything a piece needs is allocated before the workers start, so that they share nothing
// but the rows they read and the count of pieces taken, and never wait on the allocator.
struct Piece {
  uint32_t from = 0, to = 0;
  long length = 0;  // bytes of rows, filter bytes included
  std::unique_ptr<uint8_t[]> out;
  size_t outSize = 0, outLength = 0;
  uint32_t adler = 1;
  bool ok = false;
};

// A worker's deflate stream and rows, used for one piece after another.
struct Worker {
  z_stream stream{};
  bool started = false;
  std::unique_ptr<uint8_t[]> rows;  // a piece's rows behind their filter bytes
};

// Pieces of a few dozen rows: more pieces than workers, so that a worker that starts late (its
// core waking from sleep) takes fewer, and the others the rest; each piece costs a flush.
constexpr uint32_t kRowsPerPiece = 40;
constexpr uint32_t kMaxPieces = 16;
constexpr uint32_t kMaxWorkers = 4;

// The cores this process may run on.
uint32_t UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<uint32_t>(std::max(1, CPU_COUNT(&set)));
}

bool StartWorker(const ZLib& z, Compression compression, Worker* worker) {
  int strategy = compression.strategy == Strategy::Rle        ? Z_RLE
                 : compression.strategy == Strategy::Filtered ? Z_FILTERED
                                                              : Z_DEFAULT_STRATEGY;
  worker->started = z.init(&worker->stream, std::clamp(compression.level, 0, 9), Z_DEFLATED, -15, 8,
                           strategy, ZLIB_VERSION, static_cast<int>(sizeof worker->stream)) == Z_OK;
  return worker->started;
}

// One piece through a worker's stream: every piece but the last ends on a byte with a sync
// flush, so that the pieces follow one another as one stream.
void CompressPiece(const ZLib& z, uint32_t width, const RowSource& rows, Worker* worker,
                   Piece* piece, bool last) {
  uint8_t* row = worker->rows.get();
  for (uint32_t y = piece->from; y < piece->to; ++y, row += width + 1) {
    row[0] = 0;  // the filter byte: none, which is what suits palette indices
    rows(y, row + 1);
  }
  piece->adler =
      static_cast<uint32_t>(z.adler32(1, worker->rows.get(), static_cast<uInt>(piece->length)));
  z_stream& stream = worker->stream;
  if (z.reset(&stream) != Z_OK) return;
  stream.next_in = worker->rows.get();
  stream.avail_in = static_cast<uInt>(piece->length);
  stream.next_out = piece->out.get();
  stream.avail_out = static_cast<uInt>(piece->outSize);
  int result = z.deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  piece->outLength = piece->outSize - stream.avail_out;
  piece->ok = stream.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK);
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

// Made in memory, then written beside the target and renamed over it (base/output.h): only a
// regular file is replaced, and a failure leaves what was there as it was.
std::string Write(const std::string& path, png_image& image, const void* pixels, int32_t stride,
                  const void* colourmap) {
  std::string failure;
  const PngLib* png = Png(&failure);
  if (!png) return path + ": " + failure;
  ImageGuard guard{png, &image};
  if (std::string obstacle = output::Obstacle(path); !obstacle.empty()) {
    return output::Refusal(path, obstacle);
  }
  std::vector<uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = bytes.size();
  if (!png->write_to_memory(&image, bytes.data(), &size, 0, pixels, stride, colourmap)) {
    return Problem(path, "cannot write", image);
  }
  return output::WriteWhole(path, bytes.data(), size);
}

}  // namespace

std::string EncodeIndexedPng(uint32_t width, uint32_t height, const Palette& palette,
                             const RowSource& rows, Compression compression, const Sink& sink) {
  if (width == 0 || height == 0) return "empty image";
  if (width > kMaxSide || height > kMaxSide) return "too large";
  if (palette.empty() || palette.size() > 256) return "not 1-256 palette entries";
  std::string failure;
  const ZLib* z = Z(&failure);
  if (!z) return failure;
  // The chunks before the pixels: the header, sRGB (the colours are the screen's own, as libpng
  // marks the pictures it writes) and the palette.
  uint8_t head[8 + 25 + 13 + 12 + 3 * 256];
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(head, kSignature, 8);
  size_t n = 8;
  Put32(head + n + 8, width);
  Put32(head + n + 12, height);
  const uint8_t kDepth[5] = {8, 3, 0, 0, 0};  // 8 bits of palette index, no interlace
  std::memcpy(head + n + 16, kDepth, 5);
  n += FrameChunk(*z, head + n, "IHDR", 13);
  head[n + 8] = 0;
  n += FrameChunk(*z, head + n, "sRGB", 1);
  for (size_t i = 0; i < palette.size(); ++i)
    std::memcpy(head + n + 8 + 3 * i, palette[i].data(), 3);
  n += FrameChunk(*z, head + n, "PLTE", 3 * palette.size());
  if (!sink(head, n)) return "cannot write";

  // The rows are compressed in pieces by a few workers at once, each on a core of its own,
  // the pieces taken in turn; they follow one another behind the zlib header, and their check
  // sums combine into the stream's.
  const uint32_t count = std::min(kMaxPieces, std::max(1u, height / kRowsPerPiece));
  // Stored pieces cost less than a thread's start.
  const uint32_t workers =
      compression.level <= 0 ? 1 : std::min({kMaxWorkers, UsableCores(), count});
  std::vector<Worker> streams(workers);
  // Ends the workers' streams however the encoding ends.
  struct Ender {
    const ZLib& z;
    std::vector<Worker>& streams;
    ~Ender() {
      for (Worker& worker : streams) {
        if (worker.started) z.end(&worker.stream);
      }
    }
  } ender{*z, streams};
  for (Worker& worker : streams) {
    if (!StartWorker(*z, compression, &worker)) return "cannot compress (zlib)";
  }
  const uint32_t tallest = (height + count - 1) / count;
  for (Worker& worker : streams) worker.rows.reset(new uint8_t[size_t{tallest} * (width + 1)]);
  std::vector<Piece> pieces(count);
  for (uint32_t i = 0; i < count; ++i) {
    Piece& piece = pieces[i];
    piece.from = height * i / count;
    piece.to = height * (i + 1) / count;
    piece.length = static_cast<long>(piece.to - piece.from) * (width + 1);
    // The bound of one deflate call, and room for the flush's empty block.
    piece.outSize = z->bound(&streams[0].stream, static_cast<uLong>(piece.length)) + 16;
    piece.out.reset(new uint8_t[piece.outSize]);
  }
  std::atomic<uint32_t> next{0};
  auto work = [&](Worker& worker) {
    for (uint32_t i; (i = next.fetch_add(1)) < count;) {
      CompressPiece(*z, width, rows, &worker, &pieces[i], i + 1 == count);
    }
  };
  std::vector<std::thread> helpers;
  // A helper that cannot be started leaves its pieces to the others.
  for (uint32_t i = 1; i < workers; ++i) {
    try {
      helpers.emplace_back(work, std::ref(streams[i]));
    } catch (const std::system_error&) {
      break;
    }
  }
  work(streams[0]);
  for (std::thread& t : helpers) t.join();
  uint32_t adler = 1;
  size_t length = 2 + 4;
  for (const Piece& piece : pieces) {
    if (!piece.ok) return "cannot compress (zlib)";
    adler = static_cast<uint32_t>(z->combine(adler, piece.adler, piece.length));
    length += piece.outLength;
  }
  // The zlib header says which level made the stream; the sum of all the rows ends it.
  const int level = std::clamp(compression.level, 0, 9);
  const uint8_t kHeader[4][2] = {{0x78, 0x01}, {0x78, 0x5E}, {0x78, 0x9C}, {0x78, 0xDA}};
  const uint8_t* header = kHeader[level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3];
  uint8_t frame[8], tail[8];
  Put32(frame, static_cast<uint32_t>(length));
  std::memcpy(frame + 4, "IDAT", 4);
  Put32(tail, adler);
  uLong crc = z->crc32(0, frame + 4, 4);
  crc = z->crc32(crc, header, 2);
  for (const Piece& piece : pieces) {
    crc = z->crc32(crc, piece.out.get(), static_cast<uInt>(piece.outLength));
  }
  crc = z->crc32(crc, tail, 4);
  Put32(tail + 4, static_cast<uint32_t>(crc));
  if (!sink(frame, 8) || !sink(header, 2)) return "cannot write";
  for (const Piece& piece : pieces) {
    if (!sink(piece.out.get(), piece.outLength)) return "cannot write";
  }
  if (!sink(tail, 8)) return "cannot write";
  n = FrameChunk(*z, head, "IEND", 0);
  return sink(head, n) ? "" : "cannot write";
}

std::string WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height,
                            const Palette& palette, const RowSource& rows,
                            Compression compression) {
  output::File file;
  int e = output::Begin(path, &file);
  if (e != 0) return output::Problem(file, e);
  std::string error = EncodeIndexedPng(width, height, palette, rows, compression,
                                       [&](const uint8_t* bytes, size_t size) {
                                         e = output::Write(&file, bytes, size);
                                         return e == 0;
                                       });
  if (!error.empty()) {
    output::Abandon(&file);
    return e != 0 ? output::Problem(file, e) : path + ": cannot write (" + error + ")";
  }
  e = output::Finish(&file, false);
  return e == 0 ? "" : output::Problem(file, e);
}

std::string WriteIndexedPng(const std::string& path, const Image& image, Compression compression) {
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return "pixel count does not match the size";
  }
  if (image.palette.size() > 256) return "more than 256 palette entries";
  // Every index the pixels use has its entry: a short palette is filled up with black.
  Palette palette = image.palette;
  if (palette.size() < 256) {
    uint8_t highest =
        image.pixels.empty() ? 0 : *std::max_element(image.pixels.begin(), image.pixels.end());
    palette.resize(std::max<size_t>(palette.size(), size_t{highest} + 1), {0, 0, 0});
  }
  return WriteIndexedPng(
      path, image.width, image.height, palette,
      [&](uint32_t y, uint8_t* row) {
        std::memcpy(row, &image.pixels[static_cast<size_t>(y) * image.width], image.width);
      },
      compression);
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

std::string ReadRgbPng(const std::string& path, RgbImage* rgb) {
  Image indexed;
  bool truecolour = false;
  std::string error = ReadPng(path, &indexed, rgb, &truecolour);
  if (!error.empty() || truecolour) return error;
  rgb->width = indexed.width;
  rgb->height = indexed.height;
  rgb->rgb.resize(indexed.pixels.size() * 3);
  for (size_t i = 0; i < indexed.pixels.size(); ++i) {
    uint8_t index = indexed.pixels[i];
    for (int c = 0; c < 3; ++c) {
      rgb->rgb[i * 3 + c] = index < indexed.palette.size() ? indexed.palette[index][c] : 0;
    }
  }
  return "";
}

}  // namespace pngio
