#include "viewers/pcx.h"

#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "platform/dos.h"
#include "viewers/picture.h"

namespace {

// The read buffer and where the decoder stands in it.
struct PcxStream {
  DosFile file;
  uint8_t* buffer;
  uint32_t held = 0, next = 0;
};

// Takes the next byte, refilling the buffer once every byte in it is taken; false at the end of
// the file.
bool NextByte(PcxStream& s, uint8_t* b) {
  if (s.next >= s.held) {
    s.held = FileReadChecked(s.file, s.buffer, kPcxReadBufferBytes);
    s.next = 0;
    if (s.held == 0) return false;
  }
  *b = s.buffer[s.next++];
  return true;
}

}  // namespace

void DrawPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height) {
  uint8_t buffer[kPcxReadBufferBytes];
  PcxStream s{{}, buffer};
  FileOpenChecked(s.file, fileName);
  uint32_t size = FileSizeChecked(s.file);
  // A file shorter than the palette puts the position past its end: the read then fails (100).
  FileSeekChecked(s.file, size - uint32_t{sizeof PaletteBuffer});
  FileReadExact(s.file, PaletteBuffer, sizeof PaletteBuffer);
  for (auto& v : PaletteBuffer) v = static_cast<uint8_t>(v >> 2);
  SetPaletteOnRetrace();

  FileSeekChecked(s.file, kPcxHeaderBytes);
  s.held = FileReadChecked(s.file, s.buffer, kPcxReadBufferBytes);
  int16_t column = 0, row = 0;
  PcxRunDecoder runs;
  // A file that ends early leaves the rest of the picture as it was; a count byte that is the
  // file's last draws nothing.
  while (row < height) {
    uint8_t b;
    if (!NextByte(s, &b)) break;
    for (int count = runs.Take(b, &b); count > 0 && row < height; --count) {
      PutPixel(static_cast<uint16_t>(x + column), static_cast<uint16_t>(y + row), b);
      ++column;
      if (column > width - 1) {
        column = 0;
        ++row;
      }
    }
  }
  FileCloseChecked(s.file);
}

bool ShowPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height) {
  if (FileOpen(PictureFile, fileName) != 0) return false;
  FileClose(PictureFile);
  HidePointer();
  ClearScreen();
  DrawPcx(fileName, x, y, width, height);
  WaitForFreshClick();
  FadeOut();
  return true;
}
