#include "platform/intr.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/vbios.h"
#include "platform/video.h"

uint8_t ConventionalMemory[kConventionalBytes];

namespace {

// Programs' blocks start above where DOS and the program's own image would sit.
constexpr uint32_t kFirstFreeByte = 0x10000;
uint32_t nextFree = kFirstFreeByte;
// The end of the highest byte handed out since the last reset: a reset zeroes only below it.
uint32_t handedOutTop = 0;
MultiplexHandler multiplex = nullptr;

uint8_t High(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Low(uint16_t w) {
  return static_cast<uint8_t>(w & 0xFF);
}
void SetLow(uint16_t& w, uint8_t v) {
  w = static_cast<uint16_t>((w & 0xFF00) | v);
}

void VideoBios(RegisterBlock& r) {
  switch (High(r.ax)) {
    case 0x00:
      Int10h_SetModeRegisters(r.ax, r.bx);
      break;
    case 0x01:
      Int10h_SetCursorShape(High(r.cx), Low(r.cx));
      break;
    case 0x02:
      Int10h_SetCursorPosition(High(r.dx), Low(r.dx));
      break;
    case 0x0F:
      SetLow(r.ax, Int10h_GetMode());
      r.ax = static_cast<uint16_t>((Display.kind == DisplayKind::Text ? 80 : 40) << 8 | Low(r.ax));
      r.bx &= 0x00FF;  // page 0
      break;
    case 0x10:
      if (Low(r.ax) == 0x12) {
        uint32_t bytes = uint32_t{r.cx} * 3;
        if (const uint8_t* rgb = FarPointer(r.es, r.dx, bytes)) Int10h_SetDacBlock(r.bx, r.cx, rgb);
      }
      break;
    case 0x4F:
      switch (Low(r.ax)) {
        case 0x02:
          r.ax = Int10h_VesaSetMode(r.bx);
          break;
        case 0x03:
          r.ax = Int10h_VesaGetMode(&r.bx);
          break;
        case 0x05:
          if (High(r.bx) == 0) r.ax = Int10h_VesaSetWindow(Low(r.bx), r.dx);
          break;
      }
      break;
  }
}

void MouseDriver(RegisterBlock& r) {
  switch (r.ax) {
    case 0x0000:
      r.ax = Int33h_Reset(&r.bx);
      break;
    case 0x0003:
      Int33h_GetState(&r.bx, &r.cx, &r.dx);
      break;
    case 0x0004:
      Int33h_SetPosition(r.cx, r.dx);
      break;
    case 0x0007:
      Int33h_SetHorizontalLimits(r.cx, r.dx);
      break;
    case 0x0008:
      Int33h_SetVerticalLimits(r.cx, r.dx);
      break;
  }
}

}  // namespace

uint8_t* FarPointer(uint16_t segment, uint16_t offset, uint32_t length) {
  uint32_t linear = uint32_t{segment} * 16 + offset;
  if (linear > kConventionalBytes || length > kConventionalBytes - linear) return nullptr;
  // A pointer reaches the rest of the segment as well as `length` bytes.
  uint32_t top = std::min<uint32_t>(kConventionalBytes, uint32_t{segment} * 16 + 0x10000);
  handedOutTop = std::max({handedOutTop, linear + length, top});
  return ConventionalMemory + linear;
}

FarBlock AllocateFar(uint32_t length) {
  uint32_t start = (nextFree + 15) & ~15u;
  if (start > kConventionalBytes || length > kConventionalBytes - start) return FarBlock{};
  nextFree = start + length;
  handedOutTop = std::max(handedOutTop, nextFree);
  FarBlock block;
  block.segment = static_cast<uint16_t>(start / 16);
  block.offset = 0;
  block.bytes = ConventionalMemory + start;
  std::memset(block.bytes, 0, length);
  return block;
}

void ReleaseFar(const FarBlock& block, uint32_t length) {
  if (!block.bytes) return;
  uint32_t start = static_cast<uint32_t>(block.bytes - ConventionalMemory);
  if (start + length == nextFree) nextFree = start;
}

void InstallMultiplexHandler(MultiplexHandler handler) {
  multiplex = handler;
}

void Intr(uint8_t n, RegisterBlock& regs) {
  switch (n) {
    case 0x10:
      VideoBios(regs);
      break;
    case 0x2F:
      if (multiplex) multiplex(regs);
      break;
    case 0x33:
      // Without a driver the vector points at an IRET: nothing changes.
      if (Settings().mouse) MouseDriver(regs);
      break;
  }
}

void ResetConventionalMemory() {
  std::memset(ConventionalMemory, 0, handedOutTop);
  handedOutTop = 0;
  nextFree = kFirstFreeByte;
  multiplex = nullptr;
}
