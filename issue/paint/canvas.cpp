/*
 * Paints in floating-point colour, either laying colours over pixels or adding light to them. Glow
 * and Sparkle work through Canvas::Paint, which clips their boxes, while Starfield adds single
 * pixels and calls Sparkle for its brightest stars. Added light may pass 1 until Clamp brings it
 * back. It also leaves a layer's coverage as it was, so light added where coverage is 0 does not
 * show when the layer is composed.
 */
#include "issue/paint/canvas.h"

#include <cmath>

#include "issue/paint/noise.h"

namespace paint {

Canvas Canvas::Layer(int width, int height) {
  Canvas c(width, height);
  // A non-empty alpha is what marks a canvas as a layer; Blend and Paint test for it.
  c.alpha.assign(size_t(width) * height, 0);
  return c;
}

void Canvas::Blend(int x, int y, Rgb c, float a) {
  if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
  Rgb& d = At(x, y);
  if (!alpha.empty()) {
    float& al = alpha[size_t(y) * w + x];
    float oa = std::min(1.f, a + al * (1 - a));
    // Layer colours are stored without their coverage multiplied in, hence the division. Painting
    // a = 0.5 over al = 0.5 gives oa = 0.75, with the new colour weighing 2/3 and the old 1/3. The
    // early return for a <= 0 keeps oa above zero.
    d = (c * a + d * (al * (1 - a))) * (1 / oa);
    al = oa;
    return;
  }
  d = a >= 1 ? c : Mix(d, c, a);
}

void Canvas::Add(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  At(x, y) = At(x, y) + c;
}

Canvas Canvas::Cut(int x0, int y0, int width, int height) const {
  Canvas c(width, height);
  // Nothing is clipped here, so the rectangle must lie inside this canvas. The copy has no alpha,
  // even when cut from a layer.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) c.At(x, y) = At(x0 + x, y0 + y);
  return c;
}

void Canvas::Clamp() {
  for (Rgb& c : px) c = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
}

Rgb Ramp::At(float t) const {
  // Needs at least one stop, and stops in ascending order.
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      // Earlier tests have ruled out t <= a, so b > a and the division holds even where two stops
      // share a position. Between stops at 0.4 and 0.8, t = 0.5 mixes in a quarter of the second
      // colour.
      float a = stops[i - 1].at, b = stops[i].at;
      return Mix(stops[i - 1].colour, stops[i].colour, (t - a) / (b - a));
    }
  }
  return stops.back().colour;
}

void Glow(Canvas& cv, V2 c, float radius, Rgb colour, float power) {
  cv.Paint(int(c.x - radius), int(c.y - radius), int(c.x + radius), int(c.y + radius),
           [&](int x, int y, Rgb& p) {
             float d = Length(V2{x + 0.5f, y + 0.5f} - c) / radius;
             // The test also keeps the base of pow positive.
             if (d < 1) p = p + colour * std::pow(1 - d, power);
           });
}

void Sparkle(Canvas& cv, V2 c, float size, Rgb colour, float thinness) {
  cv.Paint(int(c.x - size), int(c.y - size), int(c.x + size), int(c.y + size),
           [&](int x, int y, Rgb& p) {
             float dx = std::fabs(x + 0.5f - c.x) / size, dy = std::fabs(y + 0.5f - c.y) / size;
             // Each product is one bar of the cross: it fades over the full size along its axis
             // but over size / thinness across it.
             float ray = std::max(0.f, 1 - dx) * std::max(0.f, 1 - dy * thinness) +
                         std::max(0.f, 1 - dy) * std::max(0.f, 1 - dx * thinness);
             float core = std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy) * 3);
             p = p + colour * (ray * ray + core * core * 1.5f);
           });
}

void Starfield(Canvas& cv, uint32_t seed, int count, float brightness) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    // Each star draws four values in a fixed order, so adding or moving a draw changes the whole
    // field for a given seed.
    float x = rng.Range(0, cv.w), y = rng.Range(0, cv.h);
    float m = rng.Next();
    // Cubing makes most stars faint: 0.5 becomes 0.125. Passing 0.55 takes a draw above about
    // 0.82, and passing 0.85 one above about 0.95.
    m = m * m * m;
    Rgb tint = Mix(Hex(0xB0C8FF), Hex(0xFFE0B0), rng.Next());
    float b = brightness * (0.25f + 1.2f * m);
    cv.Add(int(x), int(y), tint * b);
    if (m > 0.55f) {
      cv.Add(int(x) + 1, int(y), tint * (b * 0.35f));
      cv.Add(int(x) - 1, int(y), tint * (b * 0.35f));
      cv.Add(int(x), int(y) + 1, tint * (b * 0.35f));
      cv.Add(int(x), int(y) - 1, tint * (b * 0.35f));
    }
    if (m > 0.85f) Sparkle(cv, {x + 0.5f, y + 0.5f}, 7 + 10 * m, tint * 0.5f);
  }
}

}  // namespace paint
