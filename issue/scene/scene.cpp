#include "issue/scene/scene.h"

#include <cmath>

#include "issue/paint/palette.h"

namespace paint {

TextStyle CapitalStyle(float scale, float spacing, float slant, float half) {
  TextStyle st;
  st.font = &kAngularFont;
  st.size = scale;
  st.weight = half / scale;
  st.gap = spacing - 2 * st.weight;
  st.slant = slant;
  return st;
}

Field Capitals(const Canvas& cv, const std::string& text, V2 origin, float scale, float spacing,
               float slant, float half, float margin) {
  Field f(cv.w, cv.h, margin);
  Text(f, text, origin.x - half, origin.y, CapitalStyle(scale, spacing, slant, half));
  return f;
}

Field CentredCapitals(const Canvas& cv, const std::string& text, float centre, float top,
                      float scale, float spacing, float slant, float half, float margin) {
  Field f(cv.w, cv.h, margin);
  TextCentred(f, text, centre, top, CapitalStyle(scale, spacing, slant, half));
  return f;
}

std::string WriteScene(const std::string& dir, const char* name, const Canvas& cv) {
  for (const Rgb& p : cv.px) {
    if (!std::isfinite(p.r) || !std::isfinite(p.g) || !std::isfinite(p.b)) {
      return "a pixel is not a number";
    }
  }
  return WriteRgb(dir + "/" + name + ".png", cv);
}

}  // namespace paint
