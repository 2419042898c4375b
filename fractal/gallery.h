// The fractal gallery screen: clear, palette, draw a view, beep, wait for a key or a button;
// returns with the pointer hidden and the keyboard emptied.
#pragma once

#include <cstdint>

void FractalScreen(int16_t view);
