/*
 * Shades shapes from signed distances, negative inside the shape. Halo adds light over the field's
 * box, and Height turns depth below the edge into relief.
 */
#include "issue/paint/shade.h"

namespace paint {

void Halo(Canvas& cv, const Field& f, Rgb c, float radius, float strength) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x];
      if (v >= f.margin) continue;
      // The linear factor brings the glow to exactly zero at the margin, avoiding a visible rim.
      // With radius 4 and margin 8, v = 4 gives about 0.18.
      float k = v <= 0 ? 1 : std::exp(-v / radius) * (1 - v / f.margin);
      cv.Add(x, y, c * (k * strength));
    }
}

float Height(float d, float bevel, Profile pr) {
  // u runs from 0 at the edge to 1 at bevel depth, so deeper points form a plateau and outside
  // points get height 0.
  float u = Clamp01(-d / bevel);
  switch (pr) {
    case Profile::kTube:
      return bevel * std::sqrt(std::max(0.f, 1 - (1 - u) * (1 - u)));
    case Profile::kBevel:
      return bevel * u;
    case Profile::kDome:
      return bevel * std::sqrt(std::max(0.f, 1 - (1 - u) * (1 - u))) * 0.6f + bevel * u * 0.4f;
    case Profile::kSoft:
      // Levels off smoothly at u = 1, at 0.8 of bevel; the other profiles reach the full bevel.
      return 1.6f * bevel * (u - u * u / 2);
  }
  return 0;
}

}  // namespace paint
