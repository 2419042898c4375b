// The run-time library's console: the 80 x 25 text screen on the colour text buffer and the
// key reads from the BIOS keyboard, with their Ctrl-Break check.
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

// A key is waiting; it is not taken (INT 16h AH=01h).
bool KeyPressed();
// The next character; an extended key gives 0 and then its scan code (INT 16h AH=00h).
uint8_t ReadKey();
// While a key is waiting, read it.
void EmptyKeyboardBuffer();
// Ends the program with exit code 255 when Ctrl-Break was pressed, after "^C" and a line end
// in text mode.
void CheckBreak();

// The run-time library's start: attribute and cursor taken from the screen, no key half read.
void ResetCrt();
