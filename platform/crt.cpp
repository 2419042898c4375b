#include "platform/crt.h"

#include <cstring>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vbios.h"
#include "platform/video.h"

uint8_t TextAttr = 0x07;

namespace {

// The cursor, 0-based, kept where the BIOS keeps it so that a mode set homes it.
int column = 0, row = 0;
int pendingScan = -1;  // second byte of an extended key
bool lastWaiting = false;

void LoadCursor() {
  column = Display.cursorColumn < kTextColumns ? Display.cursorColumn : 0;
  row = Display.cursorRow < kTextRows ? Display.cursorRow : 0;
}

void SyncCursor() {
  Int10h_SetCursorPosition(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

// A cell of the text buffer.
void PutCell(int r, int c, uint8_t ch, uint8_t attribute) {
  const uint32_t at = static_cast<uint32_t>(r * 160 + c * 2);
  TextWrite(at, ch);
  TextWrite(at + 1, attribute);
}

void ScrollUp(int fromRow) {
  TextMove(static_cast<uint32_t>(fromRow * 160), static_cast<uint32_t>((fromRow + 1) * 160),
           static_cast<uint32_t>((kTextRows - 1 - fromRow) * 160));
  for (int c = 0; c < kTextColumns; ++c) PutCell(kTextRows - 1, c, ' ', TextAttr);
}

void LineFeed() {
  if (++row == kTextRows) {
    row = kTextRows - 1;
    ScrollUp(0);
  }
}

void Put(uint8_t c) {
  switch (c) {
    case 7:
      return;
    case 8:
      if (column > 0) --column;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      column = 0;
      return;
    default:
      PutCell(row, column, c, TextAttr);
      if (++column == kTextColumns) {
        column = 0;
        LineFeed();
      }
  }
}

// Blanks the cell before the cursor and steps back onto it, up a row after a wrap.
void EraseBack() {
  CheckBreak();
  LoadCursor();
  if (column > 0) {
    --column;
  } else if (row > 0) {
    --row;
    column = kTextColumns - 1;
  } else {
    return;
  }
  PutCell(row, column, ' ', TextAttr);
  SyncCursor();
}

// Ctrl-Break: "^C" and a line end, in text mode.
void BreakEcho() {
  if (Display.kind != DisplayKind::Text) return;
  LoadCursor();
  for (const char* p = "^C\r\n"; *p; ++p) Put(static_cast<uint8_t>(*p));
  SyncCursor();
}

}  // namespace

void CheckBreak() {
  if (!TakeBreak()) return;
  BreakEcho();
  EndProgram(255);
}

bool KeyPressed() {
  bool waiting = pendingScan >= 0 || KeyboardKeyWaiting();
  PollPoint(waiting != lastWaiting, kNever);
  waiting = pendingScan >= 0 || KeyboardKeyWaiting();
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
  while (!KeyboardKeyWaiting()) {
    PollPoint(false, kNever);
    CheckBreak();
  }
  uint16_t key = KeyboardTakeKey();
  lastWaiting = KeyboardKeyWaiting();
  CheckBreak();
  Trace("key %04x", key);
  uint8_t ch = key & 0xFF;
  if (ch == 0) pendingScan = key >> 8;
  return ch;
}

void EmptyKeyboardBuffer() {
  while (KeyPressed()) ReadKey();
}

void ResetCrt() {
  pendingScan = -1;
  lastWaiting = false;
  LoadCursor();
  TextAttr = TextBuffer[row * 160 + column * 2 + 1] & 0x7F;
}

void TextColor(uint8_t colour) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | (colour & 0x8F));
  if (colour > 15) TextAttr |= 0x80;
}

void TextBackground(uint8_t colour) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((colour & 7) << 4));
}

void ClrScr() {
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) PutCell(r, c, ' ', TextAttr);
  }
  column = row = 0;
  SyncCursor();
}

void GotoXY(int x, int y) {
  if (x < 1 || x > kTextColumns || y < 1 || y > kTextRows) return;
  column = x - 1;
  row = y - 1;
  SyncCursor();
}

int WhereX() {
  LoadCursor();
  return column + 1;
}

int WhereY() {
  LoadCursor();
  return row + 1;
}

void WriteText(const char* text, uint32_t length) {
  CheckBreak();
  LoadCursor();
  for (uint32_t i = 0; i < length; ++i) Put(static_cast<uint8_t>(text[i]));
  SyncCursor();
}

void WriteString(const char* text) {
  WriteText(text, static_cast<uint32_t>(std::strlen(text)));
}

void WriteLine(const char* text) {
  WriteString(text);
  WriteText("\r\n", 2);
}

void DelLine() {
  CheckBreak();
  LoadCursor();
  ScrollUp(row);
}

uint32_t ReadLine(char* line, uint32_t capacity) {
  uint32_t length = 0;
  for (;;) {
    uint8_t c = ReadKey();
    if (c == 0) {
      ReadKey();  // an extended key: ignored
      continue;
    }
    if (c == 13) break;
    if (c == 8 || c == 27) {
      uint32_t keep = c == 8 && length > 0 ? length - 1 : 0;
      for (; length > keep; --length) EraseBack();
    } else if (c >= 32 && length + 1 < capacity) {
      line[length++] = static_cast<char>(c);
      WriteText(reinterpret_cast<const char*>(&c), 1);
    }
  }
  if (capacity > 0) line[length] = 0;
  WriteText("\r\n", 2);
  return length;
}
