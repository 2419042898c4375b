// Choosing how to reach the 640 x 480 x 256 display: VESA BIOS, or the chipset in "km.cfg".
#pragma once

#include <cstdint>

extern uint8_t ChipsetKey;

// The chipset number of a menu key (either case; 'v' is 0, the VESA BIOS), or -1 when the key
// is not in the menu.
constexpr int ChipsetForKey(uint8_t key) {
  constexpr char kKeys[] = "123456789abcdefghijklmnopq";
  if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');
  if (key == 'v') return 0;
  for (int i = 0; kKeys[i]; ++i) {
    if (kKeys[i] == key) return i + 1;
  }
  return -1;
}

void StartGraphics();
void ChipsetMenu();
void ChipsetFromKey();
void TitleScroller();
