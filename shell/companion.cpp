#include "shell/companion.h"

#include "graphics/mouse.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "viewers/picture.h"

void RunCompanion(const char* fileName, const char* tail, bool redrawMenu) {
  HidePointer();
  SetTextMode();
  EmptyKeyboardBuffer();
  // The child gets the machine's own handlers; its outcome is not looked at.
  DosExecute(fileName, tail);
  RestoreGraphics();
  ShowPicture("alap2.mek");
  if (redrawMenu) RedrawMenuPage();
  ShowPointer();
}
