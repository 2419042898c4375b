// Choosing how to reach the 640 x 480 x 256 display: VESA BIOS, or the chipset in "km.cfg".
#pragma once

#include <cstdint>

extern uint8_t ChipsetKey;

void StartGraphics();
void ChipsetMenu();
void ChipsetFromKey();
void TitleScroller();
