// PCX pictures: 8 bits a pixel, one plane, run-length coded, 256-colour palette at the end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "pngio/pngio.h"
#include "tools/kmtool/commands.h"
#include "viewers/pcx.h"

namespace {

// Converts between PNG and 8-bit, one-plane PCX pictures. On the way out a PNG is read, quantised
// if it is true colour, and written as a 128-byte header, run-length coded lines and a 769-byte
// palette block. On the way back the header is checked first and the palette is located from the
// end of the file; then the runs are decoded into one buffer of full lines, from which the padding
// is cut. DecodePcx works on bytes in memory, so it needs no file of its own.
constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteBlock = 1 + 768;  // marker 0Ch and 256 entries
constexpr uint8_t kPaletteMarker = 0x0C;

// A selection of the header's fields, not its layout in the file: ReadHeader picks each one by
// offset, so padding in the struct does no harm. xmax and ymax belong to the picture.
struct Header {
  uint8_t manufacturer, version, encoding, bitsPerPixel;
  uint16_t xmin, ymin, xmax, ymax;
  uint8_t planes;
  uint16_t bytesPerLine;
};

// Low byte first, so 7Fh 02h gives 639. There is no bounds check; the caller makes sure that at +
// 1 is inside b.
uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Overwrites two bytes that must already exist, low byte first; higher bits of v are dropped.
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The values are matched to the fields by position, so the struct and this list must change
// together. Reads up to byte 67.
Header ReadHeader(const std::vector<uint8_t>& b) {
  return Header{b[0],       b[1],       b[2],        b[3],  Word(b, 4),
                Word(b, 6), Word(b, 8), Word(b, 10), b[65], Word(b, 66)};
}

// One scan line: a run of 2-63 equal bytes, or any byte of C0h and above, becomes a count and
// the byte; other bytes stand for themselves.
void EncodeLine(const uint8_t* line, size_t n, std::vector<uint8_t>* out) {
  // The count has six bits, hence the limit of 63: 100 equal bytes become a run of 63 and one of
  // 37. Runs end with the line, because each call sees one line only.
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
    // A byte with both top bits set would be read as a count, so a lone C5h is written as C1h C5h.
    // Three bytes of 07h become C3h 07h.
    if (run > 1 || line[i] >= 0xC0) out->push_back(static_cast<uint8_t>(0xC0 + run));
    out->push_back(line[i]);
    i += run;
  }
}

}  // namespace

int RunPcx(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool pcx PICTURE.png OUT.pcx");
  pngio::Image image;
  pngio::RgbImage rgb;
  bool truecolour = false;
  std::string error = pngio::ReadPng(args[0], &image, &rgb, &truecolour);
  if (!error.empty()) return Fail(error);
  // After this step image holds palette indices whichever kind of PNG came in, and rgb is no
  // longer needed.
  if (truecolour && !Quantise(rgb, &image, &error)) return Fail(args[0] + ": " + error);
  // Zero has to be refused because the header stores the size minus one, which would wrap round to
  // FFFFh.
  if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535) {
    return Fail(args[0] + ": a PCX picture is 1 to 65535 pixels wide and high");
  }
  if (image.width % 2 != 0) {
    std::fprintf(stderr,
                 "kmtool: note: %s is %u pixels wide; its lines are padded to an even length, "
                 "which the magazine's viewer does not expect\n",
                 args[0].c_str(), image.width);
  }
  uint32_t bytesPerLine = image.width + image.width % 2;
  std::vector<uint8_t> pcx(kHeaderSize, 0);
  pcx[0] = 0x0A;  // ZSoft
  pcx[1] = 5;     // version 3.0 and later: a 256-colour palette may follow
  pcx[2] = 1;     // run-length coded
  pcx[3] = 8;
  // Bytes 4 to 7 stay zero, so the window starts at 0,0 and its last column and row are one less
  // than the size: 639 and 479 for 640 x 480.
  PutWord(pcx, 8, image.width - 1);
  PutWord(pcx, 10, image.height - 1);
  PutWord(pcx, 12, 72);
  PutWord(pcx, 14, 72);
  pcx[65] = 1;
  PutWord(pcx, 66, bytesPerLine);
  PutWord(pcx, 68, 1);  // colour palette
  // Shared by all lines. The copy below overwrites only the first width bytes, so the padding byte
  // of an odd width stays 0.
  std::vector<uint8_t> line(bytesPerLine, 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
    std::copy(row, row + image.width, line.begin());
    EncodeLine(line.data(), line.size(), &pcx);
  }
  pcx.push_back(kPaletteMarker);
  // Writes 256 entries however few the PNG has, filling up with black, since the palette is found
  // by counting 769 bytes back from the end.
  for (int i = 0; i < 256; ++i) {
    std::array<uint8_t, 3> c{0, 0, 0};
    if (i < static_cast<int>(image.palette.size())) c = image.palette[i];
    pcx.insert(pcx.end(), c.begin(), c.end());
  }
  if (!WriteFile(args[1], pcx, &error)) return Fail(error);
  return 0;
}

// Each refusal comes before the first write to image, so on false the caller's image is unchanged.
bool DecodePcx(const std::vector<uint8_t>& pcx, const std::string& in, pngio::Image* image,
               std::string* error) {
  auto fail = [&](const std::string& reason) {
    *error = in + ": " + reason;
    return false;
  };
  // The header and palette are indexed below without further checks, which needs these 897 bytes.
  if (pcx.size() < kHeaderSize + kPaletteBlock) {
    return fail("too short for a PCX picture with a 256-colour palette (" +
                std::to_string(pcx.size()) + " bytes)");
  }
  Header h = ReadHeader(pcx);
  if (h.manufacturer != 0x0A) return fail("not a PCX file (first byte is not 0Ah)");
  if (h.encoding != 1) {
    return fail("encoding " + std::to_string(h.encoding) + " (only run-length, 1)");
  }
  if (h.bitsPerPixel != 8) {
    return fail(std::to_string(h.bitsPerPixel) +
                " bits a pixel (only 8 bits a pixel, one plane, is read)");
  }
  if (h.planes != 1) {
    return fail(std::to_string(h.planes) + " planes (only 8 bits a pixel, one plane, is read)");
  }
  if (h.xmax < h.xmin || h.ymax < h.ymin) {
    return fail("the picture window is empty (" + std::to_string(h.xmin) + ".." +
                std::to_string(h.xmax) + " x " + std::to_string(h.ymin) + ".." +
                std::to_string(h.ymax) + ")");
  }
  // Both ends of the window count, so 0..639 is 640 wide. 0..65535 gives 65536, which needs more
  // than 16 bits.
  uint32_t width = uint32_t{h.xmax} - h.xmin + 1, height = uint32_t{h.ymax} - h.ymin + 1;
  if (h.bytesPerLine < width) {
    return fail(std::to_string(h.bytesPerLine) + " bytes a line for a picture " +
                std::to_string(width) + " wide");
  }
  size_t paletteAt = pcx.size() - kPaletteBlock;
  if (pcx[paletteAt] != kPaletteMarker) {
    return fail("no 256-colour palette at the end (the byte before it is not 0Ch)");
  }

  // The lines one after another; a run may go on into the next line. Two bytes give at most 63
  // pixels, so a header that promises more than the file can hold is refused before any room
  // is taken for it.
  size_t wanted = size_t{h.bytesPerLine} * height;
  // A sane bound on the room taken, far above any picture of an issue (at most 640 x 480).
  constexpr size_t kMaxBytes = size_t{64} << 20;
  if (wanted > kMaxBytes) {
    return fail("the header's " + std::to_string(h.bytesPerLine) + "x" + std::to_string(height) +
                " lines are more than the " + std::to_string(kMaxBytes) +
                " bytes of pixels that kmtool reads");
  }
  // A rough test that allows 63 pixels for every byte of the file: 640 x 480 is refused here only
  // below 4876 bytes. Data that passes and is still too short is caught in the loop.
  if (wanted / 63 > pcx.size()) {
    return fail("the header's " + std::to_string(width) + "x" + std::to_string(height) +
                " picture cannot fit in a file of " + std::to_string(pcx.size()) + " bytes");
  }
  std::vector<uint8_t> lines;
  lines.reserve(wanted);
  PcxRunDecoder runs;
  // Stops at the wanted number of pixels, so bytes left between the last run and the palette are
  // ignored.
  for (size_t at = kHeaderSize; lines.size() < wanted; ++at) {
    if (at >= paletteAt) {
      if (runs.count) return fail("the pixels end inside a run");
      return fail("the pixels end after " + std::to_string(lines.size() / h.bytesPerLine) + " of " +
                  std::to_string(height) + " lines");
    }
    uint8_t b;
    size_t count = static_cast<size_t>(runs.Take(pcx[at], &b));
    // A final run may promise more than is left; with 10 bytes wanted, a run of 63 adds 10.
    if (count > wanted - lines.size()) count = wanted - lines.size();
    lines.insert(lines.end(), count, b);
  }

  image->width = width;
  image->height = height;
  image->pixels.clear();
  image->pixels.reserve(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    // Lines lie bytesPerLine apart, but only width bytes of each are pixels: 6 stored bytes may
    // give 5.
    const uint8_t* line = &lines[size_t{y} * h.bytesPerLine];
    image->pixels.insert(image->pixels.end(), line, line + width);
  }
  image->palette.clear();
  for (int i = 0; i < 256; ++i) {
    // These levels use all 8 bits and are copied as they are, unlike those of .mek and .pic files.
    const uint8_t* p = &pcx[paletteAt + 1 + 3 * i];
    image->palette.push_back({p[0], p[1], p[2]});
  }
  return true;
}

int RunPcxToPng(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("kmtool pcx-png PICTURE.pcx OUT.png");
  std::vector<uint8_t> pcx;
  std::string error;
  pngio::Image image;
  if (!ReadFile(args[0], &pcx, &error) || !DecodePcx(pcx, args[0], &image, &error)) {
    return Fail(error);
  }
  error = pngio::WriteIndexedPng(args[1], image);
  return error.empty() ? 0 : Fail(error);
}
