// The four menu pages and the hot areas of the menu screen.
#pragma once

#include <cstdint>

#include "viewers/arrows.h"

constexpr int kMenuRows = 14;
constexpr int kMenuColumns = 8;
constexpr int kMenuRowLength = 33;

// A column: 14 length-prefixed rows of at most 33 characters.
struct MenuColumn {
  uint8_t rows[kMenuRows][kMenuRowLength + 1];
};
extern const MenuColumn MenuTables[kMenuColumns];

extern uint16_t MenuPage;  // 1-4

void DrawMenuColumns(uint16_t page);
void ShowMenuPage();
void RedrawMenuPage();
// The code of the menu row under the pointer, or 0; runs the buttons' actions itself.
uint8_t MenuHit();
