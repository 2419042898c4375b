// Lettering: two stroke fonts, lines of text laid out as strokes, and raised, outlined text.
//
// A glyph is a string of commands in font units, y downwards from the top of the capitals:
// M x y (move), L x y (line), A cx cy rx ry a0 a1 (arc in degrees, 0 = east, 90 = south),
// D x y (dot), W w (advance width).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "issue/paint/shade.h"

namespace paint {

struct Font {
  float cap;                         // height of the capitals in font units
  const char* (*glyph)(uint32_t c);  // nullptr where the font has none
};
// Rounded letters of both cases with the Hungarian accents: caps 10 units, x-height 4.
extern const Font kRoundFont;
// Angular capitals on a 4 x 6 grid.
extern const Font kAngularFont;

struct TextStyle {
  float size = 4;       // pixels per font unit
  float weight = 1.1f;  // stroke radius in font units
  float gap = 1.6f;     // space between the ink of neighbouring letters in font units
  float slant = 0;      // italic shear (x shift per unit of height)
  const Font* font = &kRoundFont;
};

// Lays a line of text out as stroke polylines in pixel coordinates; the left edge of the ink
// is at x and the top of the capitals at y. Returns the pixel width of the ink, unslanted.
float LayoutText(const std::string& text, float x, float y, const TextStyle& st,
                 std::vector<std::vector<V2>>* out);
float TextWidth(const std::string& text, const TextStyle& st);

// Adds the strokes of text to a field, grown by `extra` pixels; cx is the centre of the ink.
void Text(Field& f, const std::string& text, float x, float y, const TextStyle& st,
          float extra = 0);
void TextCentred(Field& f, const std::string& text, float cx, float y, const TextStyle& st,
                 float extra = 0);

// Shiny lettering with an outline and a drop shadow down and right of `shadow` pixels.
template <class P>
void FancyText(Canvas& cv, const std::string& text, float x, float y, const TextStyle& st,
               float outline, Rgb outlineColour, int shadow, P paint, bool centred = false) {
  Field f(cv.w, cv.h, outline + 3);
  if (centred)
    TextCentred(f, text, x, y, st);
  else
    Text(f, text, x, y, st);
  Raised(cv, f, Relief{st.weight * st.size, Profile::kTube, outline, outlineColour, shadow, shadow},
         paint);
}

}  // namespace paint
