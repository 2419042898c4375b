#include "graphics/chipset.h"

uint16_t ChipsetNumber = 0;

void SetChipsetMode(uint16_t) {}

void SelectChipsetBank(uint8_t, uint16_t) {}
