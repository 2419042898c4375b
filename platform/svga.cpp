#include "platform/svga.h"

#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

// The 640 x 480 x 256 mode call of each chipset's BIOS: function 00h with AL, or AX with BL.
struct ModeCall {
  uint16_t ax;
  uint8_t bl;
  bool withBl;
};
constexpr ModeCall kModeCalls[kSvgaChipsets + 1] = {
    {},                    // none
    {0x5F, 0, false},      // Acumos
    {0x61, 0, false},      // Ahead A
    {0x61, 0, false},      // Ahead B
    {0x62, 0, false},      // ATI
    {0x2A, 0, false},      // Avance Logic
    {0x79, 0, false},      // C&T 82c452
    {0x79, 0, false},      // C&T 82c453
    {0x5F, 0, false},      // Cirrus
    {0x32, 0, false},      // Compaq
    {0x5F, 0, false},      // Diamond
    {0x0070, 0x30, true},  // Everex
    {0x5C, 0, false},      // Genoa
    {0x59, 0, false},      // MXIC
    {0x5F, 0, false},      // NCR
    {0x53, 0, false},      // OAK
    {0x5F, 0, false},      // Paradise WD
    {0x5F, 0, false},      // Paradise PVGA1A
    {0x2D, 0, false},      // Primus
    {0x26, 0, false},      // Realtek
    {0, 0, false},         // S3: VESA mode 101h from its own BIOS
    {0x2E, 0, false},      // STB
    {0x5D, 0, false},      // Trident
    {0x2E, 0, false},      // ET3000
    {0x2E, 0, false},      // ET4000
    {0x6F05, 0x67, true},  // Video 7
    {0x6F05, 0x67, true},  // Video 7 version 5
};

// The card's own registers beside the standard VGA ones.
struct Card {
  SvgaChipset chipset = kSvgaNone;
  uint8_t extIndex = 0;
  uint8_t ext[256] = {};        // indexed pair: ATI 1CEh/1CFh, C&T 3D6h/3D7h, OAK 3DEh/3DFh
  uint8_t readBank = 0;         // 3D6h of Avance, Primus, Realtek
  uint8_t writeBank = 0;        // 3D7h: the single bank when only one is used
  uint8_t segment = 0;          // 3CDh of the Tseng chips and the cards built on them
  bool tridentNewMode = false;  // reading SEQ 0Bh selects the new register set, writing the old
  uint8_t tridentBank = 0;      // SEQ 0Eh of the new set: the bank with bit 1 inverted
};
Card card;

bool IsTseng(SvgaChipset c) {
  return c == kSvgaDiamond || c == kSvgaStb || c == kSvgaEt3000 || c == kSvgaEt4000;
}

bool HasBankPorts(SvgaChipset c) {
  return c == kSvgaAvance || c == kSvgaPrimus || c == kSvgaRealtek;
}

// The ports of the chipset's indexed extension registers; 0 when it has none.
uint16_t ExtensionIndexPort(SvgaChipset c) {
  switch (c) {
    case kSvgaAti:
      return 0x1CE;
    case kSvgaCt452:
    case kSvgaCt453:
      return 0x3D6;
    case kSvgaOak:
      return 0x3DE;
    default:
      return 0;
  }
}

// S3 CRTC registers 30h-3Fh other than the lock itself take writes only while CRTC 38h is 48h.
bool S3Locked(uint8_t index) {
  return index >= 0x30 && index <= 0x3F && index != 0x38 && index != 0x39 && Vga.crtc[0x38] != 0x48;
}

// The bank registers as the BIOS leaves them: bank 0.
void ClearBankRegisters() {
  switch (card.chipset) {
    case kSvgaAcumos:
    case kSvgaCirrus:
    case kSvgaPvga1a:
      Vga.graphics[0x09] = 0;
      break;
    case kSvgaParadiseWd:
      Vga.graphics[0x09] = Vga.graphics[0x0A] = 0;
      break;
    case kSvgaAheadA:
      Vga.miscOutput &= 0xDF;
      Vga.graphics[0x0D] = 0;
      break;
    case kSvgaAheadB:
      Vga.graphics[0x0D] = 0;
      break;
    case kSvgaAti:
      card.ext[0xB2] = 0;
      break;
    case kSvgaAvance:
    case kSvgaPrimus:
    case kSvgaRealtek:
      card.readBank = card.writeBank = 0;
      break;
    case kSvgaCt452:
    case kSvgaCt453:
      card.ext[0x10] = 0;
      break;
    case kSvgaCompaq:
      Vga.graphics[0x45] = Vga.graphics[0x46] = 0;
      break;
    case kSvgaDiamond:
    case kSvgaStb:
    case kSvgaEt4000:
      card.segment = 0;
      break;
    case kSvgaEt3000:
      card.segment = 0x40;  // 64 KiB segments
      break;
    case kSvgaEverex:
      Vga.sequencer[0x08] &= 0x7F;
      Vga.miscOutput |= 0x20;
      break;
    case kSvgaGenoa:
      Vga.sequencer[0x06] = 0x40;
      break;
    case kSvgaMxic:
      Vga.sequencer[0xC5] = 0;
      break;
    case kSvgaNcr:
      Vga.sequencer[0x18] = 0;
      break;
    case kSvgaOak:
      card.ext[0x11] = 0;
      break;
    case kSvgaS3:
      Vga.crtc[0x35] = 0;
      Vga.crtc[0x38] = 0;
      break;
    case kSvgaTrident:
      card.tridentNewMode = false;
      card.tridentBank = 0x02;
      break;
    case kSvgaVideo7:
      Vga.sequencer[0xF9] &= 0xFE;
      Vga.sequencer[0xF6] &= 0xF0;
      Vga.miscOutput &= 0xDF;
      break;
    case kSvgaVideo7v5:
      Vga.sequencer[0xE8] = Vga.sequencer[0xE9] = 0;
      break;
    case kSvgaNone:
      break;
  }
}

}  // namespace

void ResetSvga() {
  card = Card{};
  const MachineSettings& s = Settings();
  if (s.vesa) return;  // with a VESA BIOS the card is driven through it alone
  card.chipset = s.svga >= 1 && s.svga <= kSvgaChipsets ? static_cast<SvgaChipset>(s.svga)
                                                        : kDefaultSvgaChipset;
  ClearBankRegisters();
}

SvgaChipset SvgaCardChipset() {
  return card.chipset;
}

bool SvgaIsModeCall(uint16_t ax, uint16_t bx, uint16_t* mode) {
  if (card.chipset == kSvgaNone || card.chipset == kSvgaS3) return false;
  const ModeCall& call = kModeCalls[card.chipset];
  if (call.withBl) {
    if (ax != call.ax || (bx & 0xFF) != call.bl) return false;
    *mode = call.bl;
    return true;
  }
  if ((ax >> 8) != 0 || (ax & 0x7F) != call.ax) return false;
  *mode = call.ax;
  return true;
}

bool SvgaIsVesaModeCall(uint16_t bx) {
  return card.chipset == kSvgaS3 && (bx & 0x1FF) == 0x101;
}

void SvgaModeEntered() {
  Vga.miscOutput = 0xE3;  // 480 lines, colour addresses
  ClearBankRegisters();
}

uint32_t SvgaSelectedBank() {
  // Where a chipset has separate read and write banks, the window shows the write bank.
  switch (card.chipset) {
    case kSvgaAcumos:
    case kSvgaCirrus:
    case kSvgaParadiseWd:
      return Vga.graphics[0x09] >> 4;  // offset in 4 KiB units
    case kSvgaPvga1a:
      return (Vga.graphics[0x09] & 0x7F) >> 4;  // seven bits: 512 KiB
    case kSvgaAheadA:
      return ((Vga.graphics[0x0D] & 0x07) << 1) | ((Vga.miscOutput >> 5) & 1);
    case kSvgaAheadB:
      return Vga.graphics[0x0D] & 0x0F;
    case kSvgaAti:
      return (card.ext[0xB2] >> 1) & 0x0F;  // write bank in bits 1-4
    case kSvgaAvance:
    case kSvgaPrimus:
    case kSvgaRealtek:
      return card.writeBank & 0x0F;
    case kSvgaCt452:
      return card.ext[0x10] >> 2;  // 16 KiB units
    case kSvgaCt453:
      return card.ext[0x10] >> 4;  // 4 KiB units
    case kSvgaCompaq:
      return Vga.graphics[0x45] >> 4;  // 4 KiB units
    case kSvgaDiamond:
    case kSvgaStb:
    case kSvgaEt4000:
      return card.segment & 0x0F;
    case kSvgaEt3000:
      return card.segment & 0x07;
    case kSvgaEverex:
      // Two bank bits only: bank 4 shows bank 0's memory, bank 5 bank 1's.
      return (Vga.sequencer[0x08] >> 7) | ((Vga.miscOutput & 0x20) ? 0 : 2);
    case kSvgaGenoa:
      return Vga.sequencer[0x06] & 0x07;
    case kSvgaMxic:
      return Vga.sequencer[0xC5] & 0x0F;
    case kSvgaNcr:
      return Vga.sequencer[0x18] >> 2;  // 16 KiB units
    case kSvgaOak:
      return card.ext[0x11] & 0x0F;
    case kSvgaS3:
      // CRTC 31h bits 0 and 3 switch the bank register and the memory past 256 KiB on.
      return (Vga.crtc[0x31] & 0x09) == 0x09 ? Vga.crtc[0x35] & 0x0F : 0;
    case kSvgaTrident:
      return (card.tridentBank ^ 0x02) & 0x0F;
    case kSvgaVideo7:
      return (Vga.sequencer[0xF9] & 0x01) | ((Vga.miscOutput >> 4) & 0x02) |
             (Vga.sequencer[0xF6] & 0x0C);
    case kSvgaVideo7v5:
      return Vga.sequencer[0xE8] >> 4;
    case kSvgaNone:
      break;
  }
  return 0;
}

bool SvgaIn(uint16_t port, uint8_t* value) {
  SvgaChipset c = card.chipset;
  if (c == kSvgaNone) return false;
  uint16_t ext = ExtensionIndexPort(c);
  if (ext != 0 && port == ext) {
    *value = card.extIndex;
    return true;
  }
  if (ext != 0 && port == ext + 1) {
    *value = card.ext[card.extIndex];
    return true;
  }
  if (HasBankPorts(c) && (port == 0x3D6 || port == 0x3D7)) {
    *value = port == 0x3D6 ? card.readBank : card.writeBank;
    return true;
  }
  if (IsTseng(c) && port == 0x3CD) {
    *value = card.segment;
    return true;
  }
  if (c == kSvgaTrident && port == 0x3C5) {
    if (Vga.sequencerIndex == 0x0B) card.tridentNewMode = true;
    if (Vga.sequencerIndex == 0x0E && card.tridentNewMode) {
      *value = card.tridentBank;
      return true;
    }
  }
  return false;
}

bool SvgaOut(uint16_t port, uint8_t value) {
  SvgaChipset c = card.chipset;
  if (c == kSvgaNone) return false;
  uint16_t ext = ExtensionIndexPort(c);
  if (ext != 0 && port == ext) {
    card.extIndex = value;
    return true;
  }
  if (ext != 0 && port == ext + 1) {
    card.ext[card.extIndex] = value;
    return true;
  }
  if (HasBankPorts(c) && (port == 0x3D6 || port == 0x3D7)) {
    (port == 0x3D6 ? card.readBank : card.writeBank) = value;
    return true;
  }
  if (IsTseng(c) && port == 0x3CD) {
    card.segment = value;
    return true;
  }
  if (c == kSvgaTrident && port == 0x3C5) {
    if (Vga.sequencerIndex == 0x0B) card.tridentNewMode = false;
    if (Vga.sequencerIndex == 0x0E && card.tridentNewMode) {
      card.tridentBank = value;
      return true;
    }
  }
  if (c == kSvgaS3 && port == 0x3D5 && S3Locked(Vga.crtcIndex)) return true;  // dropped
  return false;
}

void SvgaRegistersWritten() {
  if (card.chipset == kSvgaNone) return;
  uint32_t bank = SvgaSelectedBank();
  if (bank != Display.bank) ShowBank(bank);
}
