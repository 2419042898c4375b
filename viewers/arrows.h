// The two arrow buttons of the bottom bar, drawn from the sprite file; the menu pages and the
// article reader both use them.
#pragma once

#include <cstdint>

// What the screen shows: 0 neither, 1 next only, 2 both, 3 previous only.
extern uint16_t ArrowState;

void DrawPrevArrow();
void DrawNextArrow();
void BlankPrevArrow();
void BlankNextArrow();
