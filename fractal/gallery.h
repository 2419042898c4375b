// The fractal gallery screen: clear, palette, draw a view, beep, wait, back to the menu.
#pragma once

#include <cstdint>

void FractalScreen(int16_t view);
