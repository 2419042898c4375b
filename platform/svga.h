// The SVGA chipset of a card without a VESA BIOS: its own 640 x 480 x 256 mode call and its
// bank registers, decoded back to the bank that the window shows.
#pragma once

#include <cstdint>

// Chipsets in the order of the shell's adapter menu (the KOLIBRI_SVGA numbers).
enum SvgaChipset : int {
  kSvgaNone = 0,
  kSvgaAcumos = 1,
  kSvgaAheadA,
  kSvgaAheadB,
  kSvgaAti,
  kSvgaAvance,
  kSvgaCt452,
  kSvgaCt453,
  kSvgaCirrus,
  kSvgaCompaq,
  kSvgaDiamond,
  kSvgaEverex,
  kSvgaGenoa,
  kSvgaMxic,
  kSvgaNcr,
  kSvgaOak,
  kSvgaParadiseWd,
  kSvgaPvga1a,
  kSvgaPrimus,
  kSvgaRealtek,
  kSvgaS3,
  kSvgaStb,
  kSvgaTrident,
  kSvgaEt3000,
  kSvgaEt4000,
  kSvgaVideo7,
  kSvgaVideo7v5,
};
constexpr int kSvgaChipsets = 26;
// A card without a VESA BIOS and no chipset set carries the Tseng Labs ET4000.
constexpr SvgaChipset kDefaultSvgaChipset = kSvgaEt4000;

// The chipset whose registers the card decodes: none while it has a VESA BIOS.
SvgaChipset SvgaCardChipset();

// INT 10h function 00h (or AX = 0070h / 6F05h with BL): true when AX and BX are the card's own
// 640 x 480 x 256 mode call; `mode` receives its mode number.
bool SvgaIsModeCall(uint16_t ax, uint16_t bx, uint16_t* mode);
// INT 10h AX = 4F02h on a card without a VESA BIOS: only an S3 card knows mode 101h.
bool SvgaIsVesaModeCall(uint16_t bx);
// After the mode set: the bank registers hold bank 0.
void SvgaModeEntered();

// The chipset's own ports and extended registers. `SvgaIn`/`SvgaOut` return false for an
// access that the chipset leaves to the standard VGA registers.
bool SvgaIn(uint16_t port, uint8_t* value);
bool SvgaOut(uint16_t port, uint8_t value);
// After any register write: the window follows the bank that the registers select.
void SvgaRegistersWritten();
// The bank the chipset's registers select now.
uint32_t SvgaSelectedBank();

void ResetSvga();
