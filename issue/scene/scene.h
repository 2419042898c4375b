// What the Scene column's pictures share: titles in angular capitals, raised and lit; bodies
// drawn as tubes along a curve; and the true-colour PNG that `kmtool pcx` makes a PCX from.
#pragma once

#include <string>
#include <vector>

#include "issue/paint/canvas.h"
#include "issue/paint/noise.h"
#include "issue/paint/picture.h"
#include "issue/paint/shade.h"
#include "issue/paint/text.h"

namespace paint {

// A line of capitals as a field: `scale` pixels per grid unit, strokes `half` pixels from
// their middle line, `spacing` grid units from one letter's start to the next one's beyond its
// width; the top of the letters at `top`, the first stroke's middle at x or the line's middle at
// centre.
Field Capitals(const Canvas& cv, const std::string& text, V2 origin, float scale, float spacing,
               float slant, float half, float margin);
Field CentredCapitals(const Canvas& cv, const std::string& text, float centre, float top,
                      float scale, float spacing, float slant, float half, float margin);
TextStyle CapitalStyle(float scale, float spacing, float slant, float half);

// Bevelled lettering: `shade(p, normal, depth)` gives the colour of a point of the letters,
// depth 0 at the edge and 1 where the bevel ends; an outline of `outline` pixels in `edge` and
// a soft drop shadow under it.
template <typename F>
void Letters(Canvas& cv, const Field& f, float bevel, float outline, Rgb edge, V2 shadow,
             float shadowAlpha, F shade) {
  Relief r{bevel, Profile::kSoft, outline, edge, int(shadow.x), int(shadow.y), shadowAlpha, 3};
  Raised(cv, f, r, [&](int x, int y, const Lit& l) {
    return shade(V2{x + 0.5f, y + 0.5f}, l.n, l.u);
  });
}

// A body drawn as a tube along a curve: per point of the curve a radius and a depth (bigger is
// nearer). `shade(t, u, n, q)` colours a point with t along the body (0..1), u across it
// (-1..1), n its normal.
struct TubePoint {
  V2 at;
  float radius, depth;
};
template <typename F>
void Tube(Canvas& cv, const std::vector<TubePoint>& controls, int steps, F shade,
          float ink = 1.5f) {
  std::vector<V2> centre;
  std::vector<float> radius, depth;
  for (const auto& c : controls) {
    centre.push_back(c.at);
    radius.push_back(c.radius);
    depth.push_back(c.depth);
  }
  auto sampleScalar = [&](const std::vector<float>& v, float t) {
    std::vector<V2> asPoints;
    for (float f : v) asPoints.push_back({f, 0});
    return CurvePoint(asPoints, t).x;
  };
  Path path = SamplePath(centre, steps);
  std::vector<float> r(path.points.size()), z(path.points.size());
  float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f, rmax = 0;
  for (size_t i = 0; i < path.points.size(); ++i) {
    float t = static_cast<float>(i) / steps;
    r[i] = sampleScalar(radius, t);
    z[i] = sampleScalar(depth, t);
    rmax = std::max(rmax, r[i]);
    lx = std::min(lx, path.points[i].x), hx = std::max(hx, path.points[i].x);
    ly = std::min(ly, path.points[i].y), hy = std::max(hy, path.points[i].y);
  }
  float total = path.length.back();
  cv.Paint(static_cast<int>(lx - rmax - 3), static_cast<int>(ly - rmax - 3),
           static_cast<int>(hx + rmax + 3), static_cast<int>(hy + rmax + 3),
           [&](int x, int y, Rgb& p) {
             V2 q{x + 0.5f, y + 0.5f};
             // The nearest surface towards the viewer among the pieces that cover the pixel.
             float bestTop = -1e9f, bestEdge = 1e9f, bestT = 0, bestU = 0;
             V2 bestDir{1, 0};
             bool hit = false;
             for (size_t i = 0; i + 1 < path.points.size(); ++i) {
               V2 a = path.points[i], b = path.points[i + 1];
               float reach = std::max(r[i], r[i + 1]) + ink + 1;
               if (q.x < std::min(a.x, b.x) - reach || q.x > std::max(a.x, b.x) + reach ||
                   q.y < std::min(a.y, b.y) - reach || q.y > std::max(a.y, b.y) + reach) {
                 continue;
               }
               float u;
               float d = SegmentDistance(q, a, b, &u);
               float rr = Mix(r[i], r[i + 1], u);
               if (d > rr + ink + 1) continue;
               float across = Clamp(d / rr, 0, 1);
               float top = Mix(z[i], z[i + 1], u) + rr * std::sqrt(1 - across * across);
               if (top > bestTop) {
                 V2 ab = b - a;
                 float side = (ab.x * (q.y - a.y) - ab.y * (q.x - a.x)) < 0 ? -1.f : 1.f;
                 bestTop = top;
                 bestEdge = d - rr;
                 bestT = Mix(path.length[i], path.length[i + 1], u) / total;
                 bestU = side * across;
                 bestDir = ab * (1 / std::max(Length(ab), 1e-6f));
                 hit = true;
               }
             }
             if (!hit) return;
             // The normal: across the body in the picture plane, and towards the viewer.
             V2 across{-bestDir.y, bestDir.x};
             float nz = std::sqrt(std::max(0.f, 1 - bestU * bestU));
             V3 n = Normalise(V3{across.x * bestU, across.y * bestU, nz});
             p = Mix(p, Hex(0x060408), Cover(bestEdge - ink));
             if (bestEdge < 1) p = Mix(p, shade(bestT, bestU, n, q), Cover(bestEdge));
           });
}

// Checks the picture and writes it as OUTDIR/NAME.png; "" or a complaint.
std::string WriteScene(const std::string& dir, const char* name, const Canvas& cv);

}  // namespace paint
