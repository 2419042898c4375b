/*
 * Measures signed distances to simple shapes and merges them into pixel grids: union takes the
 * minimum, cutting the maximum with the negated distance. Shape functions hand the field a
 * bounding box and a distance function, which it evaluates at pixel centres in and around that
 * box. Fields keep one shared rule: a pixel outside the touched box holds kFar, so loops, copies
 * and clean-up visit only the box, and released buffers go back to a common pool. Curves are
 * flattened to points, which a path keeps with running lengths for nearest-point queries.
 */
#include "issue/paint/shapes.h"

namespace paint {

// Projects p onto the line and clamps the place to the segment. For a = (0,0), b = (10,0), p =
// (13,4), t is 1.3 cut to 1, so the distance is taken from b: 5. The 1e-9 floor lets a zero-length
// segment act as a point.
float SegmentDistance(V2 p, V2 a, V2 b, float* along) {
  V2 pa = p - a, ba = b - a;
  float t = Clamp01(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f));
  if (along) *along = t;
  return Length(pa - ba * t);
}

// Two discs joined by their common tangents. With a at the origin and q.x folded to one side, k
// picks the disc at a, the disc at b or the slanted side. For b - a = (10,0), both radii 2 and p -
// a = (5,6), k = 5 lies between 0 and c.x = 10, so the side gives 6 - 2 = 4.
float TaperDistance(V2 p, V2 a, V2 b, float ra, float rb) {
  p = p - a;
  b = b - a;
  float hh = Dot(b, b);
  if (hh < 1e-6f) return Length(p) - std::max(ra, rb);
  float rd = ra - rb;
  // One disc holds the other, so no tangents exist and the root below could go negative.
  if (rd * rd >= hh) return std::min(Length(p) - ra, Length(p - b) - rb);
  V2 q{(p.x * b.y - p.y * b.x) / hh, Dot(p, b) / hh};
  q.x = std::fabs(q.x);
  V2 c{std::sqrt(hh - rd * rd), rd};
  float k = c.x * q.y - c.y * q.x;
  float m = Dot(c, q);
  float n = Dot(q, q);
  if (k < 0) return std::sqrt(hh * n) - ra;
  if (k > c.x) return std::sqrt(hh * (n + 1 - 2 * q.y)) - rb;
  return m - ra;
}

// Keeps the least squared distance to an edge and flips s at each edge crossed by a horizontal ray
// from p, so an odd count means inside. v must not be empty.
float PolygonDistance(V2 p, const std::vector<V2>& v) {
  float dd = Dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    V2 e = v[j] - v[i], w = p - v[i];
    V2 b = w - e * Clamp01(Dot(w, e) / std::max(Dot(e, e), 1e-9f));
    dd = std::min(dd, Dot(b, b));
    // An edge includes its smaller y but not its larger one, so a vertex level with p is not
    // counted for both edges where the outline passes through.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(dd);
}

// Exact for a circle and on the axes, an estimate elsewhere. With rx = 4, ry = 2 and a point 6
// along the long axis, k0 = 1.5 and k1 = 0.375, giving 2.
float EllipseDistance(V2 p, V2 c, float rx, float ry, float ang) {
  V2 q = p - c;
  float cs = std::cos(ang), sn = std::sin(ang);
  V2 l{q.x * cs + q.y * sn, -q.x * sn + q.y * cs};
  float k0 = Length({l.x / rx, l.y / ry});
  float k1 = Length({l.x / (rx * rx), l.y / (ry * ry)});
  // At the centre the quotient would be 0 / 0.
  if (k1 < 1e-9f) return -std::min(rx, ry);
  return k0 * (k0 - 1) / k1;
}

// Measures to a box shrunk by r, then takes r off, which rounds the corners; r should not exceed
// half the shorter side.
float RoundBoxDistance(V2 p, float x0, float y0, float x1, float y1, float r) {
  V2 c{(x0 + x1) / 2, (y0 + y1) / 2};
  V2 hb{(x1 - x0) / 2 - r, (y1 - y0) / 2 - r};
  V2 q{std::fabs(p.x - c.x) - hb.x, std::fabs(p.y - c.y) - hb.y};
  V2 mq{std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return Length(mq) + std::min(std::max(q.x, q.y), 0.f) - r;
}

// Distance to the centre lines, so never negative; an empty list gives kFar.
float StrokesDistance(const std::vector<Segment>& strokes, V2 p) {
  float d = kFar;
  for (const auto& s : strokes) d = std::min(d, SegmentDistance(p, s.a, s.b));
  return d;
}

namespace {

// Released field buffers, all reset to kFar, for reuse.
std::vector<std::vector<float>>& FieldPool() {
  static std::vector<std::vector<float>> pool;
  return pool;
}

// Matches buffers by exact size. The constructors do not clear what they get, so it must hold kFar
// throughout.
std::vector<float> TakeBuffer(size_t n) {
  auto& pool = FieldPool();
  for (size_t i = 0; i < pool.size(); ++i)
    if (pool[i].size() == n) {
      std::vector<float> v = std::move(pool[i]);
      pool.erase(pool.begin() + long(i));
      return v;
    }
  return std::vector<float>(n, kFar);
}

}  // namespace

// The box starts inside out, from (w, h) to (-1, -1): loops over it do nothing, and the first
// Touch sets it.
Field::Field(int width, int height, float m)
    : w(width),
      h(height),
      margin(m),
      d(TakeBuffer(size_t(width) * height)),
      bx0(width),
      by0(height) {}

Field::Field(const Field& o)
    : w(o.w),
      h(o.h),
      margin(o.margin),
      d(TakeBuffer(o.d.size())),
      bx0(o.bx0),
      by0(o.by0),
      bx1(o.bx1),
      by1(o.by1) {
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) d[size_t(y) * w + x] = o.d[size_t(y) * w + x];
}

Field::~Field() {
  // A moved-from field has no buffer left to return.
  if (d.empty()) return;
  // Restores the pool's rule by resetting the touched box alone. Code that writes to d outside
  // that box would leave stale distances for the next field of this size.
  for (int y = by0; y <= by1; ++y)
    std::fill(d.begin() + long(size_t(y) * w + bx0), d.begin() + long(size_t(y) * w + bx1 + 1),
              kFar);
  FieldPool().push_back(std::move(d));
}

// Pixels beyond the margin stay at kFar, so a larger r would cut the grown shape off at the box
// edge.
void Field::Offset(float r) {
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) d[size_t(y) * w + x] -= r;
}

void Field::Touch(int x0, int y0, int x1, int y1) {
  bx0 = std::min(bx0, std::max(0, x0));
  by0 = std::min(by0, std::max(0, y0));
  bx1 = std::max(bx1, std::min(w - 1, x1));
  by1 = std::max(by1, std::min(h - 1, y1));
}

// One index serves both fields, so their sizes must agree. Where o was never touched its kFar wins
// and clears this shape.
void Field::Intersect(const Field& o) {
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) {
      size_t i = size_t(y) * w + x;
      d[i] = std::max(d[i], o.d[i]);
    }
}

// Outside o's box the maximum with -kFar changes nothing, so the overlap is enough.
void Field::SubtractField(const Field& o) {
  for (int y = std::max(by0, o.by0); y <= std::min(by1, o.by1); ++y)
    for (int x = std::max(bx0, o.bx0); x <= std::min(bx1, o.bx1); ++x) {
      size_t i = size_t(y) * w + x;
      d[i] = std::max(d[i], -o.d[i]);
    }
}

void Field::UniteField(const Field& o) {
  // Lets the destructor reset the pixels written below.
  Touch(o.bx0, o.by0, o.bx1, o.by1);
  for (int y = o.by0; y <= o.by1; ++y)
    for (int x = o.bx0; x <= o.bx1; ++x) {
      size_t i = size_t(y) * w + x;
      d[i] = std::min(d[i], o.d[i]);
    }
}

// Pulls each target pixel from its source: with dx = 3, column 10 reads column 7. What moves off
// the canvas is dropped.
Field Shifted(const Field& f, int dx, int dy) {
  Field r(f.w, f.h, f.margin);
  r.Touch(f.bx0 + dx, f.by0 + dy, f.bx1 + dx, f.by1 + dy);
  for (int y = r.by0; y <= r.by1; ++y)
    for (int x = r.bx0; x <= r.bx1; ++x) {
      int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < f.w && sy < f.h)
        r.d[size_t(y) * f.w + x] = f.d[size_t(sy) * f.w + sx];
    }
  return r;
}

void Disc(Field& f, V2 c, float r) {
  f.Unite(c.x - r, c.y - r, c.x + r, c.y + r, [=](V2 p) { return Length(p - c) - r; });
}

void Ellipse(Field& f, V2 c, float rx, float ry, float ang) {
  // A square of the longer radius holds the ellipse at any angle.
  float m = std::max(rx, ry);
  f.Unite(c.x - m, c.y - m, c.x + m, c.y + m,
          [=](V2 p) { return EllipseDistance(p, c, rx, ry, ang); });
}

// k is the blend width: where the distances differ by k or more this is a plain union, and where
// they are equal the result lies k / 4 below both, filling the crease.
void EllipseSmooth(Field& f, V2 c, float rx, float ry, float ang, float k) {
  float m = std::max(rx, ry);
  f.UniteSmooth(c.x - m, c.y - m, c.x + m, c.y + m, k,
                [=](V2 p) { return EllipseDistance(p, c, rx, ry, ang); });
}

void Capsule(Field& f, V2 a, V2 b, float r) {
  f.Unite(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
          std::max(a.y, b.y) + r, [=](V2 p) { return SegmentDistance(p, a, b) - r; });
}

void Taper(Field& f, V2 a, V2 b, float ra, float rb) {
  float r = std::max(ra, rb);
  f.Unite(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
          std::max(a.y, b.y) + r, [=](V2 p) { return TaperDistance(p, a, b, ra, rb); });
}

void Polyline(Field& f, const std::vector<V2>& pts, float r) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) Capsule(f, pts[i], pts[i + 1], r);
  // A lone point has no segment and becomes a dot.
  if (pts.size() == 1) Disc(f, pts[0], r);
}

// Radii follow length, not point index: with legs of 30 and 10 and radii 4 to 2, the joint gets
// 2.5.
void TaperLine(Field& f, const std::vector<V2>& pts, float r0, float r1) {
  float total = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) total += Length(pts[i + 1] - pts[i]);
  float run = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float l = Length(pts[i + 1] - pts[i]);
    float ra = Mix(r0, r1, run / total), rb = Mix(r0, r1, (run + l) / total);
    Taper(f, pts[i], pts[i + 1], ra, rb);
    run += l;
  }
}

void Poly(Field& f, const std::vector<V2>& pts) {
  // With no points the box stays inside out, so Unite returns before PolygonDistance reads v[0].
  Box b;
  for (V2 p : pts) b.Grow(p);
  f.Unite(b.x0, b.y0, b.x1, b.y1, [&](V2 p) { return PolygonDistance(p, pts); });
}

void RoundBox(Field& f, float x0, float y0, float x1, float y1, float r) {
  f.Unite(x0, y0, x1, y1, [=](V2 p) { return RoundBoxDistance(p, x0, y0, x1, y1, r); });
}

void CutDisc(Field& f, V2 c, float r) {
  f.Subtract(c.x - r, c.y - r, c.x + r, c.y + r, [=](V2 p) { return Length(p - c) - r; });
}

// Adds a point just as Line does; pts is one unbroken list.
Bezier& Bezier::Move(float x, float y) {
  pts.push_back({x, y});
  return *this;
}

Bezier& Bezier::Line(float x, float y) {
  pts.push_back({x, y});
  return *this;
}

// Starts from the last point, so Move or Line must come first. That point is already stored, hence
// i begins at 1.
Bezier& Bezier::Curve(float x1, float y1, float x2, float y2, float x3, float y3, int n) {
  V2 p0 = pts.back(), p1{x1, y1}, p2{x2, y2}, p3{x3, y3};
  for (int i = 1; i <= n; ++i) {
    float t = float(i) / n, u = 1 - t;
    pts.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) +
                  p3 * (t * t * t));
  }
  return *this;
}

// Needs at least two points. With four, t = 0.5 gives f = 1.5, so i = 1 and u = 0.5, between p[1]
// and p[2]. At t = 1 i is held at the last segment and u reaches 1. The end points stand in for
// missing neighbours.
V2 CurvePoint(const std::vector<V2>& p, float t) {
  float f = Clamp01(t) * (p.size() - 1);
  size_t i = std::min(static_cast<size_t>(f), p.size() - 2);
  float u = f - i;
  V2 p0 = p[i > 0 ? i - 1 : 0], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(i + 2, p.size() - 1)];
  float u2 = u * u, u3 = u2 * u;
  return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
          (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
         0.5f;
}

// Gives steps + 1 points, both ends included; steps must be at least 1.
std::vector<V2> Curve(const std::vector<V2>& controls, int steps) {
  std::vector<V2> out;
  for (int i = 0; i <= steps; ++i) out.push_back(CurvePoint(controls, float(i) / steps));
  return out;
}

Path SamplePath(const std::vector<V2>& controls, int steps) {
  Path path;
  for (V2 q : Curve(controls, steps)) {
    // Pushed before the point, while points.back() is still the previous one.
    path.length.push_back(
        path.points.empty() ? 0 : path.length.back() + Length(q - path.points.back()));
    path.points.push_back(q);
  }
  return path;
}

// Trying the hint first gives a tight bound that lets most far segments be skipped; it decides the
// result only on a tie. With fewer than two points the distance stays kFar.
PathHit NearestOnPath(const Path& path, V2 p, size_t* hint) {
  PathHit hit;
  size_t found = 0;
  auto consider = [&](size_t i) {
    V2 a = path.points[i], b = path.points[i + 1];
    // Segments whose bounds are farther than the best so far cannot be nearer.
    float ox = std::max({std::min(a.x, b.x) - p.x, p.x - std::max(a.x, b.x), 0.f});
    float oy = std::max({std::min(a.y, b.y) - p.y, p.y - std::max(a.y, b.y), 0.f});
    if (ox * ox + oy * oy >= hit.distance * hit.distance) return;
    float u;
    float d = SegmentDistance(p, a, b, &u);
    if (d < hit.distance) {
      V2 ab = b - a;
      hit.distance = d;
      // Weighted by length: halfway along a segment from 30 to 40 on a path of length 40, t is
      // 0.875.
      hit.t = Mix(path.length[i], path.length[i + 1], u) / path.length.back();
      hit.tangent = ab * (1 / std::max(Length(ab), 1e-6f));
      // With y downwards, +1 is to the right of the direction of travel; a point on the line also
      // gets +1.
      hit.side = (ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) < 0 ? -1 : 1;
      found = i;
    }
  };
  if (hint && *hint + 1 < path.points.size()) consider(*hint);
  for (size_t i = 0; i + 1 < path.points.size(); ++i) consider(i);
  if (hint) *hint = found;
  return hit;
}

}  // namespace paint
