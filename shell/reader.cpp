#include "shell/reader.h"

#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "shell/clockscreen.h"
#include "shell/companion.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "viewers/arrows.h"
#include "viewers/article.h"

uint16_t LeaveReader = 0;

namespace {

// The bottom bar's hot areas and the top strip's, inclusive bounds.
void HandleClick() {
  uint16_t x = MouseX(), y = MouseY();
  bool bar = 408 <= y && y <= 475;
  bool strip = 11 <= y && y <= 69;
  if (bar && 205 <= x && x <= 311 && PageNumber != 1) DrawPreviousPage();
  if (bar && 328 <= x && x <= 434 && PageNumber < PageCount) DrawNextPage();
  if (bar && 124 <= x && x <= 182) LeaveReader = 1;
  if (bar && 461 <= x && x <= 529) {
    CloseArticle();
    Shutdown();
  }
  if (bar && 561 <= x && x <= 633) {
    WaitForRelease();
    HidePointer();
    ClearContentArea();
    ClockScreen();
    ShowPointer();
    RedrawPage();
  }
  if (bar && 19 <= x && x <= 89) {
    RunCompanion("krg.prg", "", false);
    ArrowState = 2;
    RedrawPage();
  }
  if (strip && 11 <= x && x <= 329) {
    WaitForRelease();
    RunCompanion("durudare.v6", "", false);
    ArrowState = 2;
    RedrawPage();
  }
  if (strip && 331 <= x && x <= 609) {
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
