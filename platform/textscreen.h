// The run-time library's 80 x 25 text screen on the colour text buffer.
#pragma once

#include <cstdint>

// Attribute of the characters written: blink, background, foreground.
extern uint8_t TextAttr;

void TextColor(uint8_t colour);       // 0-15, +128 blinks
void TextBackground(uint8_t colour);  // 0-7
void ClrScr();
// Cursor position, 1-based.
void GotoXY(int column, int row);
int WhereX();
int WhereY();
// Teletype output: CR, LF, backspace and bell act; other bytes are shown; wraps at column 80
// and scrolls at the bottom.
void WriteText(const char* text, uint32_t length);
void WriteString(const char* text);
void WriteLine(const char* text);
// Deletes the cursor's row; the rows below move up and row 25 is blanked.
void DelLine();
// Line input of at most `capacity - 1` characters, echoed in the current colour; Backspace
// deletes the last one, Esc all of them, other control and extended keys are ignored, Enter ends
// it and moves to the next line. `line` ends with a 0; returns the length.
uint32_t ReadLine(char* line, uint32_t capacity);

// Ctrl-Break: "^C" and a line end, in text mode.
void TextScreenBreakEcho();

// The run-time library's start: attribute and cursor taken from the screen.
void ResetTextScreen();
