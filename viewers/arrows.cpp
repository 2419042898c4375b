#include "viewers/arrows.h"

#include "graphics/draw.h"
#include "viewers/picture.h"

uint16_t ArrowState = 0;

// The two rectangles share the column x = 320: whichever is drawn last owns it.
void DrawPrevArrow() {
  ShowPictureRect(198, 400, 123, 81, "tudhat.tad", 0);
}
void DrawNextArrow() {
  ShowPictureRect(320, 400, 123, 81, "tudhat.tad", 9963);
}
void BlankPrevArrow() {
  FillBox(198, 400, 320, 480, 0);
}
void BlankNextArrow() {
  FillBox(320, 400, 442, 480, 0);
}
