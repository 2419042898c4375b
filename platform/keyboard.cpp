#include "platform/keyboard.h"

#include "platform/machine.h"
#include "platform/textscreen.h"

namespace {

uint16_t buffer[kKeyboardBufferKeys];
int head = 0, count = 0;
bool breakPending = false;
int pendingScan = -1;  // second byte of an extended key
bool lastWaiting = false;

}  // namespace

void ResetKeyboard() {
  head = count = 0;
  breakPending = false;
  pendingScan = -1;
  lastWaiting = false;
}

bool KeyboardHostPush(uint16_t key) {
  if (count == kKeyboardBufferKeys) return false;
  buffer[(head + count) % kKeyboardBufferKeys] = key;
  ++count;
  return true;
}

bool KeyboardHostFull() {
  return count == kKeyboardBufferKeys;
}

void KeyboardHostBreak() {
  breakPending = true;
  head = count = 0;
}

bool BreakPending() {
  return breakPending;
}

void CheckBreak() {
  if (!breakPending) return;
  breakPending = false;
  TextScreenBreakEcho();
  EndProgram(255);
}

bool KeyPressed() {
  bool waiting = pendingScan >= 0 || count > 0;
  PollPoint(waiting != lastWaiting, kNever);
  waiting = pendingScan >= 0 || count > 0;
  lastWaiting = waiting;
  CheckBreak();
  return waiting;
}

uint8_t ReadKey() {
  if (pendingScan >= 0) {
    uint8_t scan = static_cast<uint8_t>(pendingScan);
    pendingScan = -1;
    CheckBreak();
    return scan;
  }
  while (count == 0) {
    PollPoint(false, kNever);
    CheckBreak();
  }
  uint16_t key = buffer[head];
  head = (head + 1) % kKeyboardBufferKeys;
  --count;
  lastWaiting = count > 0;
  CheckBreak();
  Trace("key %04x", key);
  uint8_t ch = key & 0xFF;
  if (ch == 0) pendingScan = key >> 8;
  return ch;
}

void EmptyKeyboardBuffer() {
  while (KeyPressed()) ReadKey();
}
