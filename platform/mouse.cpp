#include "platform/mouse.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/video.h"

namespace {

struct MouseDriver {
  int x = 0, y = 0;
  int minX = 0, maxX = 639, minY = 0, maxY = 199;
  uint16_t buttons = 0;
  // Last answer of function 0003h, to notice a program that polls an idle mouse.
  uint16_t lastButtons = 0xFFFF;
  int lastX = -1, lastY = -1;
};
MouseDriver driver;
uint32_t stateReads = 0;

void Clamp() {
  driver.x = std::clamp(driver.x, driver.minX, std::max(driver.minX, driver.maxX));
  driver.y = std::clamp(driver.y, driver.minY, std::max(driver.minY, driver.maxY));
}

}  // namespace

void ResetMouseHardware() {
  driver = MouseDriver{};
}

uint16_t Int33h_Reset(uint16_t* buttons) {
  if (!Settings().mouse) return 0;
  NoteProgress();
  uint16_t held = driver.buttons;
  driver = MouseDriver{};
  driver.buttons = held;
  driver.maxX = Display.width - 1;
  driver.maxY = Display.height - 1;
  driver.x = Display.width / 2;
  driver.y = Display.height / 2;
  *buttons = 2;
  return 0xFFFF;
}

void Int33h_GetState(uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  *bx = driver.buttons;
  *cx = static_cast<uint16_t>(driver.x);
  *dx = static_cast<uint16_t>(driver.y);
  bool changed =
      driver.buttons != driver.lastButtons || driver.x != driver.lastX || driver.y != driver.lastY;
  driver.lastButtons = driver.buttons;
  driver.lastX = driver.x;
  driver.lastY = driver.y;
  PollPoint(changed, kNever);
  // The host may have fed new input during the poll: answer with the state after it.
  *bx = driver.buttons;
  *cx = static_cast<uint16_t>(driver.x);
  *dx = static_cast<uint16_t>(driver.y);
  ++stateReads;
}

uint32_t MouseStateReads() {
  return stateReads;
}

void Int33h_SetPosition(uint16_t cx, uint16_t dx) {
  if (!Settings().mouse) return;
  NoteProgress();
  driver.x = static_cast<int16_t>(cx);
  driver.y = static_cast<int16_t>(dx);
  Clamp();
}

void Int33h_SetHorizontalLimits(uint16_t min, uint16_t max) {
  if (!Settings().mouse) return;
  NoteProgress();
  driver.minX = std::min<int>(static_cast<int16_t>(min), static_cast<int16_t>(max));
  driver.maxX = std::max<int>(static_cast<int16_t>(min), static_cast<int16_t>(max));
  Clamp();
}

void Int33h_SetVerticalLimits(uint16_t min, uint16_t max) {
  if (!Settings().mouse) return;
  NoteProgress();
  driver.minY = std::min<int>(static_cast<int16_t>(min), static_cast<int16_t>(max));
  driver.maxY = std::max<int>(static_cast<int16_t>(min), static_cast<int16_t>(max));
  Clamp();
}

void MouseHostMove(int x, int y) {
  driver.x = x;
  driver.y = y;
  Clamp();
}

void MouseHostButtons(uint16_t buttons) {
  driver.buttons = buttons & 3;
}
