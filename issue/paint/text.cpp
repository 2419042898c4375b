/*
 * Turns text into stroke polylines: bytes become code points, an accented letter is split into
 * base and mark, the font's glyph string is parsed into strokes, and these are placed side by
 * side, slanted and scaled. Measuring and drawing share this one layout, so they agree on widths.
 * Glyph strings describe centre lines only; thickness comes when the strokes are added to a field
 * with the pen's radius, and the spacing allows for that radius on both sides.
 */
#include "issue/paint/text.h"

#include <cmath>
#include <cstdlib>

namespace paint {

namespace {

// The baseline is y = 10 and descenders reach about 13. An arc starts a new stroke, so a line
// leading into it must end where the arc begins if the two are to join; a line after it goes on
// from the arc's end.
const char* RoundGlyph(uint32_t c) {
  switch (c) {
    case 'A':
      return "M0 10 L3.2 0 L6.4 10 M1.3 6.6 L5.1 6.6 W6.4";
    case 'B':
      return "M0 10 L0 0 L3.3 0 A3.3 2.5 2.5 2.5 -90 90 L0 5 M3.3 5 L3.7 5 A3.7 7.5 2.5 2.5 -90 90 "
             "L0 10 W6.2";
    case 'C':
      // Falling angles sweep from the upper right over the top and left to the lower right: -320
      // is the same direction as 40, which leaves 80 degrees open on the right.
      return "A3.6 5 3.6 5 -40 -320 W6.6";
    case 'D':
      return "M0 0 L0 10 L2.2 10 A2.2 5 4 5 90 -90 L0 0 W6.2";
    case 'E':
      return "M5.4 0 L0 0 L0 10 L5.4 10 M0 5 L4.4 5 W5.4";
    case 'F':
      return "M5.4 0 L0 0 L0 10 M0 5 L4.4 5 W5.4";
    case 'G':
      return "A3.6 5 3.6 5 -40 -360 L3.8 5 W7.2";
    case 'H':
      return "M0 0 L0 10 M6 0 L6 10 M0 5 L6 5 W6";
    case 'I':
      // The ink of a bare upright comes wholly from the pen's thickness, so its advance is 0.
      return "M0 0 L0 10 W0";
    case 'J':
      return "M4 0 L4 7 A2 7 2 3 0 180 W4";
    case 'K':
      return "M0 0 L0 10 M5.6 0 L0 6.2 M1.9 4.1 L5.9 10 W5.9";
    case 'L':
      return "M0 0 L0 10 L5 10 W5";
    case 'M':
      return "M0 10 L0 0 L3.6 7.4 L7.2 0 L7.2 10 W7.2";
    case 'N':
      return "M0 10 L0 0 L6 10 L6 0 W6";
    case 'O':
      return "A3.6 5 3.6 5 0 360 W7.2";
    case 'P':
      return "M0 10 L0 0 L3.3 0 A3.3 2.9 2.9 2.9 -90 90 L0 5.8 W6.2";
    case 'Q':
      return "A3.6 5 3.6 5 0 360 M4.4 7.2 L7.4 10.6 W7.2";
    case 'R':
      return "M0 10 L0 0 L3.3 0 A3.3 2.9 2.9 2.9 -90 90 L0 5.8 M3 5.8 L6.2 10 W6.2";
    case 'S':
      // The bowls meet at (3, 5.1): the first ends at 2.55 + 2.55 and the second starts at 7.55 -
      // 2.45. Changing one centre or radius means changing the other.
      return "A3 2.55 2.8 2.55 -30 -270 A3 7.55 3 2.45 -90 150 W6";
    case 'T':
      return "M0 0 L6.4 0 M3.2 0 L3.2 10 W6.4";
    case 'U':
      // From 180 down to 0 the arc passes through 90, the bottom.
      return "M0 0 L0 7 A3 7 3 3 180 0 L6 0 W6";
    case 'V':
      return "M0 0 L3.2 10 L6.4 0 W6.4";
    case 'W':
      return "M0 0 L2.2 10 L4.3 2.6 L6.4 10 L8.6 0 W8.6";
    case 'X':
      return "M0 0 L6 10 M6 0 L0 10 W6";
    case 'Y':
      return "M0 0 L3.2 5.2 L6.4 0 M3.2 5.2 L3.2 10 W6.4";
    case 'Z':
      return "M0 0 L6 0 L0 10 L6 10 W6";
    case 'a':
      return "A2.8 7 2.8 3 0 360 M5.6 4 L5.6 10 W5.6";
    case 'b':
      return "M0 0 L0 10 A2.8 7 2.8 3 0 360 W5.6";
    case 'c':
      return "A2.9 7 2.9 3 -45 -315 W5.4";
    case 'd':
      return "A2.8 7 2.8 3 0 360 M5.6 0 L5.6 10 W5.6";
    case 'e':
      return "M0.1 7 L5.6 7 A2.85 7 2.85 3 0 -310 W5.6";
    case 'f':
      return "M1.4 10 L1.4 2.4 A3.3 2.4 1.9 1.9 180 300 M0 4.4 L3.6 4.4 W3.8";
    case 'g':
      return "A2.8 7 2.8 3 0 360 M5.6 4 L5.6 11 A2.8 11 2.8 2 0 160 W5.6";
    case 'h':
      return "M0 0 L0 10 M0 7 A2.8 7 2.8 3 180 360 L5.6 10 W5.6";
    case 'i':
      // The dot must stay the last stroke, because LayoutText removes that one to put an accent in
      // its place.
      return "M0 4 L0 10 D0 1.6 W0";
    case 'j':
      return "M1.4 4 L1.4 11.6 A0 11.6 1.4 1.4 0 135 D1.4 1.6 W1.4";
    case 'k':
      return "M0 0 L0 10 M4.6 4 L0 8 M1.6 6.7 L4.9 10 W4.9";
    case 'l':
      return "M0 0 L0 10 W0";
    case 'm':
      return "M0 4 L0 10 M0 6.6 A2 6.6 2 2.6 180 360 L4 10 M4 6.6 A6 6.6 2 2.6 180 360 L8 10 W8";
    case 'n':
      return "M0 4 L0 10 M0 7 A2.8 7 2.8 3 180 360 L5.6 10 W5.6";
    case 'o':
      return "A2.9 7 2.9 3 0 360 W5.8";
    case 'p':
      return "M0 4 L0 13 A2.8 7 2.8 3 0 360 W5.6";
    case 'q':
      return "A2.8 7 2.8 3 0 360 M5.6 4 L5.6 13 W5.6";
    case 'r':
      return "M0 4 L0 10 M0 7.2 A3 7.2 3 3.2 180 285 W3.8";
    case 's':
      return "A2.5 5.5 2.3 1.5 -25 -270 A2.5 8.5 2.5 1.5 -90 155 W5";
    case 't':
      return "M1.4 1.4 L1.4 8.4 A3.3 8.4 1.9 1.6 180 90 L4.2 10 M0 4.4 L3.8 4.4 W4.2";
    case 'u':
      return "M0 4 L0 7 A2.8 7 2.8 3 180 0 M5.6 4 L5.6 10 W5.6";
    case 'v':
      return "M0 4 L2.6 10 L5.2 4 W5.2";
    case 'w':
      return "M0 4 L1.8 10 L3.6 5.6 L5.4 10 L7.2 4 W7.2";
    case 'x':
      return "M0 4 L5 10 M5 4 L0 10 W5";
    case 'y':
      return "M0 4 L2.6 10 M5.2 4 L1.6 13 W5.2";
    case 'z':
      return "M0 4 L5 4 L0 10 L5 10 W5";
    case '0':
      return "A3 5 3 5 0 360 W6";
    case '1':
      return "M0.6 2.2 L3 0 L3 10 W4.4";
    case '2':
      return "A3 3 3 3 -165 30 L0 10 L6 10 W6";
    case '3':
      return "A3 2.6 2.7 2.6 -160 90 A3 7.5 3 2.5 -90 160 W6";
    case '4':
      return "M4.4 10 L4.4 0 L0 7 L6.2 7 W6.2";
    case '5':
      return "M5.6 0 L0.8 0 L0.4 4.6 A3 6.9 3 3.1 -135 150 W6";
    case '6':
      // The tail is part of a larger ellipse and ends at (0, 7), the leftmost point of the ring.
      return "A3 7 3 3 0 360 A5.6 7 5.6 7 -100 -180 W6";
    case '7':
      return "M0 0 L6 0 L2 10 W6";
    case '8':
      return "A3 2.5 2.6 2.5 0 360 A3 7.4 3 2.6 0 360 W6";
    case '9':
      return "A3 3 3 3 0 360 A0.4 3 5.6 7 0 80 W6";
    case '!':
      return "M0 0 L0 6.4 D0 9.8 W0";
    case '.':
      return "D0 9.8 W0";
    case ',':
      return "M0.4 9.6 L-0.4 11.6 W0.4";
    case ':':
      return "D0 5 D0 9.8 W0";
    case '-':
      return "M0 6 L3.5 6 W3.5";
    case '?':
      // Also drawn by LayoutText for characters the font lacks.
      return "A2.8 2.8 2.8 2.8 -165 80 L2.8 6.8 D2.8 9.8 W5.6";
    case '/':
      return "M4 0 L0 10 W4";
    case '\'':
      return "M0 0 L0 2.6 W0";
    case '*':
      return "M2 0 L2 4 M0.2 1 L3.8 3 M3.8 1 L0.2 3 W4";
    case ' ':
      // No strokes, only an advance; the usual letter gap is still added on both sides.
      return "W2.2";
    default:
      return nullptr;
  }
}

// Straight lines only, with the baseline at y = 6. It has neither small letters nor '?', so
// LayoutText leaves out characters missing here instead of replacing them.
const char* AngularGlyph(uint32_t c) {
  switch (c) {
    case 'A':
      return "M0 6 L0 1.4 L1.4 0 L2.6 0 L4 1.4 L4 6 M0 3.7 L4 3.7 W4";
    case 'C':
      return "M4 0 L1 0 L0 1 L0 5 L1 6 L4 6 W4";
    case 'D':
      return "M0 0 L3 0 L4 1 L4 5 L3 6 L0 6 L0 0 W4";
    case 'E':
      return "M4 0 L0 0 L0 6 L4 6 M0 3 L3 3 W4";
    case 'G':
      return "M4 0.5 L3.5 0 L1 0 L0 1 L0 5 L1 6 L3 6 L4 5 L4 3.2 L2.2 3.2 W4";
    case 'I':
      return "M0 0 L0 6 W0";
    case 'K':
      return "M0 0 L0 6 M4 0 L0 4 M1.3 2.7 L4 6 W4";
    case 'L':
      return "M0 0 L0 6 L4 6 W4";
    case 'M':
      return "M0 6 L0 0 L2 2.6 L4 0 L4 6 W4";
    case 'N':
      return "M0 6 L0 0 L4 6 L4 0 W4";
    case 'O':
      return "M1 0 L3 0 L4 1 L4 5 L3 6 L1 6 L0 5 L0 1 L1 0 W4";
    case 'P':
      return "M0 6 L0 0 L3 0 L4 1 L4 2.2 L3 3.2 L0 3.2 W4";
    case 'R':
      return "M0 6 L0 0 L3 0 L4 1 L4 2.2 L3 3.2 L0 3.2 M2 3.2 L4 6 W4";
    case 'S':
      return "M4 0.5 L3.5 0 L1 0 L0 1 L0 2 L1 3 L3 3 L4 4 L4 5 L3 6 L0.5 6 L0 5.5 W4";
    case 'T':
      return "M0 0 L4 0 M2 0 L2 6 W4";
    case 'U':
      return "M0 0 L0 5 L1 6 L3 6 L4 5 L4 0 W4";
    case 'V':
      return "M0 0 L2 6 L4 0 W4";
    case 'Y':
      return "M0 0 L2 3 L4 0 M2 3 L2 6 W4";
    case '7':
      return "M0 0 L4 0 L1.5 6 W4";
    case '9':
      return "M4 3.2 L1 3.2 L0 2.2 L0 1 L1 0 L3 0 L4 1 L4 5 L3 6 L0 6 W4";
    case '\'':
      return "M0.5 0 L0 1.5 W0.5";
    case ' ':
      return "W1.2";
    default:
      return nullptr;
  }
}

// A stroke with a single point is a dot, which Polyline draws as a disc.
struct Glyph {
  std::vector<std::vector<V2>> strokes;
  float width = 0;
};

// Gathers points in cur until a command starts another stroke. Characters that are no known
// command are skipped, and the width stays 0 without a W.
Glyph ParseGlyph(const char* src) {
  Glyph g;
  std::vector<V2> cur;
  auto flush = [&] {
    if (!cur.empty()) g.strokes.push_back(cur);
    cur.clear();
  };
  const char* p = src;
  // Moves p past the number. If none follows, it gives 0 and p stays put. strtof follows the C
  // locale, so the strings need one with '.' as the decimal point.
  auto num = [&]() {
    while (*p == ' ') ++p;
    char* end;
    float v = std::strtof(p, &end);
    p = end;
    return v;
  };
  while (*p) {
    char cmd = *p++;
    if (cmd == ' ') continue;
    if (cmd == 'M') {
      flush();
      // Declarators in one statement run in order, so x is read before y.
      float x = num(), y = num();
      cur.push_back({x, y});
    } else if (cmd == 'L') {
      float x = num(), y = num();
      cur.push_back({x, y});
    } else if (cmd == 'D') {
      flush();
      float x = num(), y = num();
      // Stored directly, leaving cur empty, so a following L would start a stroke of its own.
      g.strokes.push_back({{x, y}});
    } else if (cmd == 'A') {
      float cx = num(), cy = num(), rx = num(), ry = num(), a0 = num(), a1 = num();
      flush();
      // Steps of about 8 degrees: a full circle takes 45, a quarter 11, and short arcs at least 8.
      int n = std::max(8, int(std::fabs(a1 - a0) / 8));
      for (int i = 0; i <= n; ++i) {
        // Works for either direction, as a1 - a0 keeps its sign.
        float a = (a0 + (a1 - a0) * i / n) * kPi / 180;
        cur.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
      }
    } else if (cmd == 'W') {
      g.width = num();
    }
  }
  // W does not close a stroke, so the last one is still pending here.
  flush();
  return g;
}

enum class Accent { kNone, kAcute, kDiaeresis, kDouble };

// Splits accented letters into a base letter and an accent mark.
uint32_t BaseOf(uint32_t c, Accent& acc) {
  struct Map {
    uint32_t cp, base;
    Accent acc;
  };
  static const Map kMap[] = {
      {0xE1, 'a', Accent::kAcute}, {0xE9, 'e', Accent::kAcute},     {0xED, 'i', Accent::kAcute},
      {0xF3, 'o', Accent::kAcute}, {0xF6, 'o', Accent::kDiaeresis}, {0x151, 'o', Accent::kDouble},
      {0xFA, 'u', Accent::kAcute}, {0xFC, 'u', Accent::kDiaeresis}, {0x171, 'u', Accent::kDouble},
      {0xC1, 'A', Accent::kAcute}, {0xC9, 'E', Accent::kAcute},     {0xCD, 'I', Accent::kAcute},
      {0xD3, 'O', Accent::kAcute}, {0xD6, 'O', Accent::kDiaeresis}, {0x150, 'O', Accent::kDouble},
      {0xDA, 'U', Accent::kAcute}, {0xDC, 'U', Accent::kDiaeresis}, {0x170, 'U', Accent::kDouble},
  };
  // Set before the search, so that an unlisted character leaves with no accent and the caller's
  // variable has a value.
  acc = Accent::kNone;
  for (const Map& m : kMap)
    if (m.cp == c) {
      acc = m.acc;
      return m.base;
    }
  return c;
}

// Decodes one-byte and two-byte sequences, enough for each entry of the accent table. The bytes
// 0xC3 0xA1 give (3 << 6) | 0x21 = 0xE1. Each byte of a longer sequence becomes its own '?'.
std::vector<uint32_t> Utf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      out.push_back(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      // Also taken by a two-byte lead that ends the string, so s[i + 1] is not read past the end.
      out.push_back('?');
      i += 1;
    }
  }
  return out;
}

}  // namespace

// cap must match the baseline y of the font's glyph strings, since LayoutText measures the slant
// from there.
const Font kRoundFont{10, RoundGlyph};
const Font kAngularFont{6, AngularGlyph};

// pen runs in font units along the centre lines and is scaled only on output. With the default
// style, "II" moves pen by 1.6 + 2 * 1.1 = 3.8 and returns (3.8 + 2.2) * 4 = 24 pixels: two bars
// of 8.8 and a gap of 6.4. Text that draws nothing still returns the pen's thickness.
float LayoutText(const std::string& text, float x, float y, const TextStyle& st,
                 std::vector<std::vector<V2>>* out) {
  const Font& font = *st.font;
  float pen = 0;
  bool first = true;
  // Strokes spread by the pen's radius on both sides, so the first centre line moves in to keep
  // the ink's left edge at x.
  x += st.weight * st.size;
  for (uint32_t cp : Utf8(text)) {
    Accent acc;
    uint32_t base = BaseOf(cp, acc);
    const char* src = font.glyph(base);
    if (!src) src = font.glyph('?');
    // Skipped before pen moves, so a dropped character leaves no gap.
    if (!src) continue;
    Glyph g = ParseGlyph(src);
    if (base == 'i' && acc != Accent::kNone) g.strokes.pop_back();  // no dot
    // The gap is counted from ink to ink, so one radius is added for each of the two neighbours.
    if (!first) pen += st.gap + 2 * st.weight;
    first = false;
    bool lower = base >= 'a' && base <= 'z';
    float cx = g.width / 2;
    // Height of the mark in font units: above the small letters, whose tops are at 4, or above the
    // capitals, whose tops are at 0.
    float ay = lower ? 1.6f : -2.2f;
    switch (acc) {
      case Accent::kAcute:
        g.strokes.push_back({{cx - 0.9f, ay + 0.9f}, {cx + 1.1f, ay - 1.1f}});
        break;
      case Accent::kDiaeresis:
        // Two strokes of one point each, drawn as dots.
        g.strokes.push_back({{cx - 1.6f, ay}});
        g.strokes.push_back({{cx + 1.6f, ay}});
        break;
      case Accent::kDouble:
        g.strokes.push_back({{cx - 2.1f, ay + 0.9f}, {cx - 0.6f, ay - 1.1f}});
        g.strokes.push_back({{cx + 0.6f, ay + 0.9f}, {cx + 2.1f, ay - 1.1f}});
        break;
      case Accent::kNone:
        break;
    }
    if (out) {
      for (auto& s : g.strokes) {
        std::vector<V2> ps;
        for (V2 q : s) {
          // The shear is 0 at the baseline and grows upwards, so capitals lean right by slant *
          // cap at the top while descenders move left.
          float ux = pen + q.x + st.slant * (font.cap - q.y);
          ps.push_back({x + ux * st.size, y + q.y * st.size});
        }
        out->push_back(ps);
      }
    }
    pen += g.width;
  }
  // Adds the outer radius of the first and last letters. The slant is left out, so callers that
  // need it must add it.
  return (pen + 2 * st.weight) * st.size;
}

// The position does not affect the result, and a null `out` skips building the strokes.
float TextWidth(const std::string& text, const TextStyle& st) {
  return LayoutText(text, 0, 0, st, nullptr);
}

void Text(Field& f, const std::string& text, float x, float y, const TextStyle& st, float extra) {
  std::vector<std::vector<V2>> strokes;
  LayoutText(text, x, y, st, &strokes);
  // The radius is scaled to pixels before `extra`, which is in pixels already.
  for (auto& s : strokes) Polyline(f, s, st.weight * st.size + extra);
}

void TextCentred(Field& f, const std::string& text, float cx, float y, const TextStyle& st,
                 float extra) {
  // Counts the overhang of the slanted tops as part of the width: a slant of 0.2 with cap 10 and
  // size 4 adds 8 pixels, so the text starts 4 further left.
  float w = TextWidth(text, st) + st.slant * st.font->cap * st.size;
  Text(f, text, cx - w / 2, y, st, extra);
}

}  // namespace paint
