// A picture being painted: floating-point RGB pixels, colour ramps, glows and sparkles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "issue/paint.h"

namespace paint {

struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  std::vector<float> alpha;  // coverage, kept only by layers

  Canvas(int width, int height, Rgb fill = {})
      : w(width), h(height), px(size_t(width) * height, fill) {}
  // A transparent canvas that remembers what was painted on it, to lay over another.
  static Canvas Layer(int width, int height);

  Rgb& At(int x, int y) { return px[size_t(y) * w + x]; }
  const Rgb& At(int x, int y) const { return px[size_t(y) * w + x]; }
  // Lays c over the pixel with coverage a; outside the canvas nothing happens.
  void Blend(int x, int y, Rgb c, float a);
  void Add(int x, int y, Rgb c);

  // Visits the rectangle (inclusive, clipped): f(x, y) returns the new colour, or f(x, y, pixel)
  // changes the pixel.
  template <class F>
  void Paint(int x0, int y0, int x1, int y1, F f) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        if constexpr (std::is_invocable_v<F, int, int, Rgb&>) {
          f(x, y, At(x, y));
        } else {
          At(x, y) = f(x, y);
          if (!alpha.empty()) alpha[size_t(y) * w + x] = 1;
        }
      }
  }
  template <class F>
  void PaintAll(F f) {
    Paint(0, 0, w - 1, h - 1, f);
  }
  // Copies the rectangle at (x, y) of the given size out as a canvas of its own.
  Canvas Cut(int x, int y, int width, int height) const;
  // Lays a layer over this canvas, its colours passed through tone first.
  template <class T>
  void Compose(const Canvas& layer, T tone) {
    for (size_t i = 0; i < px.size(); ++i)
      if (layer.alpha[i] > 0) px[i] = Mix(px[i], tone(layer.px[i]), layer.alpha[i]);
  }
  void Clamp();
};

// A piecewise-linear colour ramp over 0..1.
struct Stop {
  float at;
  Rgb colour;
  Stop(float a, Rgb c) : at(a), colour(c) {}
  Stop(float a, uint32_t hex) : at(a), colour(Hex(hex)) {}
};
struct Ramp {
  std::vector<Stop> stops;
  Ramp(std::initializer_list<Stop> s) : stops(s) {}
  Rgb At(float t) const;
};

// A soft round glow added to the canvas: colour * (1 - d / radius)^power.
void Glow(Canvas& cv, V2 c, float radius, Rgb colour, float power = 2);
// A four-pointed star with a hot core, added to the canvas; rays are size / thinness wide.
void Sparkle(Canvas& cv, V2 c, float size, Rgb colour, float thinness = 14);
// Stars scattered over the whole canvas, a few of them bright enough to sparkle.
void Starfield(Canvas& cv, uint32_t seed, int count, float brightness);

}  // namespace paint
