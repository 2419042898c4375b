#include "viewers/picture.h"

#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "platform/video.h"

DosFile PictureFile;

void LoadPalette(const char* fileName, uint32_t offset) {
  FileOpenChecked(PictureFile, fileName);
  FileSeekChecked(PictureFile, offset);
  FileReadExact(PictureFile, PaletteBuffer, sizeof PaletteBuffer);
  LoadDac();
  FileCloseChecked(PictureFile);
}

void ShowPicture(const char* fileName) {
  BlackPalette();
  FileOpenChecked(PictureFile, fileName);
  for (uint8_t bank = 0; bank <= 4; ++bank) {
    CurrentBank = bank;
    SetBank();
    if (bank < 4) {
      // One read moves at most 65535 bytes.
      FileReadExactToWindow(PictureFile, 0, 6);
      FileReadExactToWindow(PictureFile, 6, 65530);
    } else {
      FileReadExactToWindow(PictureFile, 0, 0xB000);
    }
  }
  FileReadExact(PictureFile, PaletteBuffer, sizeof PaletteBuffer);
  LoadDac();
  FileCloseChecked(PictureFile);
}

void ShowPictureRect(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const char* fileName,
                     uint32_t offset) {
  SelectPixelBank(x, y);
  DosFile file;
  FileOpenChecked(file, fileName);
  FileSeekChecked(file, offset);
  if (height > 0) {
    uint32_t last = uint32_t{y} + height - 1;
    for (uint32_t r = y; r <= last; ++r) {
      uint32_t a = r * 640 + x;
      uint32_t bankEnd = (uint32_t{CurrentBank} + 1) * kBankSize;
      if (a + width < bankEnd) {
        FileReadExactToWindow(file, a & 0xFFFF, width);
        if (a + 640 > bankEnd) NextBank();
      } else {
        uint32_t first = bankEnd > a ? bankEnd - a : 0;
        FileReadExactToWindow(file, a & 0xFFFF, first);
        NextBank();
        FileReadExactToWindow(file, 0, width - first);
      }
    }
  }
  FileCloseChecked(file);
}

bool ViewPicture(const char* fileName) {
  if (FileOpen(PictureFile, fileName) != 0) return false;
  FileClose(PictureFile);
  HidePointer();
  ShowPicture(fileName);
  WaitForFreshClick();
  return true;
}
