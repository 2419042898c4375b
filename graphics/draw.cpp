#include "graphics/draw.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/font8x16.h"
#include "graphics/framebuffer.h"
#include "platform/video.h"

uint16_t TextColour = 245;
uint8_t CurrentChar = 0;

const int32_t LineStepTable[9] = {-641, -640, -639, -1, 0, 1, 639, 640, 641};

PString MakePString(const char* cp852) {
  PString s;
  size_t n = std::strlen(cp852);
  s.length = static_cast<uint8_t>(n > 255 ? 255 : n);
  std::memcpy(s.text, cp852, s.length);
  return s;
}

void AppendText(PString& s, const char* cp852) {
  for (const char* p = cp852; *p && s.length < 255; ++p)
    s.text[s.length++] = static_cast<uint8_t>(*p);
}

void AppendText(PString& s, const uint8_t* string) {
  for (int i = 1; i <= string[0] && s.length < 255; ++i) s.text[s.length++] = string[i];
}

void AppendDecimal(PString& s, uint32_t value, int digits) {
  char text[12];
  int n = 0;
  do {
    text[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 || n < digits);
  while (n > 0 && s.length < 255) s.text[s.length++] = static_cast<uint8_t>(text[--n]);
}

namespace {

// Writes `count` bytes from window offset `*offset` on, moving to the next bank at each wrap.
void WriteRun(uint32_t* offset, uint32_t count, uint8_t colour) {
  while (count > 0) {
    uint32_t room = kBankSize - *offset;
    uint32_t n = count < room ? count : room;
    WindowFill(*offset, colour, n);
    *offset += n;
    count -= n;
    if (*offset == kBankSize) {
      *offset = 0;
      NextBank();
    }
  }
}

// Half-width of ellipse row i, in extended precision.
int16_t HalfWidth(int16_t rx, int16_t r, int16_t i) {
  int16_t q = static_cast<int16_t>(r * r);
  long double d = static_cast<long double>(i) - 0.5L;
  long double w = (static_cast<long double>(rx) / static_cast<long double>(r)) *
                  std::sqrt(static_cast<long double>(q) - d * d);
  return static_cast<int16_t>(std::trunc(w));
}

}  // namespace

void FillBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
  if (x1 >= x2) std::swap(x1, x2);
  if (y1 >= y2) std::swap(y1, y2);
  uint32_t w = uint32_t{x2} - x1 + 1;
  uint32_t h = uint32_t{y2} - y1 + 1;
  uint32_t a = uint32_t{y1} * 640 + x1;
  CurrentBank = static_cast<uint8_t>(a >> 16);
  SetBank();
  uint32_t offset = a & 0xFFFF;
  for (uint32_t row = 0; row < h; ++row) {
    WriteRun(&offset, w, colour);
    offset += 640 - w;
    if (offset >= kBankSize) {
      offset -= kBankSize;
      NextBank();
    }
  }
}

void DrawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
  PutPixel(x1, y1, colour);
  uint32_t address = uint32_t{y1} * 640 + x1;
  int xs = x2 >= x1 ? 1 : -1, ys = y2 >= y1 ? 1 : -1;
  uint32_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  uint32_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  uint32_t major, minor;
  int straight;
  if (dx < dy) {
    major = dy;
    minor = dx;
    straight = (ys + 1) * 3 + 1;
  } else {
    if (dx == 0) return;
    major = dx;
    minor = dy;
    straight = 1 * 3 + (xs + 1);
  }
  int diagonal = (ys + 1) * 3 + (xs + 1);
  uint32_t e = major / 2;
  for (uint32_t n = 0; n < major; ++n) {
    e += minor;
    int step;
    if (e >= major) {
      e -= major;
      step = diagonal;
    } else {
      step = straight;
    }
    address = static_cast<uint32_t>(static_cast<int64_t>(address) + LineStepTable[step]);
    uint8_t bank = static_cast<uint8_t>(address >> 16);
    if (bank != CurrentBank) {
      CurrentBank = bank;
      SetBank();
    }
    WindowWrite(address & 0xFFFF, colour);
  }
}

void HorizontalLine(uint16_t x, uint16_t y, uint16_t length, uint8_t colour) {
  if (length == 0) return;
  PutPixel(x, y, colour);
  if (length == 1) return;
  uint32_t offset = ((uint32_t{y} * 640 + x) & 0xFFFF) + 1;
  if (offset == kBankSize) {
    offset = 0;
    NextBank();
  }
  WriteRun(&offset, length - 1u, colour);
}

void DrawEllipse(uint16_t cx, uint16_t cy, int16_t rx, int16_t ry, uint8_t colour) {
  int16_t r = static_cast<int16_t>(ry - 1);
  int16_t prev = rx, n = rx;
  auto plot4 = [&](int j, int i) {
    PutPixel(static_cast<uint16_t>(cx + j), static_cast<uint16_t>(cy + i), colour);
    PutPixel(static_cast<uint16_t>(cx - j), static_cast<uint16_t>(cy + i), colour);
    PutPixel(static_cast<uint16_t>(cx + j), static_cast<uint16_t>(cy - i), colour);
    PutPixel(static_cast<uint16_t>(cx - j), static_cast<uint16_t>(cy - i), colour);
  };
  for (int16_t i = 0; i <= r; ++i) {
    n = HalfWidth(rx, r, i);
    for (int j = n; j <= prev; ++j) plot4(j, i);
    prev = n;
  }
  for (int j = 0; j <= n; ++j) plot4(j, ry);
}

void FillEllipse(uint16_t cx, uint16_t cy, int16_t rx, int16_t ry, uint8_t colour) {
  int16_t r = static_cast<int16_t>(ry - 1);
  int16_t n = rx;
  for (int16_t i = 0; i <= r; ++i) {
    n = HalfWidth(rx, r, i);
    HorizontalLine(static_cast<uint16_t>(cx - n), static_cast<uint16_t>(cy + i),
                   static_cast<uint16_t>(2 * n), colour);
    HorizontalLine(static_cast<uint16_t>(cx - n), static_cast<uint16_t>(cy - i),
                   static_cast<uint16_t>(2 * n), colour);
  }
  HorizontalLine(static_cast<uint16_t>(cx - n), static_cast<uint16_t>(cy + ry),
                 static_cast<uint16_t>(2 * n), colour);
  HorizontalLine(static_cast<uint16_t>(cx - n), static_cast<uint16_t>(cy - ry),
                 static_cast<uint16_t>(2 * n), colour);
}

void DrawChar(uint16_t x, uint16_t y) {
  uint8_t colour = static_cast<uint8_t>(TextColour & 0xFF);
  for (int r = 0; r < 16; ++r) {
    uint8_t g = Font8x16[CurrentChar * 16 + r];
    for (int k = 7; k >= 0; --k) {
      if (g & (1 << k)) {
        PutPixel(static_cast<uint16_t>(x + 7 - k), static_cast<uint16_t>(y + r), colour);
      }
    }
  }
}

void DrawCharDouble(uint16_t x, uint16_t y) {
  uint8_t colour = static_cast<uint8_t>(TextColour & 0xFF);
  for (int r = 0; r < 16; ++r) {
    uint8_t g = Font8x16[CurrentChar * 16 + r];
    for (int k = 7; k >= 0; --k) {
      if (!(g & (1 << k))) continue;
      uint16_t px = static_cast<uint16_t>(x + 2 * (7 - k)), py = static_cast<uint16_t>(y + 2 * r);
      PutPixel(px, py, colour);
      PutPixel(static_cast<uint16_t>(px + 1), py, colour);
      PutPixel(px, static_cast<uint16_t>(py + 1), colour);
      PutPixel(static_cast<uint16_t>(px + 1), static_cast<uint16_t>(py + 1), colour);
    }
  }
}

void DrawText(uint16_t x, uint16_t y, const uint8_t* string) {
  for (int i = 1; i <= string[0]; ++i) {
    CurrentChar = string[i];
    DrawChar(static_cast<uint16_t>(x + 8 * (i - 1)), y);
  }
}

void DrawTextDouble(uint16_t x, uint16_t y, const uint8_t* string) {
  for (int i = 1; i <= string[0]; ++i) {
    CurrentChar = string[i];
    DrawCharDouble(static_cast<uint16_t>(x + 16 * (i - 1)), y);
  }
}
