// Boxes, lines, ellipses and 8 x 16 text on the banked frame buffer. Nothing clips.
#pragma once

#include <cstdint>

// Low byte: the colour of glyph pixels.
extern uint16_t TextColour;
// The character that `DrawChar` and `DrawCharDouble` draw.
extern uint8_t CurrentChar;

// Length-prefixed string: a length byte and up to 255 code page 852 characters.
struct PString {
  uint8_t length = 0;
  uint8_t text[255] = {};
};
// A length-prefixed string from a code page 852 C string (cut at 255 characters).
PString MakePString(const char* cp852);
// Appends code page 852 text, or a number in decimal with at least `digits` digits.
void AppendText(PString& s, const char* cp852);
void AppendText(PString& s, const uint8_t* string);  // string[0] is the length
void AppendDecimal(PString& s, uint32_t value, int digits = 1);

void FillBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
void DrawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
void HorizontalLine(uint16_t x, uint16_t y, uint16_t length, uint8_t colour);
void DrawEllipse(uint16_t cx, uint16_t cy, int16_t rx, int16_t ry, uint8_t colour);
void FillEllipse(uint16_t cx, uint16_t cy, int16_t rx, int16_t ry, uint8_t colour);
void DrawChar(uint16_t x, uint16_t y);
void DrawText(uint16_t x, uint16_t y, const uint8_t* string);  // string[0] is the length
void DrawCharDouble(uint16_t x, uint16_t y);
void DrawTextDouble(uint16_t x, uint16_t y, const uint8_t* string);

inline void DrawText(uint16_t x, uint16_t y, const PString& s) {
  DrawText(x, y, &s.length);
}
inline void DrawTextDouble(uint16_t x, uint16_t y, const PString& s) {
  DrawTextDouble(x, y, &s.length);
}

// Change of linear address for one line step, by (ys + 1) * 3 + (xs + 1).
extern const int32_t LineStepTable[9];
