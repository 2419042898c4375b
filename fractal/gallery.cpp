/*
 * Draws a Mandelbrot view for 1 to 9 and the Julia view for any other number, sounds two short
 * tones, then polls until a key or mouse button is pressed.
 */
#include "fractal/gallery.h"

#include "fractal/renderer.h"
#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "platform/crt.h"
#include "platform/speaker.h"
#include "viewers/picture.h"

void FractalScreen(int16_t view) {
  HidePointer();
  // Keys typed before the gallery opened do not stop the drawing.
  EmptyKeyboardBuffer();
  ClearScreen();
  LoadPalette("fractal.pal", 0);
  if (view >= 1 && view <= 9) {
    DrawMandelbrotView(view);
  } else {
    DrawJuliaView();
  }
  SpeakerTone(3000);
  WaitTicks(1);
  SpeakerTone(2500);
  WaitTicks(1);
  SpeakerSilence();
  while (!KeyPressed() && !RightButton() && !LeftButton()) {
  }
  EmptyKeyboardBuffer();
}
