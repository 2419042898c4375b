#include "shell/adapter.h"

#include "graphics/chipset.h"
#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "shell/reader.h"
#include "shell/shell.h"

uint8_t ChipsetKey = 0;

namespace {

constexpr char kConfigFile[] = "km.cfg";

constexpr const char* kMenuLines[22] = {
    "     1. Acumos AVGA2, AVGA3               N. Tseng Labs ET 3000",
    "     2. Ahead A                           O. Tseng Labs ET 4000",
    "     3. Ahead B                           P. Video 7",
    "     4. ATI Technologies                  Q. Video 7 version 5",
    "     5. Avance Logic AL2101",
    "     6. Chips & Tech. 82c452",
    "     7. Chips & Tech. 82c453, 82c450, F655x0",
    "     8. Cirrus CL-GD5422",
    "     9. Compaq QVison/AVGA chips",
    "     A. Diamond SpeedStar 24x",
    "     B. Everex",
    "     C. Genoa Systems GVGA                V. m\x82giscsak VESA",
    "     D. MXIC 86010",
    "     E. NCR 77c22",
    "     F. OAK OTI-067/077",
    "     G. Paradise WD chip",
    "     H. Paradise PVGA1A",
    "     I. Primus 2000",
    "     J. Realtek RTG 3105/3106",
    "     K. S3",
    "     L. STB",
    "     M. Trident 8900/9000                 ESC.    QUiT",
};

constexpr char kHeader[] =
    "    Nem tal\xa0ltam VESA meghajt\xa2t, milyen vide\xa2k\xa0rty\xa0"
    "d van ?";
constexpr char kNoMouse[] = "Az eg\x82rmeghajt\xa2 nincs install\xa0lva !";
constexpr char kScrollText[] = " Kolibrimag lemezmagazin      ";

void ReadConfig() {
  DosFile file;
  FileOpenChecked(file, kConfigFile);
  uint8_t first = 0x1A;  // what an empty file reads as
  uint8_t c;
  if (FileReadChecked(file, &c, 1) == 1) first = c;
  ChipsetKey = first;
  ChipsetFromKey();
  FileCloseChecked(file);
}

}  // namespace

void ChipsetFromKey() {
  int chipset = ChipsetForKey(ChipsetKey);
  if (chipset < 0) EndProgram(0);
  ChipsetNumber = static_cast<uint16_t>(chipset);
}

void TitleScroller() {
  int idx = 1;
  for (;;) {
    while (InPort(0x3DA) & 0x08) {
    }
    while (!(InPort(0x3DA) & 0x08)) {
    }
    constexpr uint32_t kRow = 24 * 160;
    for (int c = 10; c <= 69; ++c) {
      TextWrite(kRow + (c - 1) * 2, TextBuffer[kRow + c * 2]);
      TextWrite(kRow + (c - 1) * 2 + 1, TextBuffer[kRow + c * 2 + 1]);
    }
    TextWrite(kRow + 69 * 2, static_cast<uint8_t>(kScrollText[idx - 1]));
    TextWrite(kRow + 69 * 2 + 1, 0x1F);
    idx = idx % 30 + 1;
    if (KeyPressed()) return;
  }
}

void ChipsetMenu() {
  EmptyKeyboardBuffer();
  HideTextCursor();
  TextColor(3);
  WriteLine("");
  WriteLine(kHeader);
  TextColor(15);
  WriteLine("");
  for (const char* line : kMenuLines) WriteLine(line);
  TitleScroller();
  ChipsetKey = ReadKey();
}

void StartGraphics() {
  uint16_t bx = 0;
  if ((Int10h_VesaGetMode(&bx) & 0xFF) == 0x4F) {
    ChipsetNumber = 0;
  } else {
    DosFile probe;
    if (FileOpen(probe, kConfigFile) != 0) {
      ChipsetMenu();
      ChipsetFromKey();
      DosFile file;
      FileCreateChecked(file, kConfigFile);
      uint8_t line[3] = {ChipsetKey, 13, 10};
      FileWriteChecked(file, line, 3);
      FileCloseChecked(file);
    } else {
      FileCloseChecked(probe);
    }
    ReadConfig();
  }
  QuitRequested = 0;
  LeaveReader = 0;
  SetGraphicsMode();
  ResetMouse();
  if (!MousePresent) {
    SetTextMode();
    WriteLine("");
    WriteLine(kNoMouse);
    EndProgram(2);
  }
  SetMouseRange();
}
