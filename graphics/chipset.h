// Chipset drivers for cards without a VESA BIOS: mode set and bank select by chipset number.
#pragma once

#include <cstdint>

// 0 = VESA BIOS, 1-26 = the chipset picked in the adapter menu.
extern uint16_t ChipsetNumber;

void SetChipsetMode(uint16_t chipset);
void SelectChipsetBank(uint8_t bank, uint16_t chipset);
