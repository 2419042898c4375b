// Painting shapes: flat and anti-aliased fills of a field, halos, surfaces raised by their
// distance field and lit from the upper left, and inked cartoon shapes.
#pragma once

#include <cmath>

#include "issue/paint/canvas.h"
#include "issue/paint/shapes.h"

namespace paint {

// Fills the inside of the field (d < t) with paint(x, y), anti-aliased over `soft` pixels.
template <class F>
void Fill(Canvas& cv, const Field& f, F paint, float t = 0, float alpha = 1, float soft = 1) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x];
      if (v >= t + 0.5f * soft) continue;
      float cov = Clamp01((t - v) / soft + 0.5f) * alpha;
      cv.Blend(x, y, paint(x, y), cov);
    }
}
inline void FillColour(Canvas& cv, const Field& f, Rgb c, float t = 0, float alpha = 1,
                       float soft = 1) {
  Fill(
      cv, f, [&](int, int) { return c; }, t, alpha, soft);
}
// A soft halo outside the shape, added to the canvas.
void Halo(Canvas& cv, const Field& f, Rgb c, float radius, float strength);

// A point of a raised surface: diffuse light, highlight, normal and the depth into the shape
// (0 at the edge, 1 where the bevel ends).
struct Lit {
  float diff, shine;
  V3 n;
  float u;
};
// How the surface rises from the edge: a round tube, a flat bevel, a dome, or a bevel that
// flattens towards the middle.
enum class Profile { kTube, kBevel, kDome, kSoft };

float Height(float d, float bevel, Profile pr);

// Paints the inside of the field (d < t) with paint(x, y, lit), anti-aliased.
template <class F>
void Shade(Canvas& cv, const Field& f, float bevel, Profile pr, F paint, float t = 0,
           float shininess = 24) {
  const float lx = -0.5f, ly = -0.62f, lz = 0.6f;
  float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  float hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
  float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x] - t;
      if (v >= 0.5f) continue;
      float cov = Clamp01(0.5f - v);
      auto H = [&](int xx, int yy) { return Height(f.At(xx, yy) - t, bevel, pr); };
      float gx = (H(x + 1, y) - H(x - 1, y)) * 0.5f;
      float gy = (H(x, y + 1) - H(x, y - 1)) * 0.5f;
      float nl = std::sqrt(gx * gx + gy * gy + 1);
      V3 n{-gx / nl, -gy / nl, 1 / nl};
      float diff = std::max(0.f, (n.x * lx + n.y * ly + n.z * lz) / ll);
      float sp = std::max(0.f, (n.x * hx + n.y * hy + n.z * hz) / hl);
      Lit lit{diff, std::pow(sp, shininess), n, Clamp01(-v / bevel)};
      cv.Blend(x, y, paint(x, y, lit), cov);
    }
}

// Raised lettering (or any raised shape): a drop shadow, an outline, then the surface.
struct Relief {
  float bevel;
  Profile profile = Profile::kTube;
  float outline = 2;
  Rgb edge{};
  int shadowX = 0, shadowY = 0;
  float shadowAlpha = 0.6f, shadowSoft = 1;
};
template <class P>
void Raised(Canvas& cv, const Field& f, const Relief& r, P paint) {
  if (r.shadowX || r.shadowY)
    FillColour(cv, Shifted(f, r.shadowX, r.shadowY), {0, 0, 0}, r.outline, r.shadowAlpha,
               r.shadowSoft);
  FillColour(cv, f, r.edge, r.outline);
  Shade(cv, f, r.bevel, r.profile, paint);
}

// A cartoon shape: distance(q) its signed distance, fill(q) its colour, inked with a dark
// outline `ink` pixels wide. Only the box x0..x1, y0..y1 is visited.
constexpr uint32_t kInk = 0x0A0610;
template <typename D, typename F>
void Inked(Canvas& cv, int x0, int y0, int x1, int y1, float ink, D distance, F fill) {
  cv.Paint(x0, y0, x1, y1, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = distance(q);
    if (d > ink + 1) return;
    p = Mix(p, Hex(kInk), Cover(d - ink));
    if (d < 1) p = Mix(p, fill(q), Cover(d));
  });
}

}  // namespace paint
