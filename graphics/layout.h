// The magazine screen's layout: where the content, the bottom bar's buttons, the page-number
// boxes and the top strip stand. The menu, the article reader and their tests read it here.
#pragma once

#include <cstdint>

// A rectangle of the 640 x 480 screen, both corners inside it.
struct ScreenArea {
  uint16_t x1, y1, x2, y2;
  constexpr bool Contains(int x, int y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
  constexpr uint16_t Width() const { return static_cast<uint16_t>(x2 - x1 + 1); }
  constexpr uint16_t Height() const { return static_cast<uint16_t>(y2 - y1 + 1); }
  constexpr int CentreX() const { return (x1 + x2) / 2; }
  constexpr int CentreY() const { return (y1 + y2) / 2; }
};

// Rows 100-381, whole width: the menu columns, the article pages and the clock face.
inline constexpr ScreenArea kContentArea{0, 100, 639, 381};

// The two arrow buttons, drawn from the sprite file and blacked out as these rectangles. They
// share the column x = 320: whichever is drawn last owns it.
inline constexpr ScreenArea kPrevArrowArea{198, 400, 320, 480};
inline constexpr ScreenArea kNextArrowArea{320, 400, 442, 480};
// The boxes of the page count and the page number, text 2 pixels in from the corner. Their last
// row is shared with the arrow buttons.
inline constexpr ScreenArea kPageCountBox{248, 383, 276, 400};
inline constexpr ScreenArea kPageNumberBox{373, 383, 401, 400};

// Hot areas. The menu tests them with strict bounds (407 < y < 476, 460 < x < 530, ...) and the
// article reader with inclusive ones (408 <= y <= 475, 461 <= x <= 529, ...): the same pixels,
// written here inclusively.
inline constexpr uint16_t kBarTop = 408, kBarBottom = 475;
inline constexpr ScreenArea kCdButton{19, kBarTop, 89, kBarBottom};
inline constexpr ScreenArea kBackButton{124, kBarTop, 182, kBarBottom};  // the reader's only
inline constexpr ScreenArea kPrevButton{205, kBarTop, 311, kBarBottom};
inline constexpr ScreenArea kNextButton{328, kBarTop, 434, kBarBottom};
inline constexpr ScreenArea kExitButton{461, kBarTop, 529, kBarBottom};
inline constexpr ScreenArea kClockButton{561, kBarTop, 633, kBarBottom};
// The top strip's halves start the rotozoom without and with its argument.
inline constexpr ScreenArea kRotozoomLeft{11, 11, 329, 69};
inline constexpr ScreenArea kRotozoomRight{331, 11, 609, 69};

// The menu's two columns of 14 rows: the text of row i (1-14) stands at y = top + pitch (i - 1),
// and a row is hit strictly inside its band from 4 pixels above that to 4 above the next row, and
// strictly between the column's left edge and that plus its width.
inline constexpr uint16_t kMenuLeftX = 24, kMenuRightX = 344, kMenuColumnWidth = 264;
inline constexpr uint16_t kMenuRowTop = 100, kMenuRowPitch = 20;

// Where the pointer stands when the menu first shows and after a companion program.
inline constexpr uint16_t kPointerHomeX = 310, kPointerHomeY = 240;
