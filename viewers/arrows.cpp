/*
 * Paints or blanks the two arrow buttons at their fixed screen areas, reading the sprite from its
 * file again on every draw; callers keep `ArrowState` up to date themselves, as nothing here
 * changes it.
 */
#include "viewers/arrows.h"

#include "graphics/draw.h"
#include "graphics/layout.h"
#include "viewers/picture.h"

uint16_t ArrowState = 0;

namespace {

// The sprites' offsets in the sprite file.
constexpr uint32_t kPrevSprite = 0, kNextSprite = 9963;

void Draw(const ScreenArea& a, uint32_t offset) {
  ShowPictureRect(a.x1, a.y1, a.Width(), a.Height(), "tudhat.tad", offset);
}

void Blank(const ScreenArea& a) {
  FillBox(a.x1, a.y1, a.x2, a.y2, 0);
}

}  // namespace

void DrawPrevArrow() {
  Draw(kPrevArrowArea, kPrevSprite);
}
void DrawNextArrow() {
  Draw(kNextArrowArea, kNextSprite);
}
void BlankPrevArrow() {
  Blank(kPrevArrowArea);
}
void BlankNextArrow() {
  Blank(kNextArrowArea);
}
