/*
 * Runs the magazine from start-up to exit. Kolibrimag records the start time, sets up graphics,
 * shows the opening pictures and the first menu page, then sends each click through MenuHit to
 * RunMenuAction until QuitRequested is 1. RunMenuAction picks the viewer from the dispatch table,
 * and Shutdown ends the program.
 */
#include "shell/shell.h"

#include "fractal/gallery.h"
#include "graphics/draw.h"
#include "graphics/framebuffer.h"
#include "graphics/layout.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vbios.h"
#include "shell/adapter.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/reader.h"
#include "viewers/pcx.h"
#include "viewers/picture.h"

TimeOfDay StartTime;
uint16_t QuitRequested = 0;

void RecordStartTime() {
  DosTime t = DosGetTime();
  StartTime = TimeOfDay{t.hour, t.minute, t.second, t.hundredths};
}

void PlayIntro() {
  LoadPalette("kmlogo.mek", kMekPixelBytes);
  ShowPictureRect(238, 275, 184, 163, "tudhat.tad", 19926);
  WaitTicks(30);
  ShowPictureRect(33, 192, 252, 235, "tudhat.tad", 49918);
  WaitTicks(30);
  ShowPictureRect(365, 198, 235, 235, "tudhat.tad", 109138);
  WaitTicks(30);
  ShowPictureRect(103, 83, 438, 59, "tudhat.tad", 164363);
  WaitTicksOrClick(100);
}

void SetTextMode() {
  Int10h_SetMode(0x03);
}

void ClosingWipe() {
  // Black lines close in from all four edges. Rows i and 479 - i meet in the middle at 239 and
  // 240, so the whole height is covered.
  for (uint16_t i = 0; i <= 240; ++i) {
    DrawLine(0, i, 639, i, 0);
    DrawLine(0, static_cast<uint16_t>(479 - i), 639, static_cast<uint16_t>(479 - i), 0);
    DrawLine(i, i, i, static_cast<uint16_t>(479 - i), 0);
    DrawLine(static_cast<uint16_t>(639 - i), i, static_cast<uint16_t>(639 - i),
             static_cast<uint16_t>(479 - i), 0);
  }
}

// Sets the mouse up again after the mode change and puts the pointer at its home position. Nothing
// is drawn here; the caller repaints the screen.
void RestoreGraphics() {
  SetGraphicsMode();
  ResetMouse();
  SetMouseRange();
  SetMousePosition(kPointerHomeX, kPointerHomeY);
}

namespace {

// The way back from a full-screen view: the background with both arrow buttons, a pause, the
// menu page on it.
void BackToMenuPage() {
  ShowPicture("alap2.mek");
  Delay(100);
  RedrawMenuPage();
  ShowPointer();
}

}  // namespace

void RunMenuAction(uint8_t code) {
  const DispatchEntry* e = FindDispatchEntry(code);
  if (!e) return;
  switch (e->action) {
    case MenuAction::Article:
      // ShowArticle brings back the menu page itself, so BackToMenuPage isn't needed here.
      ShowArticle(e->lines, e->file, e->offset);
      break;
    case MenuAction::Picture:
      if (ViewPicture(e->file)) BackToMenuPage();
      break;
    case MenuAction::Pcx:
      if (ShowPcx(e->file, e->x, e->y, e->width, e->height)) BackToMenuPage();
      break;
    case MenuAction::Fractal:
      FractalScreen(e->view);
      BackToMenuPage();
      break;
  }
}

void Shutdown() {
  HidePointer();
  ShowPicture("ejjel.mek");
  WaitTicksOrClick(100);
  ClosingWipe();
  SetTextMode();
  EmptyKeyboardBuffer();
  EndProgram(0);
}

void Kolibrimag() {
  RecordStartTime();
  StartGraphics();
  // Exactly one word on the command line skips the intro.
  if (CommandWordCount() != 1) PlayIntro();
  ShowPicture("napos.mek");
  WaitTicksOrClick(100);
  ShowPicture("alap2.mek");
  BlankPrevArrow();
  ArrowState = 1;
  DrawMenuColumns(1);
  MenuPage = 1;
  SetMousePosition(kPointerHomeX, kPointerHomeY);
  ShowPointer();
  do {
    TrackToFreshClick();
    // Code 0 finds no dispatch entry, so a click on a button or empty space runs nothing further.
    RunMenuAction(MenuHit());
  } while (QuitRequested != 1);
  Shutdown();
}
