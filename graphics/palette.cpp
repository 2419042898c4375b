/*
 * Changes the palette in PaletteBuffer, then sends it whole to the DAC. Fades are paced by the
 * vertical retrace, waits by the BIOS tick count.
 */
#include "graphics/palette.h"

#include <cstring>

#include "graphics/mouse.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/vbios.h"

uint8_t PaletteBuffer[768];

void LoadDac() {
  Int10h_SetDacBlock(0, 256, PaletteBuffer);
}

void BlackPalette() {
  std::memset(PaletteBuffer, 0, sizeof PaletteBuffer);
  LoadDac();
}

void SetPaletteOnRetrace() {
  while (!(InPort(0x3DA) & 0x08)) {
  }
  LoadDac();
}

void FadeOut() {
  // Components are at most 63, so 64 steps reach black; a 10 is there after ten.
  for (int step = 0; step < 64; ++step) {
    for (auto& v : PaletteBuffer) {
      if (v > 0) --v;
    }
    SetPaletteOnRetrace();
  }
}

void WaitTicks(uint32_t n) {
  uint32_t start = BiosTicks();
  // The count starts again from 0 at midnight; a wait across it still lasts n ticks.
  uint64_t target = uint64_t{start} + n;
  for (;;) {
    uint32_t now = BiosTicks();
    uint64_t elapsed = now >= start ? uint64_t{now} : uint64_t{now} + kTicksPerDay;
    if (elapsed >= target) return;
  }
}

void WaitTicksOrClick(int16_t n) {
  // A button still held from an earlier click must not end the wait.
  WaitForRelease();
  if (n < 1) return;
  for (int16_t i = 1; i <= n; ++i) {
    if (LeftButton()) return;
    WaitTicks(1);
  }
}

void HideTextCursor() {
  Int10h_SetCursorShape(0x7F, 0);
}
