/*
 * Runs an open article in its own event loop: wait for a click, act on the hot area under the
 * pointer, and stop once LeaveReader is set. When the clock or a companion program has used the
 * screen, RedrawPage puts the current page back.
 */
#include "shell/reader.h"

#include "graphics/framebuffer.h"
#include "graphics/layout.h"
#include "graphics/mouse.h"
#include "shell/clockscreen.h"
#include "shell/companion.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "viewers/arrows.h"
#include "viewers/article.h"

uint16_t LeaveReader = 0;

namespace {

// The bottom bar's hot areas and the top strip's.
void HandleClick() {
  uint16_t x = MouseX(), y = MouseY();
  if (kPrevButton.Contains(x, y) && PageNumber != 1) DrawPreviousPage();
  if (kNextButton.Contains(x, y) && PageNumber < PageCount) DrawNextPage();
  if (kBackButton.Contains(x, y)) LeaveReader = 1;
  if (kExitButton.Contains(x, y)) {
    // Shutdown doesn't return, so the close after the loop in ShowArticle would not be reached.
    CloseArticle();
    Shutdown();
  }
  if (kClockButton.Contains(x, y)) {
    WaitForRelease();
    HidePointer();
    ClearContentArea();
    ClockScreen();
    ShowPointer();
    RedrawPage();
  }
  if (kCdButton.Contains(x, y)) {
    RunCompanion("krg.prg", "", false);
    // RunCompanion has just redrawn the background with both arrows; the state must say so before
    // the page is redrawn.
    ArrowState = 2;
    RedrawPage();
  }
  if (kRotozoomLeft.Contains(x, y)) {
    WaitForRelease();
    RunCompanion("durudare.v6", "", false);
    ArrowState = 2;
    RedrawPage();
  }
  if (kRotozoomRight.Contains(x, y)) {
    WaitForRelease();
    RunCompanion("durudare.v6", "a", false);
    ArrowState = 2;
    RedrawPage();
  }
}

}  // namespace

void ShowArticle(int16_t lineCount, const char* articleName, uint32_t storeOffset) {
  if (!OpenArticle(lineCount, articleName, storeOffset)) return;
  LeaveReader = 0;
  for (;;) {
    TrackToFreshClick();
    HandleClick();
    if (LeaveReader == 1) {
      ShowMenuPage();
      break;
    }
  }
  CloseArticle();
}
