#include "graphics/chipset.h"

#include "platform/ports.h"
#include "platform/vbios.h"

uint16_t ChipsetNumber = 0;

namespace {

constexpr uint16_t kChipsets = 26;

// Each chipset's BIOS call for 640 x 480 x 256: function 00h with the mode in AL, AX = 0070h or
// 6F05h with the mode in BL, or the VESA mode 101h.
struct ModeCall {
  uint16_t ax, bx;
  bool vesa;
};
constexpr ModeCall kModeCalls[kChipsets] = {
    {0x005F, 0, false},    {0x0061, 0, false},    {0x0061, 0, false},    {0x0062, 0, false},
    {0x002A, 0, false},    {0x0079, 0, false},    {0x0079, 0, false},    {0x005F, 0, false},
    {0x0032, 0, false},    {0x005F, 0, false},    {0x0070, 0x30, false}, {0x005C, 0, false},
    {0x0059, 0, false},    {0x005F, 0, false},    {0x0053, 0, false},    {0x005F, 0, false},
    {0x005F, 0, false},    {0x002D, 0, false},    {0x0026, 0, false},    {0x4F02, 0x0101, true},
    {0x002E, 0, false},    {0x005D, 0, false},    {0x002E, 0, false},    {0x002E, 0, false},
    {0x6F05, 0x67, false}, {0x6F05, 0x67, false},
};

uint8_t Low(int v) {
  return static_cast<uint8_t>(v);
}

// An indexed register written as one 16-bit output: index low, value high.
void OutIndexedWord(uint16_t port, uint8_t index, uint8_t value) {
  OutPortWord(port, static_cast<uint16_t>(index | (value << 8)));
}

// An indexed register written as two byte outputs, index first.
void OutIndexedBytes(uint16_t port, uint8_t index, uint8_t value) {
  OutPort(port, index);
  OutPort(static_cast<uint16_t>(port + 1), value);
}

// The bank in both halves of a byte: read bank high, write bank low.
uint8_t BothNibbles(uint8_t bank) {
  return Low(((bank & 0x0F) << 4) | (bank & 0x0F));
}

// The Tseng segment register behind the card makers' extension key.
void TsengKeyAndSegment(uint8_t bank) {
  OutPort(0x3BF, 0x03);
  OutPort(0x3D8, 0xA0);
  OutPort(0x3CD, BothNibbles(bank));
}

void SelectBank(uint8_t b, uint16_t chipset) {
  switch (chipset) {
    case 1:   // Acumos AVGA2, AVGA3
    case 8:   // Cirrus CL-GD5422
    case 17:  // Paradise PVGA1A
      OutIndexedWord(0x3CE, 0x09, Low(b << 4));
      break;
    case 2: {  // Ahead A: bit 0 in Miscellaneous Output bit 5, the rest in GC 0Dh
      uint8_t m = InPort(0x3CC);
      OutPort(0x3C2, (b & 1) ? Low((m & 0xDF) | 0x20) : Low(m & 0xDF));
      OutIndexedWord(0x3CE, 0x0D, Low(b >> 1));
      break;
    }
    case 3:  // Ahead B
      OutIndexedWord(0x3CE, 0x0D, Low((b << 4) | b));
      break;
    case 4: {  // ATI: both nibbles, rotated left by one bit
      uint8_t v = BothNibbles(b);
      v = Low((v << 1) | (v >> 7));
      OutIndexedWord(0x1CE, 0xB2, v);
      break;
    }
    case 5:   // Avance Logic AL2101
    case 18:  // Primus 2000
      OutPort(0x3D6, b);
      OutPort(0x3D7, b);
      break;
    case 6:  // Chips & Technologies 82c452
      OutIndexedWord(0x3D6, 0x10, Low(b << 2));
      break;
    case 7:  // Chips & Technologies 82c453, 82c450, F655x0
      OutIndexedWord(0x3D6, 0x10, Low(b << 4));
      break;
    case 9:  // Compaq QVision/AVGA
      OutIndexedBytes(0x3CE, 0x45, Low(b << 4));
      OutIndexedBytes(0x3CE, 0x46, Low(b << 4));
      break;
    case 10:  // Diamond SpeedStar 24x
    case 21:  // STB
      TsengKeyAndSegment(b);
      break;
    case 11: {  // Everex: bit 0 in SEQ 08h bit 7, bit 1 inverted in Miscellaneous Output bit 5
      OutPort(0x3C4, 0x08);
      uint8_t s = InPort(0x3C5);
      OutIndexedWord(0x3C4, 0x08, (b & 1) ? Low((s & 0x7F) | 0x80) : Low(s & 0x7F));
      uint8_t m = InPort(0x3CC);
      OutPort(0x3C2, (b & 2) ? Low(m & 0xDF) : Low((m & 0xDF) | 0x20));
      break;
    }
    case 12:  // Genoa Systems GVGA
      OutIndexedWord(0x3C4, 0x06, Low(0x40 | (b << 3) | b));
      break;
    case 13:  // MXIC 86010
      OutIndexedWord(0x3C4, 0xC5, BothNibbles(b));
      break;
    case 14:  // NCR 77c22
      OutIndexedBytes(0x3C4, 0x18, Low(b << 2));
      break;
    case 15:  // OAK OTI-067/077
      OutIndexedWord(0x3DE, 0x11, BothNibbles(b));
      break;
    case 16:  // Paradise WD chip: both windows
      OutIndexedWord(0x3CE, 0x09, Low(b << 4));
      OutIndexedWord(0x3CE, 0x0A, Low(b << 4));
      break;
    case 19:  // Realtek RTG 3105/3106
      OutPort(0x3D7, b);
      break;
    case 20: {  // S3: unlock, enable banking, bank, lock again
      OutIndexedBytes(0x3D4, 0x38, 0x48);
      OutPort(0x3D4, 0x31);
      uint8_t r = InPort(0x3D5);
      OutIndexedBytes(0x3D4, 0x31, Low(r | 0x09));
      OutIndexedBytes(0x3D4, 0x35, b);
      OutIndexedBytes(0x3D4, 0x38, 0x00);
      break;
    }
    case 22: {  // Trident 8900/9000: 64 KiB window, new register set, bank with bit 1 inverted
      OutPort(0x3CE, 0x06);
      uint8_t g = InPort(0x3CF);
      OutIndexedWord(0x3CE, 0x06, Low(g | 0x04));
      OutPort(0x3C4, 0x0B);
      InPort(0x3C5);
      OutIndexedWord(0x3C4, 0x0E, Low(b ^ 0x02));
      break;
    }
    case 23:  // Tseng Labs ET3000
      OutPort(0x3CD, Low(0x40 | ((b & 0x07) << 3) | (b & 0x07)));
      break;
    case 24:  // Tseng Labs ET4000
      OutPort(0x3CD, BothNibbles(b));
      break;
    case 25: {  // Video 7: bit 0 in SEQ F9h, bit 1 in Miscellaneous Output bit 5, bits 2-3 in SEQ
                // F6h
      uint8_t v = b & 0x0F;
      OutIndexedWord(0x3C4, 0xF9, v & 0x01);
      OutPort(0x3C4, 0xF6);
      uint8_t f = InPort(0x3C5);
      OutPort(0x3C5, Low((f & 0xF0) | (v & 0x0C) | ((v & 0x0C) >> 2)));
      uint8_t m = InPort(0x3CC);
      OutPort(0x3C2, Low((m & 0xDF) | ((v & 0x02) << 4)));
      break;
    }
    case 26:  // Video 7 version 5: write and read bank
      OutIndexedWord(0x3C4, 0xE8, Low((b & 0x0F) << 4));
      OutIndexedWord(0x3C4, 0xE9, Low((b & 0x0F) << 4));
      break;
  }
}

}  // namespace

void SetChipsetMode(uint16_t chipset) {
  if (chipset < 1 || chipset > kChipsets) return;
  const ModeCall& call = kModeCalls[chipset - 1];
  if (call.vesa) {
    Int10h_VesaSetMode(call.bx);
  } else {
    Int10h_SetModeRegisters(call.ax, call.bx);
  }
}

void SelectChipsetBank(uint8_t bank, uint16_t chipset) {
  if (chipset < 1 || chipset > kChipsets) return;
  bool enabled = InterruptsEnabled();
  DisableInterrupts();
  SelectBank(bank, chipset);
  if (enabled) EnableInterrupts();
}
