// Shapes: signed distances (negative inside), distance fields over a canvas, curves and a
// transform for drawing a motif at any place and size.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "issue/paint.h"

namespace paint {

constexpr float kFar = 1e9f;

// Coverage of a pixel by a shape whose signed distance (in pixels) is d.
inline float Cover(float d) {
  return Clamp01(0.5f - d);
}

// `along`, when given, receives the place of the nearest point from a (0) to b (1).
float SegmentDistance(V2 p, V2 a, V2 b, float* along = nullptr);
// A segment whose radius goes from ra at a to rb at b.
float TaperDistance(V2 p, V2 a, V2 b, float ra, float rb);
float PolygonDistance(V2 p, const std::vector<V2>& v);
float EllipseDistance(V2 p, V2 c, float rx, float ry, float ang = 0);
float RoundBoxDistance(V2 p, float x0, float y0, float x1, float y1, float r);

struct Segment {
  V2 a, b;
};
float StrokesDistance(const std::vector<Segment>& strokes, V2 p);

struct Box {
  float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
  void Grow(V2 p, float r = 0) {
    x0 = std::min(x0, p.x - r), y0 = std::min(y0, p.y - r);
    x1 = std::max(x1, p.x + r), y1 = std::max(y1, p.y + r);
  }
};

// A signed distance field over a canvas of w x h pixels. Shapes are added by union; only a
// margin around each shape is computed, and the pixels touched are remembered.
struct Field {
  int w, h;
  float margin;
  std::vector<float> d;
  int bx0, by0, bx1 = -1, by1 = -1;  // pixels ever touched

  Field(int width, int height, float m = 12);
  Field(const Field& o);
  Field(Field&&) = default;
  Field& operator=(const Field&) = delete;
  ~Field();

  float At(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return d[size_t(y) * w + x];
  }
  // Grows the shape by r pixels (r within the margin).
  void Offset(float r);
  void Touch(int x0, int y0, int x1, int y1);
  // Calls f(p) for pixel centres within the box (plus margin) and combines.
  template <class F, class C>
  void Apply(float x0, float y0, float x1, float y1, F f, C combine) {
    int ix0 = std::max(0, int(std::floor(x0 - margin)));
    int iy0 = std::max(0, int(std::floor(y0 - margin)));
    int ix1 = std::min(w - 1, int(std::ceil(x1 + margin)));
    int iy1 = std::min(h - 1, int(std::ceil(y1 + margin)));
    if (ix0 > ix1 || iy0 > iy1) return;
    Touch(ix0, iy0, ix1, iy1);
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        float& v = d[size_t(y) * w + x];
        v = combine(v, f(V2{x + 0.5f, y + 0.5f}));
      }
  }
  template <class F>
  void Unite(float x0, float y0, float x1, float y1, F f) {
    Apply(x0, y0, x1, y1, f, [](float a, float b) { return std::min(a, b); });
  }
  template <class F>
  void Subtract(float x0, float y0, float x1, float y1, F f) {
    Apply(x0, y0, x1, y1, f, [](float a, float b) { return std::max(a, -b); });
  }
  template <class F>
  void UniteSmooth(float x0, float y0, float x1, float y1, float k, F f) {
    Apply(x0, y0, x1, y1, f, [k](float a, float b) {
      float hh = Clamp01(0.5f + 0.5f * (b - a) / k);
      return Mix(b, a, hh) - k * hh * (1 - hh);
    });
  }
  void Intersect(const Field& o);
  void SubtractField(const Field& o);
  void UniteField(const Field& o);
};
// A copy of a field moved by (dx, dy), for drop shadows.
Field Shifted(const Field& f, int dx, int dy);

// Shapes added to a field.
void Disc(Field& f, V2 c, float r);
void Ellipse(Field& f, V2 c, float rx, float ry, float ang = 0);
void EllipseSmooth(Field& f, V2 c, float rx, float ry, float ang, float k);
void Capsule(Field& f, V2 a, V2 b, float r);
void Taper(Field& f, V2 a, V2 b, float ra, float rb);
void Polyline(Field& f, const std::vector<V2>& pts, float r);
// A stroke whose radius goes linearly from r0 to r1 along the points.
void TaperLine(Field& f, const std::vector<V2>& pts, float r0, float r1);
void Poly(Field& f, const std::vector<V2>& pts);
void RoundBox(Field& f, float x0, float y0, float x1, float y1, float r);
void CutDisc(Field& f, V2 c, float r);

// Cubic Bezier paths flattened to point lists.
struct Bezier {
  std::vector<V2> pts;
  Bezier& Move(float x, float y);
  Bezier& Line(float x, float y);
  Bezier& Curve(float x1, float y1, float x2, float y2, float x3, float y3, int n = 16);
};

// A point on a Catmull-Rom curve through `p`, t from 0 to 1 over the whole curve.
V2 CurvePoint(const std::vector<V2>& p, float t);
// Points of such a curve.
std::vector<V2> Curve(const std::vector<V2>& controls, int steps);
// A curve sampled into short segments, with its running length.
struct Path {
  std::vector<V2> points;
  std::vector<float> length;  // from the start to each point
};
Path SamplePath(const std::vector<V2>& controls, int steps);
// The nearest point of a path: distance, position along it (0..1) and the side (+1 / -1).
struct PathHit {
  float distance = kFar, t = 0, side = 1;
  V2 tangent{1, 0};
};
// `hint`, when given, is the segment to try first (the last answer, for neighbouring points)
// and receives the segment found.
PathHit NearestOnPath(const Path& path, V2 p, size_t* hint = nullptr);

// Similarity transform for drawing a motif at any place and size.
struct Xf {
  V2 o{0, 0};
  float s = 1, ang = 0;
  bool flip = false;
  V2 operator()(V2 p) const {
    if (flip) p.x = -p.x;
    float c = std::cos(ang), n = std::sin(ang);
    return V2{o.x + s * (p.x * c - p.y * n), o.y + s * (p.x * n + p.y * c)};
  }
  V2 operator()(float x, float y) const { return (*this)(V2{x, y}); }
  std::vector<V2> operator()(const std::vector<V2>& v) const {
    std::vector<V2> r;
    r.reserve(v.size());
    for (V2 p : v) r.push_back((*this)(p));
    return r;
  }
  // An angle of the motif as it lies on the canvas.
  float A(float a) const { return flip ? kPi - a + ang : a + ang; }
};

}  // namespace paint
