// PCX pictures of the Scene column: 8 bits, one plane, run-length coded, palette at the end.
#pragma once

#include <cstdint>

void ShowPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height);
