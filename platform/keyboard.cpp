#include "platform/keyboard.h"

#include "platform/machine.h"
#include "platform/speaker.h"

namespace {

uint16_t buffer[kKeyboardBufferKeys];
int head = 0, count = 0;
bool breakPending = false;

}  // namespace

void ResetKeyboard() {
  head = count = 0;
  breakPending = false;
}

bool KeyboardKeyWaiting() {
  return count > 0;
}

uint16_t KeyboardTakeKey() {
  uint16_t key = buffer[head];
  head = (head + 1) % kKeyboardBufferKeys;
  --count;
  NoteProgress();
  return key;
}

bool KeyboardHostPush(uint16_t key) {
  if (count == kKeyboardBufferKeys) {
    // The BIOS drops a key that finds its buffer full, and says so with a beep.
    Trace("key %04x dropped", key);
    SpeakerBiosBeep();
    return false;
  }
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

bool TakeBreak() {
  bool pending = breakPending;
  breakPending = false;
  return pending;
}
