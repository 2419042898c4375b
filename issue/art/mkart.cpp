// mkart: draws the sample issue's screen pictures and writes them as
// 8-bit palette PNG files.  Everything is procedural and deterministic.
//
//   mkart OUTDIR
//
// Pictures are painted in floating-point RGB with signed-distance shapes,
// then reduced to 256-colour palettes (6-bit VGA values) that keep the
// colour indices the magazine shell relies on.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "issue/paint.h"
#include "platform/dac.h"
#include "pngio/pngio.h"

namespace {

// ---------------------------------------------------------------- basics

constexpr float kFar = 1e9f;

// A colour given in 6-bit DAC units.
Rgb C6(int r, int g, int b) {
  // Divides by 63, the top DAC level, so 63 becomes 1.0 and 0 stays 0. To6 does the reverse with
  // rounding, so a colour made here comes back as exactly the same three levels. Values above 63
  // give components above 1.
  return {r / 63.f, g / 63.f, b / 63.f};
}

// Piecewise-linear colour ramp over 0..1.
struct Ramp {
  // Needs at least one stop, in ascending order of position. At reads the front and the back
  // without looking at the size, and its search relies on the order.
  std::vector<std::pair<float, Rgb>> stops;
  Rgb At(float t) const {
    // Positions before the first stop take its colour, and the return after the loop does the same
    // for the last one, so callers may pass values a little outside 0..1.
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i) {
      if (t <= stops[i].first) {
        float a = stops[i - 1].first, b = stops[i].first;
        // Getting here means t is above stop i - 1 and not above stop i, so b - a is positive even
        // when two stops share a position. With stops at 0.35 and 0.7, t = 0.525 gives (0.525 -
        // 0.35) / 0.35 = 0.5, half way between the two colours.
        return Mix(stops[i - 1].second, stops[i].second, (t - a) / (b - a));
      }
    }
    return stops.back().second;
  }
};

// Hashes a lattice point to a fraction from 0 up to but not including 1. Keeping 24 bits matters:
// a float holds each such integer exactly, so the division cannot round up to 1. Negative
// coordinates wrap modulo 2^32 in the casts and still give a stable value.
float Hash2(int x, int y, uint32_t seed) {
  return (Hash(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U ^ seed * 83492791U) & 0xffffff) /
         float(0x1000000);
}
// Interpolates between hashed values at the four surrounding lattice points. The result stays
// within 0..1 and depends on nothing but the arguments, so the same place gets the same grain on
// each run.
float ValueNoise(float x, float y, uint32_t seed) {
  // Floor rather than a plain cast, because a cast rounds towards zero. For x = -0.25 this gives
  // ix = -1 and fx = 0.75; a cast would give 0 and -0.25, and the noise would break at the axis.
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // Eases the fraction so that the slope is zero at lattice points, for example 0.25 becomes
  // 0.0625 * 2.5 = 0.156. With the raw fraction the lattice would show as creases in the texture.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
  float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
  return Mix(Mix(a, b, fx), Mix(c, d, fx), fy);
}
// Sums octaves of ValueNoise, each with half the strength and about twice the frequency of the one
// before. Dividing by the summed strengths keeps the result in 0..1 whatever the count: five
// octaves add up to 0.96875. At least one octave is needed, or the division is 0 / 0.
float Fbm(float x, float y, uint32_t seed, int octaves = 5) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave gets its own seed, and the frequency step of 2.03 instead of 2 keeps the lattice
    // points of the octaves from falling on top of each other.
    sum += amp * ValueNoise(x, y, seed + i * 17);
    norm += amp;
    amp *= 0.5f;
    x *= 2.03f;
    y *= 2.03f;
  }
  return sum / norm;
}

// Small deterministic random source for scattering things.
struct Rng {
  // The whole state is this one number. Zero would reproduce itself for ever under shifts and
  // exclusive-ors, and the + 1 in the constructor keeps seed 0 from producing it.
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed * 2654435761U + 1) {}
  // A 32-bit xorshift step. The order of the three shifts is part of the sequence, so changing it
  // moves each star, cloud puff and flower that is placed from these numbers.
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float Uni() { return (Next() & 0xffffff) / float(0x1000000); }
  // Takes exactly one draw and returns a value from a up to b. Pictures depend on how many draws
  // were made before, so adding or removing a call changes everything scattered after it from the
  // same Rng.
  float Range(float a, float b) { return a + (b - a) * Uni(); }
};

// ---------------------------------------------------------------- canvas

struct Canvas {
  // Pixels are stored row by row, unclamped, and may go above 1 while a picture is being built.
  // Clamp or the palette code brings them back into range.
  int w = 0, h = 0;
  std::vector<Rgb> px;
  // An empty vector marks an ordinary opaque canvas. Blend and Paint test for that and maintain
  // coverage only when there is some, and the colours of a layer are not premultiplied by it.
  std::vector<float> alpha;  // coverage, kept only by layers
  Canvas(int width, int height, Rgb fill = {})
      : w(width), h(height), px(size_t(width) * height, fill) {}
  // Starts with coverage 0 everywhere, so the black fill in the colour array counts for nothing
  // until something is painted over it.
  static Canvas Layer(int width, int height) {
    Canvas c(width, height);
    c.alpha.assign(size_t(width) * height, 0);
    return c;
  }
  // No bounds check here: Blend, Add and Paint clip before they call it, and other callers must
  // keep x and y inside the canvas themselves.
  Rgb& At(int x, int y) { return px[size_t(y) * w + x]; }
  const Rgb& At(int x, int y) const { return px[size_t(y) * w + x]; }
  void Blend(int x, int y, Rgb c, float a) {
    // Clipping happens here, so shapes may hang over the edges. Leaving on zero coverage also
    // keeps oa below greater than zero, which the layer branch divides by.
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    Rgb& d = At(x, y);
    if (!alpha.empty()) {
      float& al = alpha[size_t(y) * w + x];
      // The usual "over" rule for two partly covering colours. With al = 0.5 and a = 0.5 the new
      // coverage is 0.75, and the colour becomes (0.5 c + 0.25 d) / 0.75, two thirds new and one
      // third old. Dividing by oa keeps the colour unpremultiplied.
      float oa = std::min(1.f, a + al * (1 - a));
      d = (c * a + d * (al * (1 - a))) * (1 / oa);
      al = oa;
      return;
    }
    d = a >= 1 ? c : Mix(d, c, a);
  }
  // Adds light without looking at coverage, so on a layer the result stays invisible where nothing
  // has been painted. Sums may pass 1; overlapping glows simply saturate later.
  void Add(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    Rgb& d = At(x, y);
    d = d + c;
  }
  // Overwrites instead of blending, and both corners are inclusive. The callback runs before its
  // pixel is stored, so it may read the old colour at the same place, as the halo behind the
  // masthead's bird does.
  template <class F>
  void Paint(int x0, int y0, int x1, int y1, F f) {  // f(x, y) -> Rgb
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        At(x, y) = f(x, y);
        if (!alpha.empty()) alpha[size_t(y) * w + x] = 1;
      }
  }
  // Highlights and added glows push components above 1. Clamping is the last step of a picture,
  // because doing it in the middle would change how later blends mix with bright areas.
  void Clamp() {
    for (Rgb& c : px) c = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
  }
};

// ---------------------------------------------------------------- shapes

// Released field buffers, all reset to kFar, for reuse.
std::vector<std::vector<float>>& FieldPool() {
  // One pool for the whole program, without any locking, so Fields belong on a single thread. It
  // spares a full 640 x 480 refill for each small shape.
  static std::vector<std::vector<float>> pool;
  return pool;
}
// Hands out a buffer in which each value is kFar. A pooled one needs no refill, because ~Field has
// already reset what it touched; the size must match exactly, otherwise a new buffer is made.
std::vector<float> TakeBuffer(size_t n) {
  auto& pool = FieldPool();
  for (size_t i = 0; i < pool.size(); ++i)
    if (pool[i].size() == n) {
      // Moving the buffer out leaves an empty vector in the pool, which is erased at once so that
      // the next search cannot meet it.
      std::vector<float> v = std::move(pool[i]);
      pool.erase(pool.begin() + long(i));
      return v;
    }
  return std::vector<float>(n, kFar);
}

// A signed distance field over the canvas: negative inside the shape.
// Shapes are added by union; only a margin around each shape is computed.
struct Field {
  int w, h;
  // How far outside a shape its distances are computed. Outlines, glows and Offset read those
  // outer values, so their reach has to stay below this; beyond it a pixel keeps kFar and counts
  // as far away.
  float margin;
  std::vector<float> d;
  // Starts inverted, with the low corner at (w, h) and the high one at (-1, -1), so loops over an
  // untouched field do nothing. Pixels outside this box hold kFar, and the copy, the destructor
  // and the painting loops rely on that.
  int bx0, by0, bx1 = -1, by1 = -1;  // pixels ever touched
  Field(int width, int height, float m = 12)
      : w(width),
        h(height),
        margin(m),
        d(TakeBuffer(size_t(width) * height)),
        bx0(width),
        by0(height) {}
  Field(const Field& o)
      : w(o.w),
        h(o.h),
        margin(o.margin),
        d(TakeBuffer(o.d.size())),
        bx0(o.bx0),
        by0(o.by0),
        bx1(o.bx1),
        by1(o.by1) {
    // Copying the box is enough: outside it the source holds kFar, and so does the buffer that
    // TakeBuffer returned.
    for (int y = by0; y <= by1; ++y)
      for (int x = bx0; x <= bx1; ++x) d[size_t(y) * w + x] = o.d[size_t(y) * w + x];
  }
  // Moving takes the buffer away and leaves d empty. The destructor tests for that, so the
  // moved-from object does not put anything into the pool.
  Field(Field&&) = default;
  Field& operator=(const Field&) = delete;
  ~Field() {
    if (d.empty()) return;
    // Restores kFar in the touched box before the buffer goes back. Code that writes to d outside
    // the box without calling Touch would leave stale distances for the next shape of the same
    // size.
    for (int y = by0; y <= by1; ++y)
      std::fill(d.begin() + long(size_t(y) * w + bx0), d.begin() + long(size_t(y) * w + bx1 + 1),
                kFar);
    FieldPool().push_back(std::move(d));
  }
  // Grows the shape by r pixels (r within the margin).
  void Offset(float r) {
    // Lowering each distance by r moves the zero line outwards: a pixel at 1.5 becomes -0.5 with r
    // = 2 and is now inside. Corners come out rounded, and the usable margin shrinks by r.
    for (int y = by0; y <= by1; ++y)
      for (int x = bx0; x <= bx1; ++x) d[size_t(y) * w + x] -= r;
  }
  // Only ever enlarges the box, clipped to the canvas. Call it before writing to d directly, as
  // UniteField and Shifted do.
  void Touch(int x0, int y0, int x1, int y1) {
    bx0 = std::min(bx0, std::max(0, x0));
    by0 = std::min(by0, std::max(0, y0));
    bx1 = std::max(bx1, std::min(w - 1, x1));
    by1 = std::max(by1, std::min(h - 1, y1));
  }
  // Repeats the border value outside the canvas, so Shade can take differences and Cel can look
  // sideways at the edge pixels without checks of their own.
  float At(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return d[size_t(y) * w + x];
  }
  // Calls f(p) for pixel centres within the box (plus margin) and combines.
  template <class F, class C>
  void Apply(float bx0, float by0, float bx1, float by1, F f, C combine) {
    // The four parameters hide the members of the same names. The member box changes only through
    // Touch below, which gets the widened and clipped integer box.
    int x0 = std::max(0, int(std::floor(bx0 - margin)));
    int y0 = std::max(0, int(std::floor(by0 - margin)));
    int x1 = std::min(w - 1, int(std::ceil(bx1 + margin)));
    int y1 = std::min(h - 1, int(std::ceil(by1 + margin)));
    // A shape wholly off the canvas leaves without touching the box.
    if (x0 > x1 || y0 > y1) return;
    Touch(x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float& v = d[size_t(y) * w + x];
        // Distances are taken at the pixel's centre, hence the half. The combine step sees the old
        // value first and the new shape's distance second, an order that Subtract and UniteSmooth
        // depend on.
        v = combine(v, f(V2{x + 0.5f, y + 0.5f}));
      }
  }
  template <class F>
  void Unite(float x0, float y0, float x1, float y1, F f) {
    Apply(x0, y0, x1, y1, f, [](float a, float b) { return std::min(a, b); });
  }
  template <class F>
  void Subtract(float x0, float y0, float x1, float y1, F f) {
    // Negating b turns the cut shape inside out, and the maximum keeps what lies in the old shape
    // and outside the cut. Pixels still at kFar stay there, so cutting cannot create a new shape.
    Apply(x0, y0, x1, y1, f, [](float a, float b) { return std::max(a, -b); });
  }
  template <class F>
  void UniteSmooth(float x0, float y0, float x1, float y1, float k, F f) {
    Apply(x0, y0, x1, y1, f, [k](float a, float b) {
      // Joins two shapes with a fillet of size k. Where a = b = 2 and k = 8, hh is 0.5 and the
      // result is 2 - 8 * 0.25 = 0, so the seam is filled up to that point. Once the distances
      // differ by k or more it is the plain minimum. k must not be zero.
      float hh = Clamp01(0.5f + 0.5f * (b - a) / k);
      return Mix(b, a, hh) - k * hh * (1 - hh);
    });
  }
  void Intersect(const Field& o) {
    // Walking this field's own box is enough, since pixels outside it are already kFar. Where o
    // was not touched, its kFar wins the maximum and clears the pixel. Both fields must have the
    // same size, as the index is shared.
    for (int y = by0; y <= by1; ++y)
      for (int x = bx0; x <= bx1; ++x) {
        size_t i = size_t(y) * w + x;
        d[i] = std::max(d[i], o.d[i]);
      }
  }
  void SubtractField(const Field& o) {
    // Only the overlap of the two boxes can change: outside o's box the negated value is -kFar,
    // which loses against any distance.
    for (int y = std::max(by0, o.by0); y <= std::min(by1, o.by1); ++y)
      for (int x = std::max(bx0, o.bx0); x <= std::min(bx1, o.bx1); ++x) {
        size_t i = size_t(y) * w + x;
        d[i] = std::max(d[i], -o.d[i]);
      }
  }
  void UniteField(const Field& o) {
    Touch(o.bx0, o.by0, o.bx1, o.by1);
    for (int y = o.by0; y <= o.by1; ++y)
      for (int x = o.bx0; x <= o.bx1; ++x) {
        size_t i = size_t(y) * w + x;
        d[i] = std::min(d[i], o.d[i]);
      }
  }
};

float SegDist(V2 p, V2 a, V2 b) {
  V2 pa = p - a, ba = b - a;
  // Projects p onto the line and clamps to the segment, so beyond the ends the distance is to the
  // end point. The small lower limit avoids 0 / 0 when a and b coincide, which then gives the
  // distance to that point.
  float hh = Clamp01(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f));
  return Length(pa - ba * hh);
}

// Tapered segment: radius ra at a, rb at b.
float TaperDist(V2 p, V2 a, V2 b, float ra, float rb) {
  p = p - a;
  b = b - a;
  float hh = Dot(b, b);
  // When the ends nearly coincide the shape is a disc with the larger radius, and this avoids
  // dividing by the squared length below.
  if (hh < 1e-6f) return Length(p) - std::max(ra, rb);
  float rd = ra - rb;
  // If the radii differ by at least the length, one end disc contains the other. There are no
  // common tangent lines then, and the square root below would get a negative number.
  if (rd * rd >= hh) return std::min(Length(p) - ra, Length(p - b) - rb);
  // From here q is in the segment's own frame, divided by its squared length: q.y runs from 0 at a
  // to 1 at b, and q.x is the sideways part, made positive because the shape is symmetric.
  V2 q{(p.x * b.y - p.y * b.x) / hh, Dot(p, b) / hh};
  q.x = std::fabs(q.x);
  V2 c{std::sqrt(hh - rd * rd), rd};
  float k = c.x * q.y - c.y * q.x;
  float m = Dot(c, q);
  float n = Dot(q, q);
  // k tells which part is nearest: below 0 the disc around a, above c.x the disc around b, and in
  // between the slanted side. The factor hh undoes the earlier scaling, so each result is in
  // pixels.
  if (k < 0) return std::sqrt(hh * n) - ra;
  if (k > c.x) return std::sqrt(hh * (n + 1 - 2 * q.y)) - rb;
  return m - ra;
}

// The size comes from the nearest edge and the sign from counting edge crossings, so points may be
// listed in either direction. The outline closes itself from the last point to the first. Needs at
// least one point, and areas covered twice count as outside.
float PolyDist(V2 p, const std::vector<V2>& v) {
  float dd = Dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    V2 e = v[j] - v[i], w = p - v[i];
    V2 b = w - e * Clamp01(Dot(w, e) / std::max(Dot(e, e), 1e-9f));
    dd = std::min(dd, Dot(b, b));
    // Each edge that a horizontal ray from p crosses flips the sign. One end is tested with >= and
    // the other with <, so a ray through a shared corner is not counted for both edges.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  // Squared distances are compared in the loop, so one square root at the end is enough.
  return s * std::sqrt(dd);
}

float EllipseDist(V2 p, V2 c, float rx, float ry, float ang) {
  V2 q = p - c;
  float cs = std::cos(ang), sn = std::sin(ang);
  // Turns p back by the ellipse's angle, so the axes can be treated as horizontal and vertical.
  V2 l{q.x * cs + q.y * sn, -q.x * sn + q.y * cs};
  float k0 = Length({l.x / rx, l.y / ry});
  float k1 = Length({l.x / (rx * rx), l.y / (ry * ry)});
  if (k1 < 1e-9f) return -std::min(rx, ry);
  // A first-order estimate of the distance, good near the outline and less so far from long, thin
  // ellipses. For a circle it is exact: k0 = len / r and k1 = len / r^2 give len - r. At the
  // centre both are 0, which the line above catches.
  return k0 * (k0 - 1) / k1;
}

float RoundBoxDist(V2 p, float x0, float y0, float x1, float y1, float r) {
  V2 c{(x0 + x1) / 2, (y0 + y1) / 2};
  // Measures to a box shrunk by r and takes r off at the end, which rounds the corners. For a box
  // 0..10 with r = 2, the centre has q = (-3, -3) and gives 0 - 3 - 2 = -5. r may be at most half
  // the shorter side.
  V2 hb{(x1 - x0) / 2 - r, (y1 - y0) / 2 - r};
  V2 q{std::fabs(p.x - c.x) - hb.x, std::fabs(p.y - c.y) - hb.y};
  V2 mq{std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return Length(mq) + std::min(std::max(q.x, q.y), 0.f) - r;
}

struct Box {
  // Starts inside out, so the first Grow sets both corners to the point itself.
  float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
  void Grow(V2 p, float r = 0) {
    x0 = std::min(x0, p.x - r), y0 = std::min(y0, p.y - r);
    x1 = std::max(x1, p.x + r), y1 = std::max(y1, p.y + r);
  }
};

// Shape helpers on a field.
void Disc(Field& f, V2 c, float r) {
  f.Unite(c.x - r, c.y - r, c.x + r, c.y + r, [=](V2 p) { return Length(p - c) - r; });
}
void Ellipse(Field& f, V2 c, float rx, float ry, float ang = 0) {
  // The larger radius is used in both directions, so the box holds the ellipse at whatever angle
  // it is turned.
  float m = std::max(rx, ry);
  f.Unite(c.x - m, c.y - m, c.x + m, c.y + m, [=](V2 p) { return EllipseDist(p, c, rx, ry, ang); });
}
void EllipseSmooth(Field& f, V2 c, float rx, float ry, float ang, float k) {
  float m = std::max(rx, ry);
  f.UniteSmooth(c.x - m, c.y - m, c.x + m, c.y + m, k,
                [=](V2 p) { return EllipseDist(p, c, rx, ry, ang); });
}
void Capsule(Field& f, V2 a, V2 b, float r) {
  f.Unite(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
          std::max(a.y, b.y) + r, [=](V2 p) { return SegDist(p, a, b) - r; });
}
void Taper(Field& f, V2 a, V2 b, float ra, float rb) {
  float r = std::max(ra, rb);
  f.Unite(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
          std::max(a.y, b.y) + r, [=](V2 p) { return TaperDist(p, a, b, ra, rb); });
}
void Polyline(Field& f, const std::vector<V2>& pts, float r) {
  // Each segment is a capsule, and their round ends overlap at the points, which gives round joins
  // without extra work.
  for (size_t i = 0; i + 1 < pts.size(); ++i) Capsule(f, pts[i], pts[i + 1], r);
  // A single point becomes a disc. Glyph dots arrive as one-point strokes and would vanish without
  // this line; an empty list draws nothing.
  if (pts.size() == 1) Disc(f, pts[0], r);
}
// A stroke whose radius goes linearly from r0 to r1 along the points.
void TaperLine(Field& f, const std::vector<V2>& pts, float r0, float r1) {
  float total = 0;
  // The full length is needed before the first segment can be drawn, since the radius follows
  // distance along the line and not the point number. With segments of 10 and 30 and radii 4 to 2,
  // the joint lies at a quarter and gets 3.5. The points must not all coincide, as total is a
  // divisor.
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
  Box b;
  for (V2 p : pts) b.Grow(p);
  f.Unite(b.x0, b.y0, b.x1, b.y1, [&](V2 p) { return PolyDist(p, pts); });
}
void RoundBox(Field& f, float x0, float y0, float x1, float y1, float r) {
  f.Unite(x0, y0, x1, y1, [=](V2 p) { return RoundBoxDist(p, x0, y0, x1, y1, r); });
}
void CutDisc(Field& f, V2 c, float r) {
  f.Subtract(c.x - r, c.y - r, c.x + r, c.y + r, [=](V2 p) { return Length(p - c) - r; });
}

// Cubic Bezier paths flattened to point lists.
struct Path {
  std::vector<V2> pts;
  Path& Move(float x, float y) {
    pts.push_back({x, y});
    return *this;
  }
  Path& Line(float x, float y) {
    pts.push_back({x, y});
    return *this;
  }
  Path& Curve(float x1, float y1, float x2, float y2, float x3, float y3, int n = 16) {
    // A curve continues from the last point, so a Move has to come first. p0 is a copy because
    // push_back may move the storage while the loop is still using it.
    V2 p0 = pts.back(), p1{x1, y1}, p2{x2, y2}, p3{x3, y3};
    // Starts at 1, as the start point is already in the list, and ends with t = 1 exactly on the
    // end point. A curve therefore adds n points, and joined curves have no duplicates.
    for (int i = 1; i <= n; ++i) {
      float t = float(i) / n, u = 1 - t;
      pts.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) +
                    p3 * (t * t * t));
    }
    return *this;
  }
};

// Similarity transform for drawing a motif at any place and size.
struct Xf {
  // Order of operations: mirror, turn, scale, then shift. With o = (10, 20), s = 2, flip set and
  // no angle, the point (3, 4) lands on (10 - 6, 20 + 8) = (4, 28). Since y grows downwards, a
  // positive angle turns clockwise on the screen.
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
  // Mirroring left to right turns a direction a into pi - a, and the transform's own angle is
  // added afterwards. Use this for angles handed to ellipses; radii must be multiplied by s by the
  // caller.
  float A(float a) const { return flip ? kPi - a + ang : a + ang; }
};

// ---------------------------------------------------------------- painting

// Fills the inside of the field (d < t) with paint(x, y), anti-aliased.
template <class F>
void Fill(Canvas& cv, const Field& f, F paint, float t = 0, float alpha = 1) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x];
      // Coverage goes from 1 to 0 over one pixel around d = t, and a pixel exactly on the line
      // gets one half. A positive t fills a grown shape, which is how outlines are made; it has to
      // stay inside the field's margin.
      if (v >= t + 0.5f) continue;
      float cov = Clamp01(t - v + 0.5f) * alpha;
      cv.Blend(x, y, paint(x, y), cov);
    }
}
void FillColour(Canvas& cv, const Field& f, Rgb c, float t = 0, float alpha = 1) {
  Fill(
      cv, f, [&](int, int) { return c; }, t, alpha);
}
// Shifted copy of a field, for drop shadows.
Field Shifted(const Field& f, int dx, int dy) {
  Field r(f.w, f.h, f.margin);
  // The new field needs its box before values are written, so that its destructor can clear them
  // again.
  r.Touch(f.bx0 + dx, f.by0 + dy, f.bx1 + dx, f.by1 + dy);
  for (int y = r.by0; y <= r.by1; ++y)
    for (int x = r.bx0; x <= r.bx1; ++x) {
      int sx = x - dx, sy = y - dy;
      // Pixels whose source lies off the canvas stay at kFar. Only stored distances move; nothing
      // is computed again.
      if (sx >= 0 && sy >= 0 && sx < f.w && sy < f.h)
        r.d[size_t(y) * f.w + x] = f.d[size_t(sy) * f.w + sx];
    }
  return r;
}
// Soft halo outside the shape, added to the canvas.
void Glow(Canvas& cv, const Field& f, Rgb c, float radius, float strength) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x];
      if (v >= f.margin) continue;
      // Full strength inside, then an exponential fall multiplied by a line that reaches zero at
      // the margin. Without the second factor the halo would end in a visible edge. With radius 5
      // and margin 12, a pixel 5 outside gets 0.368 * 0.583 = 0.21.
      float k = v <= 0 ? 1 : std::exp(-v / radius) * (1 - v / f.margin);
      cv.Add(x, y, c * (k * strength));
    }
}

// Lighting of a shape raised by its distance field.
struct Lit {
  // diff is the light falling on the surface, 0..1, and shine the mirror-like highlight. nx, ny,
  // nz form the unit normal, with nz towards the viewer and ny negative where the surface faces
  // up. u is the depth below the edge as a share of the bevel.
  float diff, shine, nx, ny, nz, u;
};
enum class Profile { kTube, kBevel, kDome };

float Height(float d, float bevel, Profile pr) {
  // Turns depth inside the outline into a height; deeper than the bevel the top is flat. Half way
  // in, the tube has risen to sqrt(1 - 0.25) = 0.87 of the bevel and the straight bevel to 0.5,
  // and the dome mixes the two 60 to 40.
  float u = Clamp01(-d / bevel);
  switch (pr) {
    case Profile::kTube:
      return bevel * std::sqrt(std::max(0.f, 1 - (1 - u) * (1 - u)));
    case Profile::kBevel:
      return bevel * u;
    case Profile::kDome:
      return bevel * std::sqrt(std::max(0.f, 1 - (1 - u) * (1 - u))) * 0.6f + bevel * u * 0.4f;
  }
  return 0;
}

template <class F>
void Shade(Canvas& cv, const Field& f, float bevel, Profile pr, F paint, float t = 0,
           float shininess = 24) {
  // The light comes from the upper left and in front: y grows downwards, so the negative ly means
  // above. The highlight uses the direction half way between the light and the viewer, which is
  // why hz gets an extra 1.
  const float lx = -0.5f, ly = -0.62f, lz = 0.6f;
  float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  float hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
  float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      // Subtracting t lights the shape as if it had been grown by t, for both the coverage and the
      // heights.
      float v = f.d[size_t(y) * f.w + x] - t;
      if (v >= 0.5f) continue;
      float cov = Clamp01(0.5f - v);
      auto H = [&](int xx, int yy) { return Height(f.At(xx, yy) - t, bevel, pr); };
      // The slope comes from the neighbours on each side. Heights and positions are both in
      // pixels, so (-gx, -gy, 1) is the normal before scaling. A flat top has no slope, and its
      // diff is 0.6 / 0.997, about 0.60: the level that material colours start from.
      float gx = (H(x + 1, y) - H(x - 1, y)) * 0.5f;
      float gy = (H(x, y + 1) - H(x, y - 1)) * 0.5f;
      float nl = std::sqrt(gx * gx + gy * gy + 1);
      float nx = -gx / nl, ny = -gy / nl, nz = 1 / nl;
      float diff = std::max(0.f, (nx * lx + ny * ly + nz * lz) / ll);
      float sp = std::max(0.f, (nx * hx + ny * hy + nz * hz) / hl);
      Lit lit{diff, std::pow(sp, shininess), nx, ny, nz, Clamp01(-v / bevel)};
      cv.Blend(x, y, paint(x, y, lit), cov);
    }
}

// ---------------------------------------------------------------- lettering

// A stroke font.  Units: caps from y 0 to 10, x-height at 4, descender 13.
// Commands: M x y (move), L x y (line), A cx cy rx ry a0 a1 (arc in
// degrees, 0 = east, 90 = south), D x y (dot), W w (advance width).
struct Glyph {
  // One point list for each pen stroke, in font units. A list with a single point is a dot.
  std::vector<std::vector<V2>> strokes;
  float width = 0;
};

const char* GlyphSource(uint32_t c) {
  // Widths are measured between stroke centres, so a plain bar such as 'I' has width 0; LayoutText
  // adds the thickness of the pen. The W command may stand anywhere, as it does not move the pen.
  switch (c) {
    case 'A':
      return "M0 10 L3.2 0 L6.4 10 M1.3 6.6 L5.1 6.6 W6.4";
    case 'B':
      return "M0 10 L0 0 L3.3 0 A3.3 2.5 2.5 2.5 -90 90 L0 5 M3.3 5 L3.7 5 A3.7 7.5 2.5 2.5 -90 90 "
             "L0 10 W6.2";
    case 'C':
      // Falling angles run anticlockwise on the screen: from -40, the upper right, over the top
      // and the left side to -320, which is the same as 40, the lower right. That leaves the
      // opening of the C on the right.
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
      return "A3 2.55 2.8 2.55 -30 -270 A3 7.55 3 2.45 -90 150 W6";
    case 'T':
      return "M0 0 L6.4 0 M3.2 0 L3.2 10 W6.4";
    case 'U':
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
      return "A2.8 2.8 2.8 2.8 -165 80 L2.8 6.8 D2.8 9.8 W5.6";
    case '/':
      return "M4 0 L0 10 W4";
    case '\'':
      return "M0 0 L0 2.6 W0";
    case '*':
      return "M2 0 L2 4 M0.2 1 L3.8 3 M3.8 1 L0.2 3 W4";
    case ' ':
      return "W2.2";
    // Null means there is no drawing for this character. LayoutText then takes the question mark,
    // which therefore must stay in the table.
    default:
      return nullptr;
  }
}

enum class Accent { kNone, kAcute, kDiaeresis, kDouble };

// Splits accented letters into a base letter and an accent mark.
uint32_t BaseOf(uint32_t c, Accent& acc) {
  // Pairs a Unicode code point with its plain letter and mark. A letter outside the table comes
  // back unchanged with no accent, and GlyphSource then decides whether it can be drawn.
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
  acc = Accent::kNone;
  for (const Map& m : kMap)
    if (m.cp == c) {
      acc = m.acc;
      return m.base;
    }
  return c;
}

// Reads a command string into strokes. Points gather in cur until a move, a dot, an arc or the end
// closes the stroke, so lines that follow an arc continue from its last point.
Glyph ParseGlyph(const char* src) {
  Glyph g;
  std::vector<V2> cur;
  auto flush = [&] {
    if (!cur.empty()) g.strokes.push_back(cur);
    cur.clear();
  };
  const char* p = src;
  auto num = [&]() {
    while (*p == ' ') ++p;
    // strtof reports where the number ended, and reading goes on from there. If no number follows,
    // it returns 0 and p stays put, so the sources have to give each command its full set of
    // values.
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
      float x = num(), y = num();
      cur.push_back({x, y});
    } else if (cmd == 'L') {
      float x = num(), y = num();
      cur.push_back({x, y});
    } else if (cmd == 'D') {
      // Closes the running stroke first, so the order of strokes in the glyph is the order in the
      // source. The dotless accented i depends on that.
      flush();
      float x = num(), y = num();
      g.strokes.push_back({{x, y}});
    } else if (cmd == 'A') {
      // Declarators in one statement are initialised from left to right, so the numbers are read
      // in the order written. As arguments of one function call they would have no fixed order.
      float cx = num(), cy = num(), rx = num(), ry = num(), a0 = num(), a1 = num();
      flush();
      // About one segment for each 8 degrees and at least 8 of them: a full circle gets 45, a
      // quarter circle 11. Both end points are included.
      int n = std::max(8, int(std::fabs(a1 - a0) / 8));
      for (int i = 0; i <= n; ++i) {
        float a = (a0 + (a1 - a0) * i / n) * kPi / 180;
        cur.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
      }
    } else if (cmd == 'W') {
      g.width = num();
    }
  }
  // The last stroke has no command after it to close it.
  flush();
  return g;
}

// Decodes one-byte and two-byte sequences, which reach up to U+07FF and so cover the accent table.
// The bytes C3 9C give (3 << 6) | 0x1C = 0xDC. Each byte of a longer sequence, and a lead byte at
// the very end, becomes its own question mark.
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
      out.push_back('?');
      i += 1;
    }
  }
  return out;
}

struct TextStyle {
  float size = 4;       // pixels per font unit (cap height = 10 units)
  float weight = 1.1f;  // stroke radius in font units
  float gap = 1.6f;     // extra space between letters in font units
  float slant = 0;      // italic shear (x shift per unit of height)
};

// Lays a line of text out as stroke polylines in pixel coordinates; the
// top of the capitals is at y.  Returns the pixel width.
float LayoutText(const std::string& text, float x, float y, const TextStyle& st,
                 std::vector<std::vector<V2>>* out) {
  // The pen works in font units along the stroke centres; scaling to pixels happens when points
  // are written out. Without an output list the same walk only measures, so a width always agrees
  // with what is drawn.
  float pen = 0;
  bool first = true;
  for (uint32_t cp : Utf8(text)) {
    Accent acc;
    uint32_t base = BaseOf(cp, acc);
    const char* src = GlyphSource(base);
    if (!src) src = GlyphSource('?');
    Glyph g = ParseGlyph(src);
    // In the source of 'i' the dot is the last stroke, so removing the last one makes room for the
    // accent.
    if (base == 'i' && acc != Accent::kNone) g.strokes.pop_back();  // no dot
    // Strokes stick out by the weight on each side, so twice the weight goes between two letters
    // and gap is the visible distance between their inks. With gap 1.6 and weight 1.1 the pen
    // moves 3.8 units. The first letter has nothing before it.
    if (!first) pen += st.gap + 2 * st.weight;
    first = false;
    bool lower = base >= 'a' && base <= 'z';
    float cx = g.width / 2;
    // Small letters carry the mark at the height of the dot on an i, capitals above their top at a
    // negative y. Text with accented capitals therefore needs free space above its y.
    float ay = lower ? 1.6f : -2.2f;
    switch (acc) {
      case Accent::kAcute:
        g.strokes.push_back({{cx - 0.9f, ay + 0.9f}, {cx + 1.1f, ay - 1.1f}});
        break;
      case Accent::kDiaeresis:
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
          // The slant turns around the baseline at y = 10: the tops of capitals move right by 10
          // times the slant, and descenders move left.
          float ux = pen + q.x + st.slant * (10 - q.y);
          ps.push_back({x + ux * st.size, y + q.y * st.size});
        }
        out->push_back(ps);
      }
    }
    pen += g.width;
  }
  // Adds one weight for each outer edge of the ink. The slant is not included, so leaning text
  // reaches a little past this width at the top right.
  return (pen + 2 * st.weight) * st.size;
}

float TextWidth(const std::string& text, const TextStyle& st) {
  return LayoutText(text, 0, 0, st, nullptr);
}

// Adds text strokes to a field.  x is the left edge of the ink.
void Text(Field& f, const std::string& text, float x, float y, const TextStyle& st,
          float extra = 0) {
  std::vector<std::vector<V2>> strokes;
  // Layout positions are stroke centres, so the text is moved right by one radius to put the edge
  // of the ink at x. The extra radius thickens the strokes without moving them.
  float r = st.weight * st.size;
  LayoutText(text, x + r, y, st, &strokes);
  for (auto& s : strokes) Polyline(f, s, r + extra);
}
void TextCentred(Field& f, const std::string& text, float cx, float y, const TextStyle& st,
                 float extra = 0) {
  Text(f, text, cx - TextWidth(text, st) / 2, y, st, extra);
}

// ---------------------------------------------------------------- palettes

using Col6 = std::array<uint8_t, 3>;

struct Palette {
  // Entries start black and closed to pictures; BuildPalette opens those it assigns.
  std::array<Col6, 256> c{};
  std::array<bool, 256> target{};  // entries that picture pixels may use
};

struct Reserved {
  int index;
  Col6 colour;
  bool target = true;  // false: kept out of the picture's own pixels
};

// Squared difference with green weighted most and blue least. BuildPalette uses the same 3, 4, 2
// when it splits and refines, so colours are chosen and matched by one measure. The largest value
// is 9 * 63 * 63 = 35721.
int Dist6(int r0, int g0, int b0, int r1, int g1, int b1) {
  int dr = r0 - r1, dg = g0 - g1, db = b0 - b1;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}
Col6 To6(Rgb c) {
  // Rounds to the nearest of the 64 levels after clamping, so bright sums end at 63. A value of
  // 0.5 is 31.5 levels and becomes 32.
  auto q = [](float v) { return uint8_t(std::lround(Clamp01(v) * 63)); };
  return {q(c.r), q(c.g), q(c.b)};
}
int Key(Col6 c) {
  // Packs three levels into 18 bits, six each, which makes 262144 possible keys. The levels must
  // not exceed 63. {63, 48, 12} becomes 258048 + 3072 + 12 = 261132.
  return (c[0] << 12) | (c[1] << 6) | c[2];
}

struct Weighted {
  float c[3];
  double w;
};

// Chooses the free palette entries for a set of pictures: weighted median
// cut of their colours, refined by a few k-means passes.  Reserved entries
// keep their colours; black and white are always 0 and 255.
Palette BuildPalette(const std::vector<const Canvas*>& images, std::vector<Reserved> reserved) {
  Palette pal;
  std::array<bool, 256> fixed{};
  // Black and white go to the end of the list, and later entries overwrite earlier ones, so a
  // caller cannot give indices 0 and 255 another colour here. Whoever wants 255 closed to pixels
  // has to do so on the returned palette.
  reserved.push_back({0, {0, 0, 0}});
  reserved.push_back({255, {63, 63, 63}});
  for (const Reserved& r : reserved) {
    pal.c[r.index] = r.colour;
    pal.target[r.index] = r.target;
    fixed[r.index] = true;
  }
  std::vector<int> free;
  for (int i = 0; i < 256; ++i)
    if (!fixed[i]) free.push_back(i);

  std::vector<double> hist(1 << 18, 0);
  for (const Canvas* im : images)
    for (const Rgb& p : im->px) {
      int k = Key(To6(p));
      // Black is not counted, because index 0 already shows it exactly and large black areas would
      // otherwise take part in the split.
      if (k != 0) hist[k] += 1;
    }
  std::vector<Weighted> cols;
  for (int k = 0; k < (1 << 18); ++k)
    if (hist[k] > 0)
      cols.push_back({{float(k >> 12), float((k >> 6) & 63), float(k & 63)}, std::sqrt(hist[k])});

  struct Span {
    // A half-open range of cols, so splitting a span only needs a sort inside its own range and
    // leaves the others alone. sse is the weighted colour error of showing the whole range as one
    // colour.
    size_t a, b;
    double sse;
    int axis;
  };
  auto measure = [&](Span& s) {
    double w = 0, m[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    for (size_t i = s.a; i < s.b; ++i) {
      w += cols[i].w;
      for (int k = 0; k < 3; ++k) {
        m[k] += cols[i].w * cols[i].c[k];
        q[k] += cols[i].w * cols[i].c[k] * cols[i].c[k];
      }
    }
    const double wt[3] = {3, 4, 2};
    s.sse = 0;
    double best = -1;
    s.axis = 0;
    for (int k = 0; k < 3; ++k) {
      // Sum of squares minus the squared sum over the weight, which gives the spread around the
      // mean in one pass. The channel with the largest weighted spread becomes the axis of the
      // next cut.
      double var = w > 0 ? (q[k] - m[k] * m[k] / w) * wt[k] : 0;
      s.sse += var;
      if (var > best) best = var, s.axis = k;
    }
    // A single colour cannot be split. Setting zero outright also removes rounding noise that
    // might otherwise get it picked.
    if (s.b - s.a < 2) s.sse = 0;
  };
  std::vector<Span> spans;
  if (!cols.empty()) {
    Span s{0, cols.size(), 0, 0};
    measure(s);
    spans.push_back(s);
  }
  // Splits the span with the largest error, one more span each time, until there are as many as
  // free entries.
  while (spans.size() < free.size()) {
    size_t pick = 0;
    for (size_t i = 1; i < spans.size(); ++i)
      if (spans[i].sse > spans[pick].sse) pick = i;
    Span s = spans[pick];
    // No span has any error left, so the pictures have fewer colours than there are free entries.
    // The rest is filled with black at the end.
    if (s.sse <= 0) break;
    int ax = s.axis;
    std::sort(cols.begin() + s.a, cols.begin() + s.b, [ax](const Weighted& p, const Weighted& q) {
      // Equal values on the axis are ordered by the whole colour. Without this, the order of ties
      // would be up to the sort routine, and the palette could differ between libraries.
      if (p.c[ax] != q.c[ax]) return p.c[ax] < q.c[ax];
      return std::lexicographical_compare(p.c, p.c + 3, q.c, q.c + 3);
    });
    double total = 0, run = 0;
    for (size_t i = s.a; i < s.b; ++i) total += cols[i].w;
    size_t cut = s.a + 1;
    // Cuts where half of the weight is reached. The loop stops one short of the end, so both
    // halves keep at least one colour: with weights 1, 1 and 6 half is never reached in time, and
    // the heavy colour gets the right half to itself.
    for (size_t i = s.a; i < s.b - 1; ++i) {
      run += cols[i].w;
      cut = i + 1;
      if (run >= total / 2) break;
    }
    Span l{s.a, cut, 0, 0}, r{cut, s.b, 0, 0};
    measure(l);
    measure(r);
    spans[pick] = l;
    spans.push_back(r);
  }
  std::vector<std::array<float, 3>> centre;
  for (const Span& s : spans) {
    double w = 0, m[3] = {0, 0, 0};
    for (size_t i = s.a; i < s.b; ++i) {
      w += cols[i].w;
      for (int k = 0; k < 3; ++k) m[k] += cols[i].w * cols[i].c[k];
    }
    // The weighted mean of a span is the starting point for the passes below. Spans are not empty
    // and weights are positive, so w is not zero.
    centre.push_back({float(m[0] / w), float(m[1] / w), float(m[2] / w)});
  }
  std::vector<std::array<float, 3>> fixedTargets;
  for (int i = 0; i < 256; ++i)
    if (fixed[i] && pal.target[i])
      fixedTargets.push_back({float(pal.c[i][0]), float(pal.c[i][1]), float(pal.c[i][2])});
  auto d2 = [](const float* a, const float* b) {
    float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
  };
  // Each pass gives a colour to its nearest centre and moves the centres to the mean of what they
  // got. Four passes are a fixed cost, with no test for convergence.
  for (int iter = 0; iter < 4 && !centre.empty(); ++iter) {
    std::vector<std::array<double, 4>> acc(centre.size(), {0, 0, 0, 0});
    for (const Weighted& p : cols) {
      float best = kFar;
      int bi = -1;
      for (size_t i = 0; i < centre.size(); ++i) {
        float v = d2(p.c, centre[i].data());
        if (v < best) best = v, bi = int(i);
      }
      // Colours that lie closer to a reserved entry are left out, since Mapper will send them
      // there anyway. The free entries then move to colours that nothing reserved covers. On a tie
      // the free centre wins.
      for (const auto& t : fixedTargets)
        if (d2(p.c, t.data()) < best) {
          bi = -1;
          break;
        }
      if (bi < 0) continue;
      for (int k = 0; k < 3; ++k) acc[bi][k] += p.w * p.c[k];
      acc[bi][3] += p.w;
    }
    for (size_t i = 0; i < centre.size(); ++i)
      if (acc[i][3] > 0)
        for (int k = 0; k < 3; ++k) centre[i][k] = float(acc[i][k] / acc[i][3]);
  }
  // Order the chosen colours into hue families, dark to light, so that the
  // palette reads as ramps.
  std::vector<Col6> chosen;
  for (const auto& c : centre)
    chosen.push_back(
        {uint8_t(std::lround(c[0])), uint8_t(std::lround(c[1])), uint8_t(std::lround(c[2]))});
  auto family = [](const Col6& c) {
    int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    // Nearly equal channels count as grey, family 0. This also keeps the divisions below away from
    // mx == mn.
    if (mx - mn < 6) return 0;
    float r = c[0], g = c[1], b = c[2], h;
    if (mx == c[0])
      h = (g - b) / (mx - mn);
    else if (mx == c[1])
      h = 2 + (b - r) / (mx - mn);
    else
      h = 4 + (r - g) / (mx - mn);
    if (h < 0) h += 6;
    // The hue runs from 0 to 6, so doubling it makes twelve families, numbered 1 to 12. For {63,
    // 48, 12} it is 36 / 51 = 0.71, which gives family 2. The remainder catches a hue that rounds
    // up to exactly 6.
    return 1 + int(h * 2) % 12;
  };
  std::stable_sort(chosen.begin(), chosen.end(), [&](const Col6& a, const Col6& b) {
    int fa = family(a), fb = family(b);
    if (fa != fb) return fa < fb;
    // A rough brightness in whole numbers, with green counting most. Stable sorting keeps equal
    // entries in a fixed order.
    return 3 * a[0] + 6 * a[1] + a[2] < 3 * b[0] + 6 * b[1] + b[2];
  });
  // Free indices are filled in rising order, stepping over the reserved ones, so a ramp may
  // continue on the far side of one. Those left over are black and closed, so no pixel gets mapped
  // to them.
  for (size_t i = 0; i < free.size(); ++i) {
    int idx = free[i];
    if (i < chosen.size()) {
      pal.c[idx] = chosen[i];
      pal.target[idx] = true;
    } else {
      pal.c[idx] = {0, 0, 0};
      pal.target[idx] = false;
    }
  }
  return pal;
}

struct Indexed {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

// Maps RGB pictures onto a palette, with optional ordered dithering whose
// phase follows the picture's place on the screen.
struct Mapper {
  const Palette& pal;
  // One slot for each packed colour, with -1 for not yet searched. Answers are kept for the life
  // of the Mapper and the palette is held by reference, so change the palette before the first
  // lookup and keep it alive.
  std::vector<int16_t> cache;
  explicit Mapper(const Palette& p) : pal(p), cache(1 << 18, -1) {}
  int Nearest(int key) {
    int16_t& c = cache[key];
    if (c >= 0) return c;
    int r = key >> 12, g = (key >> 6) & 63, b = key & 63;
    int best = 1 << 30, bi = 0;
    for (int i = 0; i < 256; ++i) {
      // Closed entries are skipped even when their colour would match exactly. On equal distance
      // the lower index wins, and if nothing is open the answer is 0.
      if (!pal.target[i]) continue;
      int v = Dist6(r, g, b, pal.c[i][0], pal.c[i][1], pal.c[i][2]);
      if (v < best) best = v, bi = i;
    }
    c = int16_t(bi);
    return bi;
  }
  Indexed Map(const Canvas& cv, float dither = 0, int ox = 0, int oy = 0, int x0 = 0, int y0 = 0,
              int w = -1, int h = -1) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // A negative size means the whole canvas. With an offset x0, y0 the size has to be given too,
    // as pixels are read without a bounds check.
    if (w < 0) w = cv.w;
    if (h < 0) h = cv.h;
    Indexed out;
    out.w = w;
    out.h = h;
    out.px.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Rgb c = cv.At(x0 + x, y0 + y);
        // Turns the 4 x 4 threshold into a shift between -0.47 and 0.47, times the dither
        // strength, in palette levels: at 1.5 that is about 0.70 up or down. Adding ox and oy ties
        // the pattern to the screen, so a separately mapped part lines up with its surroundings.
        float t = dither * ((kBayer[(y + oy) & 3][(x + ox) & 3] + 0.5f) / 16 - 0.5f);
        auto q = [&](float v) {
          // The limits are long because lround returns long and std::clamp needs all three of one
          // type. The clamp is needed after dithering, which can leave the range 0 to 63.
          return int(std::clamp(std::lround(Clamp01(v) * 63 + t), 0L, 63L));
        };
        int key = (q(c.r) << 12) | (q(c.g) << 6) | q(c.b);
        // Real black bypasses the dither. Otherwise a shift of 0.70 would round up to level 1 and
        // scatter dots over areas that have to stay at index 0.
        bool black = c.r + c.g + c.b < 1e-4f || key == 0;
        out.px[size_t(y) * w + x] = uint8_t(black ? 0 : Nearest(key));
      }
    return out;
  }
};

std::string Write(const std::string& dir, const std::string& name, const Indexed& im,
                  const Palette& pal) {
  pngio::Image png;
  png.width = uint32_t(im.w);
  png.height = uint32_t(im.h);
  png.pixels = im.px;
  png.palette.resize(256);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) png.palette[i][k] = DacLevel(pal.c[i][k]);
  std::string err = pngio::WriteIndexedPng(dir + "/" + name, png);
  // An empty string means success; otherwise the file name is put in front so the message tells
  // which picture failed.
  return err.empty() ? "" : name + ": " + err;
}

// ---------------------------------------------------------------- materials

// Light in the upper left; these turn a lit surface into a colour.
Rgb Plastic(Rgb base, const Lit& l, float gloss = 0.7f) {
  // A surface seen flat on has diff near 0.60 and shows about 0.28 + 0.51 = 0.79 of its base
  // colour. The highlight is added as white and can pass 1.
  return base * (0.28f + 0.85f * l.diff) + Rgb{1, 1, 1} * (gloss * l.shine);
}
// Polished metal reflecting a bright sky above a dark horizon.
Rgb Chrome(const Lit& l, Rgb sky, Rgb ground) {
  float t = l.ny;  // -1 facing up .. 1 facing down
  Rgb c;
  // Surfaces turned up show the sky and the others the ground. The jump from full sky to 35
  // percent of the ground colour is intended to be hard: it is the horizon line that makes the
  // surface look like metal.
  if (t < 0.05f)
    c = Mix(sky, Rgb{1, 1, 1}, Clamp01(-t * 1.4f) * 0.55f);
  else
    c = Mix(ground * 0.35f, ground, Clamp01((t - 0.05f) * 2.2f));
  return c * (0.55f + 0.5f * l.diff) + Rgb{1, 1, 1} * (0.9f * l.shine);
}
Rgb Gold(const Lit& l) {
  static const Ramp r{
      {{0, Hex(0x3a1a04)}, {0.35f, Hex(0x9a5a10)}, {0.7f, Hex(0xf0b030)}, {1, Hex(0xfff0b0)}}};
  // A flat face comes out near 0.66 on the ramp, just below the bright gold stop. Slopes away from
  // the light fall to brown, and those facing it rise to pale yellow.
  float t = Clamp01(0.15f + 0.85f * l.diff + 0.2f * l.shine);
  return r.At(t) + Rgb{1, 1, 0.8f} * (0.6f * l.shine);
}

// A raised, bevelled plate.
void Plate(Canvas& cv, float x0, float y0, float x1, float y1, float radius, float bevel,
           const Ramp& face) {
  Field f(cv.w, cv.h, 4);
  RoundBox(f, x0, y0, x1, y1, radius);
  Shade(cv, f, bevel, Profile::kBevel, [&](int, int y, const Lit& l) {
    // The face colour follows the height on the plate and the bevel light is multiplied in. The
    // lower limit of 1 avoids a division by zero on a plate without height.
    Rgb c = face.At(Clamp01((y - y0) / std::max(1.f, y1 - y0)));
    return c * (0.45f + 0.75f * l.diff) + Rgb{1, 1, 1} * (0.25f * l.shine);
  });
}
// A sunken frame: shadow on the upper left, light on the lower right.
void Sunken(Canvas& cv, int x0, int y0, int x1, int y1, int depth, Rgb dark, Rgb light) {
  for (int k = 1; k <= depth; ++k) {
    // Rings are drawn outwards from the rectangle, so x0 to y1 stay untouched and the surroundings
    // need depth pixels of room. They get weaker on the way out: for a depth of 2 the strengths
    // are 1 and 0.75.
    float a = 1 - (k - 1) / float(depth) * 0.5f;
    for (int x = x0 - k; x <= x1 + k; ++x) {
      cv.Blend(x, y0 - k, dark, a);
      cv.Blend(x, y1 + k, light, a);
    }
    for (int y = y0 - k; y <= y1 + k; ++y) {
      cv.Blend(x0 - k, y, dark, a);
      cv.Blend(x1 + k, y, light, a);
    }
  }
}
// Text pressed into metal: dark letters with a light lower edge.
void Engraved(Canvas& cv, const std::string& text, float cx, float y, const TextStyle& st, Rgb ink,
              Rgb edge) {
  Field f(cv.w, cv.h, 4);
  TextCentred(f, text, cx, y, st);
  // The light copy, one pixel down and right, goes first; the dark letters then cover it except
  // for a thin rim on the lower right.
  FillColour(cv, Shifted(f, 1, 1), edge, 0, 0.8f);
  FillColour(cv, f, ink);
}
// Shiny lettering with an outline and a drop shadow.
template <class P>
void FancyText(Canvas& cv, const std::string& text, float x, float y, const TextStyle& st,
               float outline, Rgb outlineColour, int shadow, P paint, bool centred = false) {
  // The margin holds the outline plus a few pixels for its soft edge. A smaller one would cut the
  // outline off square.
  Field f(cv.w, cv.h, outline + 3);
  if (centred)
    TextCentred(f, text, x, y, st);
  else
    Text(f, text, x, y, st);
  // Painted from back to front: shadow, outline, face. The shadow uses the outline's width as its
  // threshold, so it matches the outlined letters and not just the bare strokes.
  if (shadow) FillColour(cv, Shifted(f, shadow, shadow), {0, 0, 0}, outline, 0.6f);
  FillColour(cv, f, outlineColour, outline);
  Shade(cv, f, st.weight * st.size, Profile::kTube, paint);
}

// ---------------------------------------------------------------- motifs

// Our hummingbird, facing right, about 150 x 150 units; the body's centre
// is the origin.
void Hummingbird(Canvas& cv, const Xf& xf, float wingLift = 0) {
  const int W = cv.w, H = cv.h;
  auto P = [&](float x, float y) { return xf(x, y); };
  float s = xf.s;
  // A wing: a long blade from the shoulder with scalloped feather tips
  // along its trailing edge and faint vane lines.
  auto wing = [&](V2 root, float ang, float len, float dim) {
    // d points along the wing and n across it towards the trailing edge. at() takes u as a share
    // of the length and v in bird units, so the whole wing follows from one angle.
    V2 d{std::cos(ang), std::sin(ang)}, n{std::sin(ang), -std::cos(ang)};
    auto at = [&](float u, float v) {  // along, towards trailing edge
      V2 q = root + d * (u * len) + n * v;
      return P(q.x, q.y);
    };
    auto width = [](float u) {
      // Widens from 5 units at the shoulder and closes to 0 at the tip through the square root.
      // Half way out it is 18 * 0.935 = 16.8 units.
      return (5 + 30 * u - 8 * u * u) * std::sqrt(std::max(0.f, 1 - u * u * u));
    };
    std::vector<V2> poly;
    // The outline goes out along the slightly bowed leading edge and back along the trailing edge,
    // which makes one closed polygon.
    for (int i = 0; i <= 24; ++i) {
      float u = i / 24.f;
      poly.push_back(at(u, -2 * std::sin(u * kPi)));
    }
    for (int i = 24; i >= 0; --i) {
      float u = i / 24.f;
      poly.push_back(at(u, width(u)));
    }
    Field f(W, H, 4);
    Poly(f, poly);
    for (int k = 0; k < 9; ++k) {  // feather tips
      // Nine ellipses from 28 to 96 percent of the length stick out past the trailing edge. Their
      // union with the blade gives the scallops.
      float u = 0.28f + k * 0.085f;
      V2 c = at(u, width(u) * 0.8f);
      Ellipse(f, c, 9 * s, 4.2f * s, xf.A(ang + 0.5f));
    }
    V2 wr = P(root.x, root.y), wt = at(1, 0);
    V2 axis = wt - wr;
    float al = Dot(axis, axis);
    V2 wn = at(0, 1) - wr;
    float nl = Length(wn);
    static const Ramp ramp{{{0, Hex(0x261e30)}, {0.5f, Hex(0x5a4c6c)}, {1, Hex(0xa696bc)}}};
    Shade(cv, f, 2.5f * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
      V2 q = V2{x + 0.5f, y + 0.5f} - wr;
      float u = Clamp01(Dot(q, axis) / al);
      // wn is one bird unit long after the transform, so dividing by its length and by s turns
      // pixels back into units. Patterns on the wing thus keep their proportions at each scale.
      float v = Dot(q, wn) / (nl * s);
      // feather separations run from the notches of the trailing edge
      // towards the tip
      float vn = Clamp01(v / std::max(4.f, width(u)));
      float dmin = 1;
      for (int k = 0; k < 9; ++k) {
        // 0.3225 is half a step past the first tip at 0.28, so the lines end in the notches
        // between the feathers. Towards the leading edge they draw together to a quarter of that
        // distance, fanning out from the shoulder.
        float uk = 0.3225f + 0.085f * k;
        dmin = std::min(dmin, std::fabs(u - uk * (0.25f + 0.75f * vn)));
      }
      Rgb c = ramp.At(0.15f + 0.55f * u + 0.015f * v) * dim;
      float line = (1 - Smooth(0.003f, 0.012f, dmin)) * Smooth(0.15f, 0.4f, vn);
      c = c * (1 - 0.4f * line);
      c = Mix(c, Hex(0x8a7a50) * dim, 0.25f * Clamp01(v / 26));
      return Plastic(c, l, 0.3f);
    });
  };
  // The parts are painted by depth: far wing, tail, body with head, beak, eye, near wing. Each
  // covers the joints of the one before, so the order must stay.
  wing({8, -12}, -1.85f + wingLift, 86, 0.6f);  // far wing
  // tail feathers, the outer ones tipped white
  for (int k = 0; k < 5; ++k) {
    float a = 2.0f + k * 0.15f;
    V2 r{-16, 12};
    float len = k == 2 ? 44 : 40 - std::abs(k - 2) * 2;
    V2 tip = r + V2{std::cos(a), std::sin(a)} * len;
    V2 mid = (r + tip) * 0.5f;
    Field f(W, H, 4);
    Ellipse(f, P(mid.x, mid.y), len * 0.55f * s, 5 * s, xf.A(a));
    V2 wr = P(r.x, r.y), wt = P(tip.x, tip.y);
    V2 axis = wt - wr;
    float al = Dot(axis, axis);
    bool outer = k == 0 || k == 4;
    Shade(cv, f, 3 * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
      float u = Clamp01(Dot(V2{x + 0.5f, y + 0.5f} - wr, axis) / al);
      Rgb c = Mix(Hex(0x2a9868), Hex(0x1a2a26), Smooth(0.3f, 0.9f, u));
      if (outer) c = Mix(c, Hex(0xb8bcb4), Smooth(0.86f, 1.0f, u) * 0.7f);
      return Plastic(c, l, 0.4f);
    });
  }
  // body and head
  Field body(W, H, 6);
  Ellipse(body, P(0, 0), 30 * s, 16 * s, xf.A(-0.6f));
  // The smooth union grows a neck between the body and the head. Both belong to one field, so the
  // light runs across them without a seam.
  EllipseSmooth(body, P(27, -24), 13 * s, 13 * s, 0, 8 * s);
  Shade(
      cv, body, 15 * s + 1, Profile::kTube,
      [&](int x, int y, const Lit& l) {
        V2 q = V2{x + 0.5f, y + 0.5f};
        // underside lighter: distance along the belly direction
        V2 rel = q - P(0, 0);
        V2 down = P(0, 1) - P(0, 0);
        // down has length s and rel is in pixels, so dividing by s squared gives the distance
        // below the body's centre in bird units. It moves the back colour over to the pale belly.
        float under = Dot(rel, down) / (s * s);
        float irid = 0.5f + 0.5f * std::sin(l.nx * 3 + l.ny * 2);
        Rgb back = Mix(Hex(0x0e8a50), Hex(0x3ad0a0), irid);
        back = Mix(back, Hex(0xb0c030), Clamp01(-l.ny - 0.2f) * 0.5f);
        Rgb belly = Hex(0xd8dcd0);
        Rgb c = Mix(back, belly, Smooth(2, 12, under + 0.35f * (rel.x / s)));
        c = c * (0.9f + 0.14f * ValueNoise(x * 0.9f / s, y * 0.9f / s, 61));
        // ruby throat patch that glints where it faces the light
        float g = EllipseDist(q, P(25, -13), 11 * s, 6.5f * s, xf.A(0.8f));
        // The patch is mixed into the body's colour instead of being a shape of its own, so it
        // keeps the body's shading. Its distance field just supplies a soft border.
        Rgb ruby = Mix(Hex(0x7a0622), Hex(0xff3a6a), Clamp01(l.diff * 1.5f - 0.3f));
        c = Mix(c, ruby, Clamp01(0.5f - g / (1.5f * s)));
        return Plastic(c, l, 0.5f);
      },
      0, 30);
  // beak
  {
    Field f(W, H, 4);
    Taper(f, P(36, -27), P(84, -19), 2.8f * s, 0.7f * s);
    Shade(cv, f, 2 * s + 0.5f, Profile::kTube,
          [&](int, int, const Lit& l) { return Plastic(Hex(0x2a2020), l, 0.6f); });
  }
  // eye with a white spot behind it
  {
    Field f(W, H, 3);
    Ellipse(f, P(24, -26), 3.4f * s, 1.6f * s, xf.A(0.2f));
    FillColour(cv, f, Hex(0xe8e8e0), 0, 0.8f);
    Field e(W, H, 3);
    Disc(e, P(32, -27), 3 * s);
    FillColour(cv, e, Hex(0x080808));
    Field g(W, H, 3);
    Disc(g, P(32.8f, -28.2f), 1 * s);
    FillColour(cv, g, Hex(0xffffff), 0, 0.9f);
  }
  // A positive wingLift turns both wings by the same angle, clockwise on the screen for an
  // unmirrored bird.
  wing({2, -6}, -2.05f + wingLift, 96, 1.0f);  // near wing
}

// A trumpet-shaped blossom seen from the side: a tube from the base that
// flares into a five-lobed mouth.  Local units: the tube is 60 long.
void Trumpet(Canvas& cv, const Xf& xf, Rgb petal, Rgb deep) {
  const int W = cv.w, H = cv.h;
  const float s = xf.s;
  auto half = [](float t) {
    // Half the tube's thickness: 3.2 units at the base, with the flare setting in past 60 percent
    // and reaching 6.5 + 15 = 21.5 at the mouth.
    return Mix(3.2f, 6.5f, t * t) + 15 * std::pow(Smooth(0.6f, 1.0f, t), 1.6f);
  };
  std::vector<V2> poly;
  for (int i = 0; i <= 30; ++i) {
    float t = i / 30.f;
    poly.push_back(xf(t * 60, -half(t)));
  }
  for (int i = 30; i >= 0; --i) {
    float t = i / 30.f;
    poly.push_back(xf(t * 60, half(t)));
  }
  Field tube(W, H, 4);
  Poly(tube, poly);
  V2 b0 = xf(0, 0), b1 = xf(60, 0);
  V2 axis = b1 - b0;
  float al = Dot(axis, axis);
  Shade(cv, tube, 6 * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
    float t = Clamp01(Dot(V2{x + 0.5f, y + 0.5f} - b0, axis) / al);
    Rgb c = Mix(deep, petal, Smooth(0.0f, 0.8f, t));
    return Plastic(c, l, 0.5f);
  });
  // the open mouth: a flat, scalloped limb seen nearly edge-on
  std::vector<V2> limb;
  for (int i = 0; i < 90; ++i) {
    float a = i * 2 * kPi / 90;
    // The absolute cosine of 2.5 times the angle repeats each 72 degrees, so the rim gets five
    // notches, where the radius drops to 0.84. The seam in the paint below uses the same phase and
    // runs into these notches.
    float r = 1 - 0.16f * std::pow(std::fabs(std::cos(a * 2.5f + 0.785f)), 3.f);
    limb.push_back(xf(63 + std::cos(a) * 13 * r, std::sin(a) * 23 * r));
  }
  Field mouth(W, H, 4);
  Poly(mouth, limb);
  V2 mc = xf(63, 0);
  // The images of the two unit steps. Projecting on them turns pixels into shares of the mouth's
  // radii, 13 and 23 units, whatever the flower's angle and size.
  V2 ux = xf(64, 0) - mc, uy = xf(63, 1) - mc;
  Shade(cv, mouth, 3 * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
    V2 q = V2{x + 0.5f, y + 0.5f} - mc;
    float lx = Dot(q, ux) / (s * s * 13), ly = Dot(q, uy) / (s * s * 23);
    float r = std::sqrt(lx * lx + ly * ly);
    float a = std::atan2(ly, lx);
    float seam = std::pow(std::fabs(std::cos(a * 2.5f + 0.785f)), 24.f);
    Rgb c = Mix(Hex(0xfff080), petal * 1.2f, Smooth(0.1f, 0.4f, r));
    c = Mix(c, petal * 0.8f, Smooth(0.8f, 1.05f, r));
    c = Mix(c, deep, seam * Smooth(0.3f, 0.6f, r) * 0.6f);
    return Plastic(c, l, 0.45f);
  });
  Field th(W, H, 3);
  Ellipse(th, xf(63, 0), 3 * s, 5 * s, xf.A(0));
  FillColour(cv, th, deep * 0.45f, 0, 0.9f);
  // stamens peeking out
  Field st(W, H, 3);
  Capsule(st, xf(60, 0), xf(70, -3), 0.6f * s);
  Capsule(st, xf(60, 1), xf(69, 3), 0.6f * s);
  Disc(st, xf(70, -3), 1.4f * s);
  Disc(st, xf(69, 3), 1.4f * s);
  FillColour(cv, st, Hex(0xfff0a0));
}

// A closed bud, pointing along the transform's x axis (length 30).
void Bud(Canvas& cv, const Xf& xf, Rgb petal, Rgb deep) {
  Field f(cv.w, cv.h, 4);
  Taper(f, xf(0, 0), xf(22, 0), 2.5f * xf.s, 5 * xf.s);
  Disc(f, xf(26, 0), 5 * xf.s);
  V2 b0 = xf(0, 0), b1 = xf(30, 0);
  V2 axis = b1 - b0;
  float al = Dot(axis, axis);
  Shade(cv, f, 4 * xf.s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
    float t = Clamp01(Dot(V2{x + 0.5f, y + 0.5f} - b0, axis) / al);
    return Plastic(Mix(deep, petal, t), l, 0.5f);
  });
}

// A leaf from a to b, bulging to the left of the direction.
void Leaf(Canvas& cv, V2 a, V2 b, float width, Rgb colour) {
  V2 d = b - a;
  V2 n{-d.y, d.x};
  float l = Length(d);
  // Makes n a perpendicular of the given width. The two points must differ, since their distance
  // is a divisor here and in the paint.
  n = n * (width / l);
  Path p;
  // Control points lie on both sides of the line from a to b, so both halves bulge alike. The
  // curve does not reach them: in the middle it is 0.375 * (1 + 0.8) = 0.675 of the width away, so
  // a width of 12 makes a leaf about 16 across.
  V2 c1 = a + d * 0.25f + n, c2 = a + d * 0.7f + n * 0.8f;
  V2 c3 = a + d * 0.7f - n * 0.8f, c4 = a + d * 0.25f - n;
  p.Move(a.x, a.y).Curve(c1.x, c1.y, c2.x, c2.y, b.x, b.y).Curve(c3.x, c3.y, c4.x, c4.y, a.x, a.y);
  Field f(cv.w, cv.h, 4);
  Poly(f, p.pts);
  Shade(cv, f, width * 0.6f, Profile::kDome, [&](int x, int y, const Lit& lt) {
    V2 q = V2{x + 0.5f, y + 0.5f} - a;
    float along = Dot(q, d) / (l * l);
    float side = (q.x * d.y - q.y * d.x) / l;
    // side is the distance from the midrib in pixels, not in leaf units, so the vein stays a pixel
    // or two thin on each leaf.
    float vein = std::exp(-side * side / 1.5f);
    Rgb c = Mix(colour * 0.7f, colour * 1.15f, along);
    c = Mix(c, Hex(0xd0f080), vein * 0.35f);
    return Plastic(c, lt, 0.35f);
  });
}

void Stem(Canvas& cv, const std::vector<V2>& pts, float r0, float r1) {
  Field f(cv.w, cv.h, 4);
  TaperLine(f, pts, r0, r1);
  Shade(cv, f, std::max(r0, r1), Profile::kTube,
        [&](int, int, const Lit& l) { return Plastic(Hex(0x3a7a28), l, 0.3f); });
}

// ---------------------------------------------------------------- menu screen

// Fixed colour indices of the menu background.
constexpr int kText = 245, kTitle = 218, kRed = 95, kGreen = 126, kBlue = 147;
constexpr int kFace = 48, kHands = 213, kFaceLabel = 151;
constexpr int kRing[5] = {106, 167, 162, 110, 102};

std::vector<Reserved> MenuColours() {
  // Each of these stays open to picture pixels as well. BuildPalette knows that and spends the
  // free entries elsewhere.
  return {{kText, {48, 58, 62}},    {kTitle, {63, 48, 12}},     {kRed, {63, 28, 24}},
          {kGreen, {30, 60, 28}},   {kBlue, {34, 46, 63}},      {kFace, {4, 7, 18}},
          {kHands, {63, 60, 42}},   {kFaceLabel, {14, 54, 38}}, {kRing[0], {34, 37, 44}},
          {kRing[1], {50, 53, 58}}, {kRing[2], {61, 62, 63}},   {kRing[3], {42, 45, 51}},
          {kRing[4], {18, 20, 26}}};
}

// Gunmetal with a faint brushed grain.
Rgb Metal(int x, int y, float top, float bottom) {
  static const Ramp r{{{0, Hex(0x5a6678)}, {0.5f, Hex(0x3c4656)}, {1, Hex(0x262c38)}}};
  // The limits may lie outside the painted rows, as with -10 and 110 for rows 0 to 99; the plate
  // then uses just the inner part of the ramp.
  float t = Clamp01((y - top) / (bottom - top));
  // Slow change across and fast change down stretches the noise into long horizontal streaks,
  // which brighten or darken by at most 3 percent.
  float grain = ValueNoise(x * 0.08f, y * 1.7f, 7) * 0.06f - 0.03f;
  Rgb c = r.At(t);
  return c * (1 + grain);
}

const Ramp& ButtonFace() {
  static const Ramp r{{{0, Hex(0x7a8498)}, {0.5f, Hex(0x5a6478)}, {1, Hex(0x3e4658)}}};
  return r;
}

void ButtonLabel(Canvas& cv, const std::string& t, float cx, float y) {
  TextStyle st;
  st.size = 0.8f;
  st.weight = 1.0f;
  st.gap = 1.2f;
  Field f(cv.w, cv.h, 4);
  TextCentred(f, t, cx, y, st);
  FillColour(cv, Shifted(f, 1, 1), Hex(0x101418), 0, 0.9f);
  Shade(cv, f, 1.2f, Profile::kTube, [](int, int, const Lit& l) { return Gold(l); });
}

// Bezels of the two page-number windows, drawn in screen coordinates
// shifted by (ox, oy) so that the arrow images carry their lower parts.
void PageWindowFrames(Canvas& cv, int ox, int oy) {
  for (int bx : {248, 373}) {
    int ix0 = bx, ix1 = bx + 28, iy0 = 383, iy1 = 400;
    for (int y = 382; y <= 403; ++y)
      for (int x = bx - 3; x <= ix1 + 3; ++x) {
        if (x >= ix0 && x <= ix1 && y >= iy0 && y <= iy1) continue;
        // The distance from the window, taken as the larger of the two directions, is 1 to 3 here
        // and picks the shade of the ring. Entry 0 in the tables is just filler, as pixels of the
        // window itself are skipped.
        int d = std::max({ix0 - x, x - ix1, iy0 - y, y - iy1});
        bool lit = x > ix1 || y > iy1;
        if (y < iy0 && x >= ix0 && x <= ix1) lit = false;
        static const uint32_t kDark[4] = {0, 0x0c0e14, 0x262c3a, 0x4a5466};
        static const uint32_t kLight[4] = {0, 0x6a7488, 0xb4c0d4, 0x7a8498};
        Rgb c = Hex(lit ? kLight[d] : kDark[d]);
        int px = x + ox, py = y + oy;
        // An arrow image holds only a part of the frames, so the rest has to be clipped. At writes
        // without a check.
        if (px >= 0 && py >= 0 && px < cv.w && py < cv.h) cv.At(px, py) = c;
      }
  }
}

// The page-arrow button image: a raised key with a bold arrow inside a
// black slot.  Column 0, the last column and row 0 stay black so that the
// shell's blanking boxes and the page-number boxes fit.
Canvas ArrowButton(bool next) {
  Canvas cv(123, 81);
  Plate(cv, 5, 6, 117, 76, 9, 4, ButtonFace());
  Sunken(cv, 12, 13, 110, 69, 1, Hex(0x2a3040), Hex(0x8a94a8));
  cv.Paint(12, 13, 110, 69,
           [&](int, int y) { return Mix(Hex(0x1a2038), Hex(0x0a0c18), (y - 13) / 56.f); });
  float cx = 61, cy = 41;
  // The arrow is described once, pointing right, and mirrored through dirx for the previous-page
  // button. The list is then reversed to keep the points in the same turning direction.
  float dirx = next ? 1 : -1;
  Field f(cv.w, cv.h, 12);
  std::vector<V2> pts;
  auto add = [&](float x, float y) { pts.push_back({cx + dirx * x, cy + y}); };
  add(32, 0);
  add(4, -22);
  add(4, -10);
  add(-30, -10);
  add(-30, 10);
  add(4, 10);
  add(4, 22);
  if (!next) std::reverse(pts.begin(), pts.end());
  Poly(f, pts);
  // A copy with its own buffer; growing it by 2 uses up part of the margin of 12 and leaves enough
  // for the glow.
  Field round = f;
  round.Offset(2);  // slightly rounded corners
  Glow(cv, round, Hex(0x503010), 5, 0.5f);
  FillColour(cv, Shifted(round, 2, 2), Hex(0x000000), 1, 0.7f);
  FillColour(cv, round, Hex(0x301404), 1.2f);
  Shade(cv, round, 5, Profile::kDome, [&](int, int, const Lit& l) { return Gold(l); });
  // Blackens the border after the glow and the key have been painted, so nothing from them is left
  // in columns 0 and 122 or rows 0 and 80. CheckMenuScreen tests the two columns later.
  for (int y = 0; y < cv.h; ++y) cv.At(0, y) = cv.At(122, y) = Rgb{};
  for (int x = 0; x < cv.w; ++x) cv.At(x, 0) = cv.At(x, 80) = Rgb{};
  // The offsets turn screen positions into positions in this image: the next arrow sits at (320,
  // 400), the previous one at (198, 400). Screen rows 400 to 403 of the frames land in rows 0 to
  // 3, over the blackened border.
  PageWindowFrames(cv, next ? -320 : -198, -400);
  cv.Clamp();
  return cv;
}

void CdIcon(Canvas& cv, float cx, float cy, float r) {
  Field disc(cv.w, cv.h, 4);
  Disc(disc, {cx, cy}, r);
  CutDisc(disc, {cx, cy}, r * 0.18f);
  FillColour(cv, Shifted(disc, 2, 2), {0, 0, 0}, 0, 0.5f);
  Shade(cv, disc, 2.5f, Profile::kBevel, [&](int x, int y, const Lit& l) {
    float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
    float a = std::atan2(dy, dx);
    float rr = std::sqrt(dx * dx + dy * dy) / r;
    // rainbow sheen in two opposite sectors
    float sheen = std::pow(std::fabs(std::cos(a - 0.8f)), 6.f);
    float hue = rr * 5 + a;
    // Three cosines a third of a turn apart, about 2.1 radians, give a running rainbow. Adding the
    // radius to the angle bends the bands into a spiral.
    Rgb rainbow{0.5f + 0.5f * std::cos(hue), 0.5f + 0.5f * std::cos(hue - 2.1f),
                0.5f + 0.5f * std::cos(hue + 2.1f)};
    Rgb base = Mix(Hex(0xb8c0cc), Hex(0xe8eef4), 0.5f + 0.5f * std::sin(a * 2));
    Rgb c = Mix(base, rainbow, sheen * 0.7f * Smooth(0.3f, 0.45f, rr));
    if (rr < 0.38f) c = Mix(Hex(0x8a929e), Hex(0xd0d6de), rr / 0.38f);
    return c * (0.7f + 0.35f * l.diff) + Rgb{1, 1, 1} * (0.4f * l.shine);
  });
  Field hole(cv.w, cv.h, 3);
  Disc(hole, {cx, cy}, r * 0.18f + 1.5f);
  CutDisc(hole, {cx, cy}, r * 0.18f);
  FillColour(cv, hole, Hex(0x606870), 0, 0.8f);
}

void BackIcon(Canvas& cv, float cx, float cy) {
  // a menu card with lines and a curved arrow turning back over it
  Plate(cv, cx - 16, cy - 17, cx + 12, cy + 15, 3, 2,
        Ramp{{{0, Hex(0xf0f0e8)}, {1, Hex(0xb0b4b8)}}});
  for (int k = 0; k < 4; ++k) {
    Field l(cv.w, cv.h, 3);
    Capsule(l, {cx - 10, cy - 9 + k * 7.f}, {cx + 6 - (k % 2) * 5.f, cy - 9 + k * 7.f}, 1.3f);
    FillColour(cv, l, k == 0 ? Hex(0xc08010) : Hex(0x506070));
  }
  Field a(cv.w, cv.h, 5);
  std::vector<V2> arc;
  for (int i = 0; i <= 20; ++i) {
    // The angle runs from -0.2 to 3.4 and is negated when used, so the arc goes anticlockwise over
    // the top. The arrowhead is placed by hand around the last point and has to move with it.
    float t = -0.2f + i / 20.f * 3.6f;
    arc.push_back({cx + 6 + 13 * std::cos(-t), cy - 4 + 11 * std::sin(-t)});
  }
  Polyline(a, arc, 3);
  V2 e = arc.back();
  Poly(a, {{e.x - 8, e.y - 3}, {e.x + 5, e.y - 9}, {e.x + 3, e.y + 6}});
  FillColour(cv, Shifted(a, 2, 2), {0, 0, 0}, 1, 0.5f);
  FillColour(cv, a, Hex(0x0c2a18), 1);
  Shade(cv, a, 3, Profile::kTube, [](int, int, const Lit& l) { return Plastic(Hex(0x30d070), l); });
}

void ExitIcon(Canvas& cv, float cx, float cy) {
  // a door frame, the door swung open, and an arrow leading out
  cv.Paint(int(cx - 14), int(cy - 20), int(cx + 6), int(cy + 16),
           [&](int, int y) { return Mix(Hex(0xfff0a0), Hex(0xe09020), (y - (cy - 20)) / 36); });
  Sunken(cv, int(cx - 14), int(cy - 20), int(cx + 6), int(cy + 16), 2, Hex(0x202430),
         Hex(0x9aa4b8));
  Field door(cv.w, cv.h, 4);
  Poly(door, {{cx - 14, cy - 20}, {cx - 3, cy - 25}, {cx - 3, cy + 21}, {cx - 14, cy + 16}});
  Shade(cv, door, 2, Profile::kBevel,
        [](int, int, const Lit& l) { return Plastic(Hex(0x8a3a1c), l, 0.3f); });
  Field knob(cv.w, cv.h, 3);
  Disc(knob, {cx - 5.5f, cy}, 1.5f);
  FillColour(cv, knob, Hex(0xffe080));
  Field a(cv.w, cv.h, 5);
  Capsule(a, {cx - 2, cy + 2}, {cx + 14, cy + 2}, 2.6f);
  Poly(a, {{cx + 22, cy + 2}, {cx + 12, cy - 7}, {cx + 12, cy + 11}});
  FillColour(cv, Shifted(a, 2, 2), {0, 0, 0}, 1, 0.5f);
  FillColour(cv, a, Hex(0x400c08), 1);
  Shade(cv, a, 3, Profile::kDome, [](int, int, const Lit& l) { return Plastic(Hex(0xf03a28), l); });
}

void ClockIcon(Canvas& cv, float cx, float cy, float r) {
  Field ring(cv.w, cv.h, 4);
  Disc(ring, {cx, cy}, r);
  FillColour(cv, Shifted(ring, 2, 2), {0, 0, 0}, 0, 0.5f);
  Shade(cv, ring, 3, Profile::kTube,
        [](int, int, const Lit& l) { return Chrome(l, Hex(0xc8d8f0), Hex(0x806040)); });
  Field face(cv.w, cv.h, 3);
  // The face covers all but the outer 3.5 pixels of the chrome disc, which leaves the ring.
  Disc(face, {cx, cy}, r - 3.5f);
  Fill(cv, face,
       [&](int, int y) { return Mix(Hex(0x1a2850), Hex(0x080c20), (y - cy + r) / (2 * r)); });
  for (int k = 0; k < 12; ++k) {
    float a = k * kPi / 6;
    Field t(cv.w, cv.h, 3);
    // Twelve marks at 30 degrees; those at each quarter start two pixels further in and so come
    // out longer.
    float r0 = k % 3 ? r - 7 : r - 9;
    Capsule(t, {cx + std::cos(a) * r0, cy + std::sin(a) * r0},
            {cx + std::cos(a) * (r - 5.5f), cy + std::sin(a) * (r - 5.5f)}, 0.6f);
    FillColour(cv, t, Hex(0xfff0c0));
  }
  Field h(cv.w, cv.h, 3);
  Capsule(h, {cx, cy}, {cx - 7, cy - 5}, 1.5f);
  Capsule(h, {cx, cy}, {cx + 4, cy - 11}, 1.2f);
  FillColour(cv, h, Hex(0xfff0c0));
  Field sec(cv.w, cv.h, 3);
  Capsule(sec, {cx - 2, cy + 3}, {cx + 8, cy + 9}, 0.5f);
  FillColour(cv, sec, Hex(0xff4030));
  Field hub(cv.w, cv.h, 3);
  Disc(hub, {cx, cy}, 2);
  FillColour(cv, hub, Hex(0xffd040));
}

// A swirl of colour for the rotozoom panels.
Rgb Swirl(float x, float y, float cx, float cy, float phase, const Ramp& r) {
  float dx = x - cx, dy = y - cy;
  float rad = std::sqrt(dx * dx + dy * dy);
  float a = std::atan2(dy, dx);
  float v = std::sin(a * 3 + rad * 0.09f + phase) +
            std::sin(x * 0.045f + std::sin(y * 0.07f + phase) * 2) + std::sin(rad * 0.05f - phase);
  // Three sines add up to between -3 and 3, and a sixth of that around 0.5 covers the ramp from
  // end to end.
  return r.At(0.5f + v / 6);
}

Canvas Alap2(const Canvas& prev, const Canvas& next) {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  // top plate
  cv.Paint(0, 0, W - 1, 99, [](int x, int y) { return Metal(x, y, -10, 110); });
  for (int x = 0; x < W; ++x) {
    cv.At(x, 0) = Mix(cv.At(x, 0), Hex(0xa0aabb), 0.6f);
    cv.At(x, 96) = Mix(cv.At(x, 96), Hex(0x8a94a8), 0.6f);
    cv.At(x, 97) = Hex(0x1a1e28);
    cv.At(x, 98) = Hex(0x0c0e14);
    cv.At(x, 99) = Hex(0x040508);
  }
  // rainbow copper line below the panels
  for (int y = 78; y <= 86; ++y)
    for (int x = 4; x < W - 4; ++x) {
      // Runs from -1 to 1 over the nine rows. k then follows a half circle, which makes the line
      // look like a rod with a highlight in the middle.
      float t = (y - 82) / 4.f;
      float hue = x / 640.f * 6.28f;
      Rgb rb{0.5f + 0.5f * std::cos(hue), 0.5f + 0.5f * std::cos(hue - 2.1f),
             0.5f + 0.5f * std::cos(hue + 2.1f)};
      float k = std::sqrt(std::max(0.f, 1 - t * t));
      // Fades over 40 pixels at each end, and the last factor softens the upper and lower edges.
      float fade = Smooth(0, 40, x) * Smooth(0, 40, W - 1 - x);
      cv.At(x, y) =
          Mix(cv.At(x, y), rb * (0.25f + 0.85f * k) + Rgb{1, 1, 1} * (0.5f * std::pow(k, 12.f)),
              fade * Smooth(0, 0.3f, k));
    }
  // the two rotozoom panels
  auto panel = [&](int x0, int x1, const std::string& label, float phase, const Ramp& sw) {
    Plate(cv, x0, 11, x1, 69, 6, 3, ButtonFace());
    int sx0 = x0 + 6, sx1 = x1 - 6, sy0 = 16, sy1 = 56;
    cv.Paint(sx0, sy0, sx1, sy1, [&](int x, int y) {
      Rgb c = Swirl(x, y, (sx0 + sx1) / 2.f, 36, phase, sw);
      float bars = 0.75f + 0.25f * std::cos(y * 0.9f);
      return c * bars;
    });
    Sunken(cv, sx0, sy0, sx1, sy1, 2, Hex(0x1a1e28), Hex(0xa8b2c4));
    // name plate with a small play mark
    TextStyle st;
    st.size = 0.8f;
    st.weight = 0.9f;
    st.gap = 1.5f;
    float tw = TextWidth(label, st);
    // The name is moved right by 6 to balance the play mark, which stands 12 pixels to the left of
    // the text.
    float cx = (x0 + x1) / 2.f + 6;
    {
      Field f(cv.w, cv.h, 4);
      TextCentred(f, label, cx, 59.5f, st);
      FillColour(cv, Shifted(f, 1, 1), Hex(0x0c1018), 0, 0.9f);
      FillColour(cv, f, Hex(0xe8f0ff));
    }
    Field tri(cv.w, cv.h, 3);
    float tx = cx - tw / 2 - 12;
    Poly(tri, {{tx, 59.5f}, {tx + 7, 63.5f}, {tx, 67.5f}});
    FillColour(cv, Shifted(tri, 1, 1), Hex(0x0c1018), 0, 0.8f);
    FillColour(cv, tri, Hex(0x30d060));
  };
  panel(
      11, 329, "DÜRÜ DARE", 0.0f,
      Ramp{
          {{0, Hex(0x060a20)}, {0.45f, Hex(0x14205a)}, {0.7f, Hex(0x3a1c6a)}, {1, Hex(0x5a3a9a)}}});
  panel(331, 609, "DÜRÜ DARE 2", 2.0f,
        Ramp{{{0, Hex(0x200610)},
              {0.45f, Hex(0x5a1430)},
              {0.75f, Hex(0x8a3020)},
              {1, Hex(0xc07030)}}});
  // masthead: the bird and the name
  // a halo behind the masthead's bird
  cv.Paint(17, 17, 110, 55, [&](int x, int y) {
    float d = Length(V2{x - 40.f, y - 36.f});
    return cv.At(x, y) + Hex(0x2a6a90) * std::exp(-d / 22);
  });
  Hummingbird(cv, Xf{{44, 44}, 0.36f});
  {
    TextStyle st;
    st.size = 2.45f;
    st.weight = 1.05f;
    st.gap = 1.2f;
    st.slant = 0.12f;
    FancyText(cv, "Kolibrimag", 88, 17, st, 2.2f, Hex(0x180800), 2,
              [](int, int, const Lit& l) { return Gold(l); });
  }
  {
    TextStyle st;
    st.size = 3.4f;
    st.weight = 1.1f;
    st.gap = 1.2f;
    st.slant = 0.12f;
    FancyText(cv, "06", 348, 19, st, 2.2f, Hex(0x000818), 2,
              [](int, int, const Lit& l) { return Chrome(l, Hex(0x90c8ff), Hex(0xd08040)); });
    TextStyle sm;
    sm.size = 1.25f;
    sm.weight = 1.0f;
    sm.gap = 1.3f;
    FancyText(cv, "lemezmagazin", 430, 21, sm, 1.5f, Hex(0x100408), 1,
              [](int, int, const Lit& l) { return Plastic(Hex(0xf0e8ff), l, 0.6f); });
    FancyText(cv, "hatodik szám", 430, 38, sm, 1.5f, Hex(0x100408), 1,
              [](int, int, const Lit& l) { return Plastic(Hex(0xffc860), l, 0.6f); });
  }
  // three lamps on the right edge
  for (int k = 0; k < 3; ++k) {
    static const uint32_t kLamp[3] = {0x30ff60, 0xffc020, 0xff3020};
    Field f(cv.w, cv.h, 4);
    Disc(f, {625, 22.f + k * 17}, 5);
    FillColour(cv, f, Hex(0x101418), 1.5f);
    Shade(cv, f, 4, Profile::kTube,
          [&](int, int, const Lit& l) { return Plastic(Hex(kLamp[k]) * 0.8f, l, 1.0f); });
  }
  // console: the strip with the page boxes and the button bar
  cv.Paint(0, 382, W - 1, H - 1, [](int x, int y) { return Metal(x, y, 370, 490); });
  for (int x = 0; x < W; ++x) {
    cv.At(x, 382) = Hex(0x9aa6ba);
    cv.At(x, 383) = Mix(cv.At(x, 383), Hex(0x8090a8), 0.5f);
  }
  // arrow slot
  cv.Paint(198, 400, 442, H - 1, [](int, int) { return Rgb{}; });
  // The lower edge is given as H + 3, so the bottom part of the frame falls below the screen and
  // gets clipped. The slot appears open at the bottom.
  Sunken(cv, 198, 400, 442, H + 3, 3, Hex(0x10131a), Hex(0x8a96aa));
  // page-number windows
  for (int bx : {248, 373}) cv.Paint(bx, 383, bx + 28, 400, [](int, int) { return Rgb{}; });
  PageWindowFrames(cv, 0, 0);
  {
    TextStyle st;
    st.size = 0.75f;
    st.weight = 1.0f;
    st.gap = 1.4f;
    Engraved(cv, "oldal", 325, 386, st, Hex(0x141820), Hex(0x8a96aa));
    Field l(cv.w, cv.h, 3);
    Poly(l, {{292, 391}, {298, 387}, {298, 395}});
    Poly(l, {{358, 391}, {352, 387}, {352, 395}});
    FillColour(cv, l, Hex(0x141820));
  }
  // buttons
  auto button = [&](float x0, float x1) { Plate(cv, x0, 405, x1, 477, 7, 3, ButtonFace()); };
  button(16, 92);
  CdIcon(cv, 54, 432, 21);
  ButtonLabel(cv, "CD", 54, 462);
  button(121, 185);
  BackIcon(cv, 153, 433);
  ButtonLabel(cv, "MENÜ", 153, 462);
  button(458, 532);
  ExitIcon(cv, 491, 432);
  ButtonLabel(cv, "KI", 495, 462);
  button(558, 636);
  ClockIcon(cv, 597, 432, 21);
  ButtonLabel(cv, "ÓRA", 597, 462);
  // content area stays pure black
  cv.Paint(0, 100, W - 1, 381, [](int, int) { return Rgb{}; });
  cv.Clamp();
  // arrow buttons as the shell draws them: next last, owning x = 320
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 123; ++x) {
      // Copied straight over the console, borders included. The images have 81 rows, but only 80
      // fit between row 400 and the bottom of the screen.
      cv.At(198 + x, 400 + y) = prev.At(x, y);
    }
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 123; ++x) cv.At(320 + x, 400 + y) = next.At(x, y);
  return cv;
}

}  // namespace

// ---------------------------------------------------------------- logo

// A spray of trumpet flowers; the main blossom's mouth is at the origin
// and faces left.
void FlowerSpray(Canvas& cv, const Xf& xf) {
  const Rgb pink = Hex(0xff3a78), pinkDeep = Hex(0x7a0c34);
  const Rgb coral = Hex(0xff6a30), coralDeep = Hex(0x7a2008);
  auto X = [&](float x, float y, float ang, float sc) {
    // Places a flower inside the spray: its position goes through the parent, its scale multiplies
    // and its angle adds. In a spray at 0.8, a flower with scale 0.85 is drawn at 0.68.
    Xf t = xf;
    t.o = xf(x, y);
    t.s = xf.s * sc;
    t.ang = xf.A(ang);
    return t;
  };
  float s = xf.s;
  const Rgb leafA = Hex(0x3a9a30), leafB = Hex(0x2a8028), leafC = Hex(0x4aa83a);
  // From here on the order is the depth order: stems and back leaves, buds, a leaf over their
  // stalks, the two coral blossoms, and the pink main blossom on top.
  Leaf(cv, xf(140, 116), xf(178, 134), 12 * s, leafB);
  Stem(cv, xf(std::vector<V2>{{152, 134}, {122, 96}, {98, 64}, {80, 42}, {64, 18}}), 5 * s,
       2.6f * s);
  Stem(cv, xf(std::vector<V2>{{84, 46}, {80, 40}, {74, 36}}), 2.6f * s, 2 * s);
  Stem(cv, xf(std::vector<V2>{{92, 54}, {90, 40}, {86, 28}}), 2.6f * s, 2 * s);
  Stem(cv, xf(std::vector<V2>{{104, 70}, {108, 56}, {104, 46}}), 2.2f * s, 1.6f * s);
  Stem(cv, xf(std::vector<V2>{{110, 78}, {122, 70}, {128, 64}}), 2.2f * s, 1.6f * s);
  Leaf(cv, xf(122, 96), xf(174, 80), 15 * s, leafA);
  Leaf(cv, xf(112, 86), xf(78, 126), 14 * s, leafB);
  Leaf(cv, xf(132, 106), xf(147, 145), 11 * s, leafA);
  Bud(cv, X(128, 64, -0.4f, 0.75f), pink, pinkDeep);
  Bud(cv, X(104, 46, -1.3f, 0.7f), coral, coralDeep);
  Leaf(cv, xf(98, 64), xf(140, 44), 12 * s, leafC);
  Trumpet(cv, X(86, 28, -1.95f, 0.85f), coral, coralDeep);
  Trumpet(cv, X(74, 36, kPi - 0.55f, 0.85f), coral, coralDeep);
  Trumpet(cv, X(62, 16, kPi + 0.27f, 1.0f), pink, pinkDeep);
}

// Sparkles: small four-pointed stars.
void Sparkle(Canvas& cv, V2 c, float r, Rgb col) {
  int x0 = int(c.x - r - 1), x1 = int(c.x + r + 1);
  int y0 = int(c.y - r - 1), y1 = int(c.y + r + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = std::fabs(x + 0.5f - c.x), dy = std::fabs(y + 0.5f - c.y);
      // Two thin diamonds, each r long and a quarter of that wide to each side of its axis, form
      // the arms; a round core of 0.35 r fills the middle. The sum is capped at 1, and r must be
      // positive.
      float k = std::max(0.f, 1 - dx / r) * std::max(0.f, 1 - dy * 4 / r) +
                std::max(0.f, 1 - dy / r) * std::max(0.f, 1 - dx * 4 / r) +
                std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy) / (r * 0.35f));
      cv.Add(x, y, col * std::min(1.f, k));
    }
}

// The "06" badge: a chrome ring around a disc of copper bars.
void Emblem06(Canvas& cv, V2 c, float r, bool glow) {
  if (glow) {
    // The field's margin is where the glow ends, so both scale with r: for r = 100 it reaches 14
    // pixels out and fades with a radius of 5.
    Field g(cv.w, cv.h, r * 0.14f);
    Disc(g, c, r);
    Glow(cv, g, Hex(0x6a2a9a), r * 0.05f, 0.9f);
  }
  Field ring(cv.w, cv.h, 4);
  Disc(ring, c, r);
  FillColour(cv, ring, Hex(0x0a0410), 1.5f);
  Field inner(cv.w, cv.h, 4);
  Disc(inner, c, r * 0.86f);
  // Removing the inner disc leaves a ring from 0.86 r to r, and the tube shading then rises from
  // both of its edges.
  ring.SubtractField(inner);
  Fill(cv, inner, [&](int x, int y) {
    float t = (y - (c.y - r)) / (2 * r);
    static const Ramp bg{{{0, Hex(0x0a0830)}, {0.5f, Hex(0x301060)}, {1, Hex(0x0a0418)}}};
    Rgb col = bg.At(t);
    float bar = std::pow(std::fabs(std::cos((y - c.y) / r * 7.5f)), 3.f);
    col = Mix(col, Hex(0xa030c0), bar * 0.35f);
    float rr = Length(V2{x + 0.5f, y + 0.5f} - c) / r;
    return col * (1 - 0.5f * rr * rr);
  });
  Shade(cv, ring, r * 0.07f, Profile::kTube,
        [](int, int, const Lit& l) { return Chrome(l, Hex(0xb0d0ff), Hex(0xc07840)); });
  TextStyle st;
  // Text sizes follow the radius. At r = 100 the digits are 64 pixels tall, from 43 above the
  // centre to 21 below it, which leaves room for the word underneath.
  st.size = r * 0.064f;
  st.weight = 1.15f;
  st.gap = 1.0f;
  st.slant = 0.1f;
  FancyText(
      cv, "06", c.x - r * 0.02f, c.y - r * 0.43f, st, r * 0.04f, Hex(0x1a0800), int(r * 0.04f),
      [](int, int, const Lit& l) { return Gold(l); }, true);
  TextStyle sm;
  sm.size = r * 0.012f;
  sm.weight = 1.0f;
  sm.gap = 2.0f;
  FancyText(
      cv, "SZÁM", c.x, c.y + r * 0.5f, sm, r * 0.015f, Hex(0x100010), 1,
      [](int, int, const Lit& l) { return Plastic(Hex(0xf0e0ff), l, 0.6f); }, true);
  Sparkle(cv, {c.x + r * 0.52f, c.y - r * 0.5f}, r * 0.13f, Hex(0xfff0d0));
}

TextStyle BannerTitle(float size) {
  TextStyle st;
  st.size = size;
  st.weight = 1.1f;
  st.gap = 1.1f;
  st.slant = 0.14f;
  return st;
}
TextStyle BannerSub(float size) {
  TextStyle sm;
  sm.size = size * 0.44f;
  sm.weight = 1.1f;
  sm.gap = 1.3f;
  sm.slant = 0.1f;
  return sm;
}
// Repeats the sum that Banner uses to place its parts, so that callers can centre the whole before
// drawing. A change to the gap of 2.4 has to be made in both places.
float BannerWidth(float size) {
  return TextWidth("Kolibrimag", BannerTitle(size)) + size * 2.4f +
         TextWidth("magazin", BannerSub(size)) + size * 0.6f;
}

// "Kolibrimag" with "lemez / magazin" stacked beside it; (x, y) is the top
// left of the capitals; size is the title's pixels per font unit.
void Banner(Canvas& cv, float x, float y, float size) {
  TextStyle st = BannerTitle(size);
  FancyText(cv, "Kolibrimag", x, y, st, size * 0.55f, Hex(0x160600), int(size * 0.5f),
            [](int, int, const Lit& l) { return Gold(l); });
  float tx = x + TextWidth("Kolibrimag", st) + size * 2.4f;
  TextStyle sm = BannerSub(size);
  auto paint = [](int, int, const Lit& l) { return Chrome(l, Hex(0xa8d0ff), Hex(0xb06838)); };
  // The second line starts 12.2 font units below the first: 10 for the height of the letters and
  // 2.2 between them.
  float y1 = y + size * 0.4f, y2 = y1 + sm.size * 12.2f;
  FancyText(cv, "lemez", tx, y1, sm, size * 0.3f, Hex(0x000810), 1, paint);
  FancyText(cv, "magazin", tx, y2, sm, size * 0.3f, Hex(0x000810), 1, paint);
}

// Where the intro draws its pieces, in order.
struct Piece {
  int x, y, w, h;
};
constexpr Piece kPieces[4] = {
    {238, 275, 184, 163}, {33, 192, 252, 235}, {365, 198, 235, 235}, {103, 83, 438, 59}};

// The intro's picture, built up piece by piece on black: each piece is cut
// from the picture as it stands once its own motif is added, so the screen
// shows the finished composition after the last piece.
std::vector<Canvas> IntroPieces() {
  Canvas cv(640, 480);
  std::vector<Canvas> out;
  auto cut = [&](const Piece& p) {
    Canvas c(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) c.At(x, y) = cv.At(p.x + x, p.y + y);
    // Only the copy is clamped. The working canvas keeps its full brightness for the motifs that
    // follow.
    c.Clamp();
    out.push_back(c);
  };
  FlowerSpray(cv, Xf{{274, 318}, 0.8f});
  cut(kPieces[0]);
  Hummingbird(cv, Xf{{142, 339}, 1.44f});
  cut(kPieces[1]);
  Emblem06(cv, {482, 315}, 100, true);
  cut(kPieces[2]);
  // 103 and 438 are the left edge and the width of the last piece, so the name is centred in it.
  // Moving that piece means changing them here as well.
  Banner(cv, 103 + (438 - BannerWidth(3.35f)) / 2, 89.5f, 3.35f);
  cut(kPieces[3]);
  return out;
}

Canvas KmLogo() {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  static const Ramp sky{{{0, Hex(0x02020c)},
                         {0.35f, Hex(0x0c0a30)},
                         {0.7f, Hex(0x2a0c48)},
                         {0.86f, Hex(0x4a1050)},
                         {1, Hex(0x10040c)}}};
  cv.Paint(0, 0, W - 1, H - 1, [&](int x, int y) {
    Rgb c = sky.At(y / float(H));
    // Falls off from (300, 300) and is down to about a third at 220 pixels, which lifts the sky
    // behind the two motifs.
    float glow = std::exp(-(Length(V2{x - 300.f, y - 300.f}) / 220));
    return c + Hex(0x401848) * glow;
  });
  // copper bars behind the name
  for (int k = 0; k < 3; ++k) {
    // Centres at 70, 96 and 122, each bar reaching 10 pixels up and down. Mixing by the profile
    // lets the edges melt into the sky.
    float yc = 70 + k * 26;
    static const uint32_t kBar[3] = {0x9030c0, 0x3060e0, 0xc03070};
    for (int y = int(yc - 10); y <= int(yc + 10); ++y)
      for (int x = 0; x < W; ++x) {
        float t = (y + 0.5f - yc) / 10;
        float prof = std::max(0.f, 1 - t * t);
        Rgb c =
            Hex(kBar[k]) * (0.25f + 0.75f * prof) + Rgb{1, 1, 1} * (0.35f * std::pow(prof, 10.f));
        cv.At(x, y) = Mix(cv.At(x, y), c, prof * 0.8f);
      }
  }
  Rng rng(6);
  for (int i = 0; i < 90; ++i) {
    // Values in braces are evaluated from left to right, so x is drawn before y on each compiler.
    // Sparkles take one more draw for their size, so changing their share moves all later stars.
    V2 p{rng.Range(0, W), rng.Range(150, 470)};
    float b = rng.Range(0.2f, 1);
    if (rng.Uni() < 0.12f)
      Sparkle(cv, p, rng.Range(3, 7), Hex(0xe0d0ff) * b);
    else
      cv.Add(int(p.x), int(p.y), Hex(0xc0c0ff) * (b * 0.8f));
  }
  Banner(cv, (640 - BannerWidth(5.6f)) / 2, 40, 5.6f);
  FlowerSpray(cv, Xf{{372, 282}, 1.45f});
  Hummingbird(cv, Xf{{214, 308}, 1.8f});
  {
    TextStyle st;
    st.size = 1.0f;
    st.weight = 0.9f;
    st.gap = 1.6f;
    FancyText(cv, "magyar lemezmagazin", 20, 452, st, 1.2f, Hex(0x000000), 1,
              [](int, int, const Lit& l) { return Plastic(Hex(0xc8b8e8), l, 0.5f); });
  }
  cv.Clamp();
  return cv;
}

// ---------------------------------------------------------------- landscape

// One place seen by day and by night: hills over a lake, a cottage among
// vineyards, a tree, and a meadow with flowers in front.
constexpr float kLake = 300;
float Sq(float v) {
  return v * v;
}
float FarRidge(float x) {
  // Each ridge function gives the height of the skyline in a column, with smaller values higher
  // up. This one stays between 253 and 293, so the far hills always reach above the lake's edge at
  // 300.
  return 278 - 9 * std::sin(x * 0.011f + 1.2f) - 6 * std::sin(x * 0.031f + 0.4f) -
         10 * Fbm(x * 0.02f, 3.5f, 41, 4);
}
float MidRidge(float x) {
  // Two bell-shaped rises, around x = 585 for the cottage and x = 90 for the tree, on a nearly
  // level line at 340. Buildings and tree ask this function for their ground height.
  return 340 - 52 * std::exp(-Sq((x - 585) / 120)) - 40 * std::exp(-Sq((x - 90) / 95)) -
         3 * std::sin(x * 0.05f);
}
float NearRidge(float x) {
  return 420 + 7 * std::sin(x * 0.017f + 0.5f) - 22 * std::exp(-Sq((x - 590) / 140));
}

constexpr V2 kSun{452, 72};

Rgb SkyColour(float x, float y, bool night) {
  static const Ramp day{
      {{0, Hex(0x1440a8)}, {0.45f, Hex(0x3c84d8)}, {0.8f, Hex(0x90c8f0)}, {1, Hex(0xd8eefc)}}};
  static const Ramp dark{
      {{0, Hex(0x010208)}, {0.55f, Hex(0x060c2a)}, {0.85f, Hex(0x0e1c48)}, {1, Hex(0x1c2c5a)}}};
  // The gradient ends at the lake's edge. Since the glow around the sun or moon is part of the
  // sky's colour, the lake's reflection gets it too.
  float t = Clamp01(y / kLake);
  float d = Length(V2{x, y} - kSun);
  if (night) return dark.At(t) + Hex(0x283858) * (0.6f * std::exp(-d / 70));
  return day.At(t) + Hex(0xfff0c0) * (0.45f * std::exp(-d / 90));
}

Rgb FarHillColour(float x, float y) {
  float t = Clamp01((y - 255) / 45);
  Rgb c = Mix(Hex(0x6a98b8), Hex(0x4a8080), t);
  return c * (0.92f + 0.16f * Fbm(x * 0.06f, y * 0.06f, 9, 3));
}

Rgb NightTone(Rgb c) {
  float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  // Removes most of the colour and leans towards blue: white turns into (0.16, 0.26, 0.54). Dark
  // places stay dark, since nothing is added.
  return Rgb{c.r * 0.1f + l * 0.06f, c.g * 0.14f + l * 0.12f, c.b * 0.2f + l * 0.34f};
}

// Puffy cloud of overlapping discs.
void Cloud(Canvas& cv, V2 c, float w, uint32_t seed, bool night) {
  // The seed belongs to the cloud, so day and night show the same shapes and just the colours
  // differ.
  Rng rng(seed);
  Field f(cv.w, cv.h, 6);
  int n = 9;
  for (int i = 0; i < n; ++i) {
    float t = i / float(n - 1) - 0.5f;
    // Discs are largest in the middle of the row, with up to 20 percent of chance either way. For
    // w = 150 the middle one has a radius near 34. The rounded box added afterwards gives the
    // cloud its flat underside.
    float r = w * (0.13f + 0.1f * (1 - std::fabs(t) * 2)) * rng.Range(0.8f, 1.2f);
    Disc(f, {c.x + t * w * 0.85f, c.y - r * 0.5f + rng.Range(-3, 3)}, r);
  }
  RoundBox(f, c.x - w * 0.48f, c.y - w * 0.05f, c.x + w * 0.48f, c.y + w * 0.09f, w * 0.07f);
  Shade(
      cv, f, w * 0.08f, Profile::kDome,
      [&](int, int y, const Lit& l) {
        float under = Clamp01((y - (c.y - w * 0.1f)) / (w * 0.2f));
        Rgb base = night ? Mix(Hex(0x2a3a5a), Hex(0x101830), under)
                         : Mix(Hex(0xffffff), Hex(0xa8b8d0), under);
        return base * (0.75f + 0.3f * l.diff);
      },
      0, 8);
}

void CottageWindows(Canvas& cv, float x, float y, bool lit);

void Cottage(Canvas& cv, float x, float y, bool lit) {
  Field wall(cv.w, cv.h, 3);
  RoundBox(wall, x - 34, y - 26, x + 34, y, 1);
  Fill(cv, wall, [&](int xx, int yy) {
    Rgb c = Mix(Hex(0xf4eee0), Hex(0xc8c0b0), (xx - (x - 34)) / 68);
    return c * (0.95f + 0.05f * Hash2(xx, yy, 3));
  });
  Field roof(cv.w, cv.h, 3);
  Poly(roof, {{x - 42, y - 24}, {x - 24, y - 50}, {x + 24, y - 50}, {x + 42, y - 24}});
  Fill(cv, roof, [&](int xx, int yy) {
    // The added 100 keeps fmod's argument positive above the roof line. One row in five and one
    // column in six are darker, and alternate courses are shifted by half a tile.
    float row = std::fmod(yy - (y - 50) + 100, 5.f) < 1 ? 0.75f : 1.f;
    float tile = std::fmod(xx + (int(yy / 5) % 2) * 3 + 100.f, 6.f) < 1 ? 0.85f : 1.f;
    return Mix(Hex(0xc85a34), Hex(0x8a3018), (yy - (y - 50)) / 26) * row * tile;
  });
  Field chim(cv.w, cv.h, 3);
  RoundBox(chim, x + 12, y - 60, x + 19, y - 44, 1);
  FillColour(cv, chim, Hex(0xb04828));
  Field door(cv.w, cv.h, 3);
  RoundBox(door, x - 4, y - 17, x + 5, y, 1);
  FillColour(cv, door, Hex(0x5a3018));
  CottageWindows(cv, x, y, lit);
}

void CottageWindows(Canvas& cv, float x, float y, bool lit) {
  for (float wx : {x - 22, x + 14}) {
    Field win(cv.w, cv.h, 3);
    RoundBox(win, wx, y - 19, wx + 9, y - 9, 1);
    // The threshold of 1 draws the frame one pixel larger than the pane, which then covers the
    // middle.
    FillColour(cv, win, Hex(0xf8f8f0), 1);
    FillColour(cv, win, lit ? Hex(0xffd060) : Hex(0x30486a));
    Field bar(cv.w, cv.h, 2);
    Capsule(bar, {wx + 4.5f, y - 19}, {wx + 4.5f, y - 9}, 0.5f);
    Capsule(bar, {wx, y - 14}, {wx + 9, y - 14}, 0.5f);
    FillColour(cv, bar, lit ? Hex(0x8a5a20) : Hex(0xf8f8f0));
  }
}

void Tree(Canvas& cv, float x, float y) {
  Field trunk(cv.w, cv.h, 3);
  Taper(trunk, {x, y + 4}, {x - 2, y - 40}, 5, 3);
  Taper(trunk, {x - 1, y - 28}, {x + 14, y - 48}, 2.5f, 1.5f);
  Shade(cv, trunk, 4, Profile::kTube,
        [](int, int, const Lit& l) { return Plastic(Hex(0x6a4a2a), l, 0.2f); });
  Field crown(cv.w, cv.h, 5);
  Rng rng(77);
  for (int i = 0; i < 14; ++i) {
    // Steps of 2.4 radians, about 137.5 degrees, together with a radius that grows with the square
    // root, spread the discs evenly without visible rows.
    float a = i * 2.4f;
    float r = 8 + 20 * std::sqrt(i / 14.f);
    Disc(crown, {x + std::cos(a) * r * 1.3f, y - 62 + std::sin(a) * r * 0.9f}, rng.Range(13, 19));
  }
  Shade(cv, crown, 12, Profile::kDome, [&](int xx, int yy, const Lit& l) {
    float n = Fbm(xx * 0.25f, yy * 0.25f, 5, 3);
    return Mix(Hex(0x2a6a20), Hex(0x6ab83a), Clamp01(l.diff * 1.1f - 0.1f + (n - 0.5f) * 0.8f));
  });
}

Canvas Landscape(bool night) {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  cv.Paint(0, 0, W - 1, int(kLake),
           [&](int x, int y) { return SkyColour(x + 0.5f, y + 0.5f, night); });
  if (night) {
    Rng rng(1997);
    for (int i = 0; i < 260; ++i) {
      float x = rng.Range(0, W), y = rng.Range(0, 270);
      // Stars get dimmer towards the horizon: at y = 270 just 18 percent of their strength is
      // left.
      float b = rng.Range(0.15f, 1) * (1 - y / 330);
      if (rng.Uni() < 0.05f) {
        Sparkle(cv, {x, y}, rng.Range(4, 7), Hex(0xe8f0ff) * b);
      } else {
        cv.Add(int(x), int(y), Hex(0xe0e8ff) * b);
        if (b > 0.7f) {
          cv.Add(int(x) + 1, int(y), Hex(0xa0b0ff) * (b * 0.3f));
          cv.Add(int(x), int(y) + 1, Hex(0xa0b0ff) * (b * 0.3f));
        }
      }
    }
    Field moon(W, H, 30);
    Disc(moon, kSun, 26);
    // The halo comes before the bite, so it surrounds the full disc. The crescent is then filled
    // from the reduced field.
    Glow(cv, moon, Hex(0x304868), 14, 0.8f);
    Field bite(W, H, 4);
    Disc(bite, kSun + V2{11, -7}, 23);
    moon.SubtractField(bite);
    Fill(cv, moon, [&](int x, int y) {
      float n = Fbm(x * 0.15f, y * 0.15f, 21, 3);
      return Mix(Hex(0xfff4c8), Hex(0xd8c890), n * 0.6f);
    });
  } else {
    for (int y = 0; y < int(kLake); ++y)
      for (int x = 0; x < W; ++x) {
        V2 q = V2{x + 0.5f, y + 0.5f} - kSun;
        float d = Length(q);
        if (d < 30 || d > 260) continue;
        float a = std::atan2(q.y, q.x);
        // The absolute cosine of seven times the angle has 14 peaks in a full turn, and the high
        // power narrows them into rays. They fade out at 260 pixels, where the test above stops
        // them.
        float ray = std::pow(std::fabs(std::cos(a * 7)), 18.f);
        cv.At(x, y) = cv.At(x, y) + Hex(0xfff0b0) * (ray * 0.22f * (1 - d / 260));
      }
    Field sun(W, H, 40);
    Disc(sun, kSun, 30);
    Glow(cv, sun, Hex(0xfff0a0), 14, 0.8f);
    Fill(cv, sun, [&](int x, int y) {
      float d = Length(V2{x + 0.5f, y + 0.5f} - kSun) / 30;
      return Mix(Hex(0xffffe8), Hex(0xffd850), d * d);
    });
  }
  Cloud(cv, {110, 190}, 150, 3, night);
  Cloud(cv, {330, 230}, 110, 5, night);
  Cloud(cv, {590, 170}, 90, 8, night);

  // the lake mirrors the sky and the far hills, broken by ripples
  for (int y = int(kLake); y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float depth = (y - kLake) / 40;
      // A sine disturbed by noise, from -1 to 1. It moves the mirrored column sideways, changes
      // the brightness and decides where glitter appears, so the three effects agree.
      float rip = std::sin(y * 1.7f + 6 * Fbm(x * 0.03f, y * 0.2f, 13, 3));
      float rx = x + rip * (1 + depth * 2);
      // Mirrors the row at the lake's edge: row 300 shows 299 and row 479 shows 120. Sky and hills
      // are computed again at that place, so the clouds painted above do not appear in the water.
      float ry = 2 * kLake - y - 1;
      Rgb c;
      if (ry >= FarRidge(rx))
        c = (night ? NightTone(FarHillColour(rx, ry)) : FarHillColour(rx, ry)) * 0.8f;
      else
        c = SkyColour(rx, ry, night) * 0.85f;
      Rgb water = night ? Hex(0x040c1c) : Hex(0x2a5a7a);
      c = Mix(c, water, Clamp01(depth * 0.5f));
      c = c * (0.92f + 0.1f * rip);
      // The path of light under the sun or moon widens with distance from the edge, from 6 to 20
      // pixels in the first 40 rows.
      float glit = std::exp(-Sq((x - kSun.x) / (6 + depth * 14)));
      c = c + (night ? Hex(0xfff0c0) : Hex(0xffffff)) *
                  (glit * Smooth(0.3f, 0.9f, rip) * (night ? 0.8f : 0.5f));
      cv.At(x, y) = c;
    }

  // everything on the ground is drawn on a layer in daylight colours and
  // toned down for the night
  Canvas g = Canvas::Layer(W, H);
  for (int x = 0; x < W; ++x) {
    float r = FarRidge(x + 0.5f);
    for (int y = 240; y < int(kLake); ++y)
      g.Blend(x, y, FarHillColour(x, y), Clamp01(y + 0.5f - r + 0.5f));
  }
  // Row 240 is above the highest value that the ridge can take, so nothing is cut off at the top.
  // The meadow's loop starts at 380 for the same reason.
  for (int y = 240; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float r = MidRidge(x + 0.5f);
      // The pixel's centre minus the ridge, plus a half: a centre exactly on the line gets 0.5, so
      // the skyline is smooth.
      float cov = Clamp01(y + 0.5f - r + 0.5f);
      if (cov <= 0) continue;
      float depth = (y - r) / 60;
      float n = Fbm(x * 0.05f, y * 0.08f, 17, 4);
      Rgb c = Mix(Hex(0x7ab848), Hex(0x3a7a2a), Clamp01(depth * 0.6f + (n - 0.5f)));
      float vine = Smooth(360, 470, x) * Smooth(-0.05f, 0.1f, depth);
      if (vine > 0) {
        float v = (y - r) * 0.28f;
        // One row of vines for each 2 steps of v, which is 2 / 0.28 or about 7 pixels, following
        // the slope because v starts at the ridge.
        float row = std::pow(std::fabs(std::sin(v * kPi / 2)), 0.6f);
        Rgb rows = Mix(Hex(0x2a5a1a), Hex(0xa89a5a), row * 0.7f);
        c = Mix(c, rows, vine * 0.65f);
      }
      g.Blend(x, y, c, cov);
    }
  {  // a path down from the cottage
    Field f(W, H, 4);
    std::vector<V2> pts;
    for (int i = 0; i <= 20; ++i) {
      float t = i / 20.f;
      // Begins just below the ridge at x = 560 and swings left as it descends to row 440. The
      // growing radius, 2 to 12, gives the impression of distance.
      pts.push_back({560 - 90 * t + 30 * std::sin(t * 4), Mix(MidRidge(560) + 2, 440, t)});
    }
    TaperLine(f, pts, 2, 12);
    Fill(g, f,
         [](int x, int y) { return Mix(Hex(0xd8c08a), Hex(0xb09868), Hash2(x, y, 5) * 0.5f); });
  }
  Tree(g, 92, MidRidge(92) + 6);
  Cottage(g, 585, MidRidge(585) + 8, false);
  for (int y = 380; y < H; ++y)  // meadow
    for (int x = 0; x < W; ++x) {
      float r = NearRidge(x + 0.5f);
      float cov = Clamp01(y + 0.5f - r + 0.5f);
      if (cov <= 0) continue;
      // Fine steps across and slow ones down stretch the noise into upright blades.
      float blade = ValueNoise(x * 0.7f, y * 0.12f, 23);
      float n = Fbm(x * 0.02f, y * 0.04f, 29, 3);
      Rgb c = Mix(Hex(0x84cc40), Hex(0x2e7a22), Clamp01((y - r) / 70 + (n - 0.5f) * 0.6f));
      c = c * (0.85f + 0.3f * blade);
      g.Blend(x, y, c, cov);
    }
  {
    Rng rng(52);
    static const uint32_t kCols[4] = {0xff3a2a, 0xffffff, 0xffe040, 0xc060ff};
    for (int i = 0; i < 140; ++i) {
      float x = rng.Range(0, W);
      float y = rng.Range(NearRidge(x) + 4, H + 4);
      // Flowers lower in the picture are nearer and so larger: at y = 450 the radius is 0.8 + 1 =
      // 1.8.
      float sz = 0.8f + (y - 420) / 30;
      Field f(W, H, 3);
      Disc(f, {x, y}, sz);
      Rgb c = Hex(kCols[rng.Next() % 4]);
      Shade(g, f, sz, Profile::kDome, [&](int, int, const Lit& l) { return Plastic(c, l, 0.3f); });
    }
  }
  FlowerSpray(g, Xf{{486, 392}, 1.05f});
  for (size_t i = 0; i < cv.px.size(); ++i) {
    float a = g.alpha[i];
    // Untouched layer pixels are black and must not be mixed in. Where there is coverage, the
    // layer's colour is already unpremultiplied, so a plain mix is right.
    if (a <= 0) continue;
    Rgb c = night ? NightTone(g.px[i]) : g.px[i];
    cv.px[i] = Mix(cv.px[i], c, a);
  }
  if (night) {
    // The same expression as for the cottage on the layer; the two must agree, or the lit windows
    // would sit beside the dark ones they replace.
    float wy = MidRidge(585) + 8;
    CottageWindows(cv, 585, wy, true);
    // The centres of the two panes: 585 - 22 + 4.5 = 567.5 and 585 + 14 + 4.5 = 603.5. Windows and
    // glow are painted after the night tone, so they keep their full brightness.
    for (float wx : {567.5f, 603.5f}) {
      Field f(W, H, 20);
      Disc(f, {wx, wy - 14}, 4);
      Glow(cv, f, Hex(0xffb040), 6, 0.6f);
    }
    Rng rng(9);
    for (int i = 0; i < 26; ++i) {  // fireflies
      V2 p{rng.Range(300, 640), rng.Range(340, 470)};
      Field f(W, H, 14);
      Disc(f, p, 1.2f);
      Glow(cv, f, Hex(0xc0ff60), 3, 0.7f);
      cv.Add(int(p.x), int(p.y), Hex(0xf0ffc0));
    }
  }
  return cv;
}

Canvas Napos() {
  Canvas cv = Landscape(false);
  Hummingbird(cv, Xf{{392, 386}, 0.85f}, 0.1f);
  TextStyle st;
  st.size = 4.6f;
  st.weight = 1.1f;
  st.gap = 1.1f;
  st.slant = 0.14f;
  FancyText(cv, "Kolibrimag", 22, 22, st, 2.6f, Hex(0x201000), 3,
            [](int, int, const Lit& l) { return Gold(l); });
  TextStyle big = st;
  big.size = 5.0f;
  big.weight = 1.2f;
  FancyText(cv, "06", 262, 88, big, 2.8f, Hex(0x200004), 3,
            [](int, int, const Lit& l) { return Chrome(l, Hex(0xffe0b0), Hex(0xd02810)); });
  TextStyle sm;
  sm.size = 1.6f;
  sm.weight = 1.0f;
  sm.gap = 1.4f;
  auto white = [](int, int, const Lit& l) { return Plastic(Hex(0xffffff), l, 0.5f); };
  float w = TextWidth("lemezmagazin", sm);
  // Both lines end at x = 252, next to the issue number, so each is measured first and placed by
  // its right edge.
  FancyText(cv, "lemezmagazin", 252 - w, 104, sm, 1.6f, Hex(0x0a1a40), 2, white);
  w = TextWidth("hatodik szám", sm);
  FancyText(cv, "hatodik szám", 252 - w, 126, sm, 1.6f, Hex(0x0a1a40), 2,
            [](int, int, const Lit& l) { return Plastic(Hex(0xffe890), l, 0.5f); });
  cv.Clamp();
  return cv;
}

Canvas Ejjel() {
  Canvas cv = Landscape(true);
  TextStyle st;
  st.size = 5.4f;
  st.weight = 1.1f;
  st.gap = 1.2f;
  st.slant = 0.14f;
  FancyText(cv, "Viszlát!", 30, 26, st, 2.6f, Hex(0x000010), 3,
            [](int, int, const Lit& l) { return Chrome(l, Hex(0xb0c8ff), Hex(0x405080)); });
  TextStyle sm;
  sm.size = 1.5f;
  sm.weight = 1.0f;
  sm.gap = 1.4f;
  FancyText(cv, "a következő számban!", 50, 118, sm, 1.6f, Hex(0x000008), 2,
            [](int, int, const Lit& l) { return Plastic(Hex(0xffe0a0), l, 0.5f); });
  TextStyle tiny;
  tiny.size = 1.0f;
  tiny.weight = 1.0f;
  tiny.gap = 1.5f;
  FancyText(cv, "Kolibrimag 06", 50, 146, tiny, 1.4f, Hex(0x000008), 1,
            [](int, int, const Lit& l) { return Plastic(Hex(0x90a8d8), l, 0.5f); });
  cv.Clamp();
  return cv;
}

// ---------------------------------------------------------------- the cat

// Sixteen colours, as a 16-colour painting program would have them.
const std::array<Col6, 16> kCatColours = {{{0, 0, 0},
                                           {22, 10, 4},
                                           {44, 18, 4},
                                           {60, 32, 6},
                                           {63, 46, 20},
                                           {63, 58, 46},
                                           {63, 36, 42},
                                           {20, 50, 12},
                                           {6, 26, 6},
                                           {6, 10, 28},
                                           {14, 24, 46},
                                           {28, 40, 58},
                                           {54, 8, 10},
                                           {30, 2, 6},
                                           {63, 56, 10},
                                           {63, 63, 63}}};
Rgb CatC(int i) {
  // The levels survive the trip through float unchanged, so each cat pixel meets its own palette
  // entry exactly.
  return C6(kCatColours[i][0], kCatColours[i][1], kCatColours[i][2]);
}

// Hard-edged cartoon fill: a black outline, then the colour with a shadow
// band on the lower right and a light band on the upper left.
void Cel(Canvas& cv, const Field& f, int base, int shadow, int light, float outline = 3,
         float band = 8) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x];
      // There is no soft edge: a pixel is outline, one of the given colours, or left alone.
      // Blending here would create mixed colours outside the sixteen.
      if (v >= std::max(outline, 0.f)) continue;
      int c = 0;
      if (v < 0) {
        c = base;
        // A pixel belongs to the shadow if the place band pixels to its lower right is outside the
        // shape. The light band looks to the upper left in the same way, 0.6 as far, and wins
        // where both apply. A negative index switches a band off.
        if (shadow >= 0 && f.At(x + int(band), y + int(band)) > 0) c = shadow;
        if (light >= 0 && f.At(x - int(band * 0.6f), y - int(band * 0.6f)) > 0) c = light;
      }
      cv.At(x, y) = CatC(c);
    }
}
// Black lines only.
void Ink(Canvas& cv, const Field& f) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x)
      if (f.d[size_t(y) * f.w + x] < 0) cv.At(x, y) = CatC(0);
}

Canvas Cat() {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  // wallpaper with a diamond pattern; a dithered step down to the floor
  cv.Paint(0, 0, W - 1, H - 1, [](int x, int y) {
    if (y < 330) {
      // Two diagonal coordinates, each repeating after 48 pixels; the added 960 keeps the second
      // from going negative, where % would give negative remainders. A point near the middle of a
      // cell is part of a diamond, and the cell borders form the lines.
      int u = (x + y) % 48, v = (x - y + 960) % 48;
      bool diamond = std::abs(u - 24) + std::abs(v - 24) < 10 || (u < 2 || v < 2);
      return CatC(diamond ? 11 : 10);
    }
    if (y < 338) return CatC(((x + y) & 1) ? 9 : 10);
    return CatC(9);
  });
  // the floor's boards
  for (int x = 0; x < W; ++x)
    for (int y = 338; y < H; ++y)
      if ((x + (y - 338) * (x - 320) / 200) % 80 == 0) cv.At(x, y) = CatC(0);
  // cushion with tassels
  {
    Field f(W, H, 4);
    std::vector<V2> pts;
    for (int i = 0; i < 120; ++i) {
      float a = i * 2 * kPi / 120;
      float r = 1 - 0.08f * std::pow(std::fabs(std::sin(2 * a)), 0.5f);
      pts.push_back({320 + std::cos(a) * 205 * r, 418 + std::sin(a) * 50 * r});
    }
    Poly(f, pts);
    Cel(cv, f, 12, 13, -1, 3, 10);
    for (float tx : {115.f, 525.f}) {
      Field t(W, H, 4);
      Poly(t, {{tx, 418}, {tx + (tx < 320 ? -18 : 18), 400}, {tx + (tx < 320 ? -18 : 18), 436}});
      Cel(cv, t, 14, 2, -1, 3, 4);
    }
  }
  // yarn ball and its thread
  {
    Field thread(W, H, 2);
    Path p;
    p.Move(150, 392).Curve(190, 470, 230, 360, 262, 402, 24);
    Polyline(thread, p.pts, 1.6f);
    Ink(cv, thread);
    Field ball(W, H, 4);
    Disc(ball, {122, 385}, 40);
    Cel(cv, ball, 14, 3, -1, 3, 8);
    Field strands(W, H, 2);
    for (int k = 0; k < 5; ++k) {
      std::vector<V2> arc;
      for (int i = 0; i <= 16; ++i) {
        float a = -1.2f + i * 0.16f;
        float r = 34 - k * 5;
        arc.push_back({122 + std::cos(a + k * 0.7f) * r, 385 + std::sin(a + k * 0.7f) * r * 0.8f});
      }
      Polyline(strands, arc, 1.2f);
    }
    for (int y = strands.by0; y <= strands.by1; ++y)
      for (int x = strands.bx0; x <= strands.bx1; ++x)
        if (strands.d[size_t(y) * W + x] < 0 && ball.d[size_t(y) * W + x] < -1)
          cv.At(x, y) = CatC(2);
  }
  // tail curling up on the right
  {
    Field tail(W, H, 4);
    Path p;
    p.Move(380, 400).Curve(470, 420, 500, 350, 478, 300, 20).Curve(470, 282, 452, 278, 446, 292, 8);
    TaperLine(tail, p.pts, 17, 12);
    Cel(cv, tail, 3, 2, 4, 3, 7);
    Field rings(W, H, 2);
    for (size_t i = 4; i + 2 < p.pts.size(); i += 5) Disc(rings, p.pts[i], 9);
    for (int y = rings.by0; y <= rings.by1; ++y)
      for (int x = rings.bx0; x <= rings.bx1; ++x)
        if (rings.d[size_t(y) * W + x] < 0 && tail.d[size_t(y) * W + x] < -3) cv.At(x, y) = CatC(2);
  }
  // body and haunches
  Field body(W, H, 4);
  Ellipse(body, {320, 320}, 108, 102);
  EllipseSmooth(body, {320, 385}, 132, 52, 0, 20);
  Cel(cv, body, 3, 2, 4, 3, 12);
  {  // side stripes
    Field st(W, H, 2);
    for (int k = 0; k < 3; ++k) {
      for (int side : {-1, 1}) {
        std::vector<V2> arc;
        for (int i = 0; i <= 10; ++i) {
          float t = i / 10.f;
          arc.push_back({320 + side * (110 - t * 34 - k * 4), 290 + k * 30 + t * 10});
        }
        TaperLine(st, arc, 6, 1.5f);
      }
    }
    for (int y = st.by0; y <= st.by1; ++y)
      for (int x = st.bx0; x <= st.bx1; ++x)
        if (st.d[size_t(y) * W + x] < 0 && body.d[size_t(y) * W + x] < -3) cv.At(x, y) = CatC(2);
  }
  {  // cream belly
    Field belly(W, H, 3);
    Ellipse(belly, {320, 345}, 56, 72);
    // Clipping to the body keeps the belly from showing outside it. Its outline is 0, so no black
    // line separates cream from orange.
    belly.Intersect(body);
    Cel(cv, belly, 5, 4, -1, 0, 8);
  }
  // hind feet
  for (int side : {-1, 1}) {
    Field f(W, H, 4);
    Ellipse(f, {320 + side * 110.f, 420}, 42, 20);
    Cel(cv, f, 3, 2, 4, 3, 6);
    Field toes(W, H, 2);
    for (int k = -1; k <= 1; ++k)
      Capsule(toes, {320 + side * 110.f + k * 12 + side * 18, 428},
              {320 + side * 110.f + k * 12 + side * 18, 440}, 1);
    Ink(cv, toes);
  }
  // front legs with cream paws
  for (int side : {-1, 1}) {
    Field leg(W, H, 4);
    Capsule(leg, {320 + side * 40.f, 322}, {320 + side * 44.f, 400}, 24);
    Cel(cv, leg, 3, 2, 4, 3, 8);
    Field paw(W, H, 4);
    Ellipse(paw, {320 + side * 45.f, 410}, 30, 17);
    Cel(cv, paw, 5, 4, -1, 3, 5);
    Field toes(W, H, 2);
    for (int k = -1; k <= 1; k += 2)
      Capsule(toes, {320 + side * 45.f + k * 9, 402}, {320 + side * 45.f + k * 9, 418}, 1);
    Ink(cv, toes);
  }
  // ears
  for (int side : {-1, 1}) {
    Field ear(W, H, 12);
    std::vector<V2> tri{
        {320 + side * 104.f, 152}, {320 + side * 86.f, 58}, {320 + side * 30.f, 110}};
    Poly(ear, tri);
    // Uses half of the margin of 12, and the outline of 3 still fits into the rest.
    ear.Offset(6);  // rounded tips
    Cel(cv, ear, 3, 2, -1, 3, 6);
    Field inner(W, H, 8);
    Poly(inner, {{320 + side * 90.f, 140}, {320 + side * 84.f, 80}, {320 + side * 46.f, 114}});
    inner.Offset(3);
    Cel(cv, inner, 6, -1, -1, 0, 4);
    Field tuft(W, H, 2);
    for (int k = 0; k < 3; ++k)
      Capsule(tuft, {320 + side * (76.f - k * 6), 130.f - k * 2},
              {320 + side * (68.f - k * 9), 100.f + k * 6}, 1);
    Ink(cv, tuft);
  }
  // head with fluffy cheeks
  Field head(W, H, 4);
  Ellipse(head, {320, 178}, 104, 86);
  for (int side : {-1, 1})
    for (int k = 0; k < 3; ++k) {
      float y = 190 + k * 18;
      // Tufts join the head's field before it is painted, so the outline runs around head and
      // cheeks in one line.
      Poly(head, {{320 + side * 86.f, y - 14},
                  {320 + side * (126.f - k * 8), y + 6},
                  {320 + side * 84.f, y + 12}});
    }
  Cel(cv, head, 3, 2, 4, 3, 10);
  {  // tabby marks on the forehead and cheeks
    Field m(W, H, 2);
    TaperLine(m, {{320, 100}, {320, 132}}, 5, 2);
    TaperLine(m, {{296, 104}, {302, 130}}, 4, 1.5f);
    TaperLine(m, {{344, 104}, {338, 130}}, 4, 1.5f);
    for (int side : {-1, 1})
      for (int k = 0; k < 2; ++k)
        TaperLine(m, {{320 + side * 106.f, 176.f + k * 16}, {320 + side * 80.f, 180.f + k * 14}}, 4,
                  1);
    for (int y = m.by0; y <= m.by1; ++y)
      for (int x = m.bx0; x <= m.bx1; ++x)
        if (m.d[size_t(y) * W + x] < 0 && head.d[size_t(y) * W + x] < -2) cv.At(x, y) = CatC(2);
  }
  // muzzle
  {
    Field mz(W, H, 3);
    Ellipse(mz, {298, 222}, 26, 19);
    Ellipse(mz, {342, 222}, 26, 19);
    Ellipse(mz, {320, 238}, 22, 14);
    Cel(cv, mz, 5, 4, -1, 2.5f, 6);
    Field dots(W, H, 1);
    for (int side : {-1, 1})
      for (int k = 0; k < 3; ++k)
        Disc(dots, {320 + side * (12.f + k * 8), 218.f + (k % 2) * 7}, 1.6f);
    Ink(cv, dots);
  }
  // eyes: big, round and green
  for (int side : {-1, 1}) {
    float ex = 320 + side * 40.f, ey = 172;
    Field e(W, H, 4);
    Ellipse(e, {ex, ey}, 25, 29);
    Cel(cv, e, 15, 5, -1, 3, 5);
    Field iris(W, H, 3);
    Ellipse(iris, {ex + side * 3.f, ey + 4}, 18, 22);
    Cel(cv, iris, 7, 8, -1, 2, 6);
    Field pupil(W, H, 2);
    Ellipse(pupil, {ex + side * 3.f, ey + 5}, 6, 16);
    Ink(cv, pupil);
    Field hi(W, H, 2);
    Disc(hi, {ex + side * 3.f - 7, ey - 6}, 5);
    Disc(hi, {ex + side * 3.f + 5, ey + 13}, 2.2f);
    Cel(cv, hi, 15, -1, -1, 0);
    Field brow(W, H, 2);
    std::vector<V2> arc;
    for (int i = 0; i <= 10; ++i) {
      // The angle starts on the outer side of each eye and crosses the top towards the nose;
      // multiplying by side mirrors it, so one formula serves both brows.
      float a = -kPi / 2 - side * (0.9f - i * 0.12f);
      arc.push_back({ex + std::cos(a) * 31, ey + 4 + std::sin(a) * 36});
    }
    TaperLine(brow, arc, 1.5f, 3);
    Ink(cv, brow);
  }
  // nose, mouth and tongue
  {
    Field nose(W, H, 8);
    Poly(nose, {{308, 203}, {332, 203}, {320, 216}});
    nose.Offset(2);
    Cel(cv, nose, 6, 12, 15, 2.5f, 3);
    Field mouth(W, H, 3);
    Path p;
    p.Move(302, 236).Curve(308, 258, 332, 258, 338, 236, 16);
    // The curve is open, but Poly connects its ends, which makes the straight upper edge of the
    // mouth.
    Poly(mouth, p.pts);
    Cel(cv, mouth, 13, -1, -1, 2.5f);
    Field tongue(W, H, 2);
    Ellipse(tongue, {320, 250}, 10, 6);
    tongue.Intersect(mouth);
    Cel(cv, tongue, 6, -1, -1, 0);
    Field line(W, H, 2);
    Capsule(line, {320, 216}, {320, 232}, 1.4f);
    Path l, r;
    l.Move(320, 230).Curve(314, 238, 302, 238, 296, 230, 10);
    r.Move(320, 230).Curve(326, 238, 338, 238, 344, 230, 10);
    Polyline(line, l.pts, 1.6f);
    Polyline(line, r.pts, 1.6f);
    Ink(cv, line);
  }
  // whiskers
  {
    Field wk(W, H, 2);
    for (int side : {-1, 1})
      for (int k = 0; k < 3; ++k) {
        Path p;
        float y0 = 222 + k * 8;
        p.Move(320 + side * 40.f, y0)
            .Curve(320 + side * 80.f, y0 - 10 + k * 4, 320 + side * 120.f, y0 - 8 + k * 8,
                   320 + side * 150.f, y0 - 4 + k * 14, 12);
        TaperLine(wk, p.pts, 1.4f, 0.6f);
      }
    Ink(cv, wk);
  }
  // speech bubble
  {
    Field b(W, H, 4);
    Ellipse(b, {520, 88}, 96, 48);
    // The pointer is part of the bubble's field, so no line is drawn between the two.
    Poly(b, {{450, 112}, {470, 120}, {424, 150}});
    Cel(cv, b, 15, 11, -1, 3, 6);
    Field t(W, H, 3);
    TextStyle st;
    st.size = 3.6f;
    st.weight = 1.3f;
    st.gap = 1.0f;
    st.slant = 0.1f;
    TextCentred(t, "MIAU!", 520, 70, st);
    Cel(cv, t, 12, 13, -1, 2.5f, 3);
  }
  return cv;
}

// Guards the properties the shell depends on; returns "" or a complaint.
std::string CheckMenuScreen(const Indexed& full, const Indexed& prev, const Indexed& next) {
  // Works on palette indices and not colours, since several entries could look black. The first
  // problem found is returned, and the arrays are taken to be 640 and 123 pixels wide.
  auto at = [&](int x, int y) { return full.px[size_t(y) * 640 + x]; };
  for (int y = 100; y <= 381; ++y)
    for (int x = 0; x < 640; ++x)
      if (at(x, y) != 0) return "alap2: content area is not black";
  for (int bx : {248, 373})
    for (int y = 383; y <= 400; ++y)
      for (int x = bx; x <= bx + 28; ++x)
        if (at(x, y) != 0) return "alap2: page-number box is not black";
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 123; ++x) {
      // Screen column 320 is shared by the last column of one arrow and the first of the other.
      // The next arrow owns it, so the previous one is compared up to column 121.
      if (x < 122 && at(198 + x, 400 + y) != prev.px[size_t(y) * 123 + x])
        return "alap2: previous arrow differs";
      if (at(320 + x, 400 + y) != next.px[size_t(y) * 123 + x]) return "alap2: next arrow differs";
    }
  for (const Indexed* a : {&prev, &next})
    for (int y = 0; y < 81; ++y)
      if (a->px[size_t(y) * 123] != 0 || a->px[size_t(y) * 123 + 122] != 0)
        return "arrow: outer columns are not black";
  return "";
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkart OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::string err;
  // Keeps the first complaint only. Work goes on after a failure, so the other pictures are still
  // written, and the exit code at the end reports the problem.
  auto keep = [&](const std::string& e) {
    if (!e.empty() && err.empty()) err = e;
  };
  {
    Canvas prev = ArrowButton(false), next = ArrowButton(true);
    Canvas screen = Alap2(prev, next);
    Palette pal = BuildPalette({&screen, &prev}, MenuColours());
    Mapper m(pal);
    // Screen and arrows are mapped without dithering through one Mapper, so equal colours get
    // equal indices and the comparison in the check is meaningful.
    Indexed full = m.Map(screen);
    Indexed ip = m.Map(prev, 0, 198, 400);
    Indexed in = m.Map(next, 0, 320, 400);
    keep(CheckMenuScreen(full, ip, in));
    keep(Write(dir, "alap2.png", full, pal));
    keep(Write(dir, "arrow_prev.png", ip, pal));
    keep(Write(dir, "arrow_next.png", in, pal));
  }
  {
    Canvas logo = KmLogo();
    std::vector<Canvas> pieces = IntroPieces();
    // Logo and intro pieces share one palette, so their indices mean the same colours. The
    // pointers stay valid because the vector of pieces does not change after this.
    std::vector<const Canvas*> all{&logo};
    for (const Canvas& c : pieces) all.push_back(&c);
    Palette pal = BuildPalette(all, {});
    Mapper m(pal);
    keep(Write(dir, "kmlogo.png", m.Map(logo, 1.5f), pal));
    for (int i = 0; i < 4; ++i)
      keep(Write(dir, "intro" + std::to_string(i + 1) + ".png",
                 m.Map(pieces[i], 0, kPieces[i].x, kPieces[i].y), pal));
  }
  for (int night = 0; night < 2; ++night) {
    Canvas cv = night ? Ejjel() : Napos();
    Palette pal = BuildPalette({&cv}, {});
    Mapper m(pal);
    keep(Write(dir, night ? "ejjel.png" : "napos.png", m.Map(cv, 1.5f), pal));
  }
  {
    Canvas cv = Cat();
    std::vector<Reserved> colours;
    // Pins the cat's colours to 1 to 15 and closes 16 to 254. With 0 and 255 reserved by
    // BuildPalette nothing is left free, so it makes no colours of its own.
    for (int i = 1; i < 16; ++i) colours.push_back({i, kCatColours[i]});
    for (int i = 16; i < 255; ++i) colours.push_back({i, {0, 0, 0}, false});
    Palette pal = BuildPalette({&cv}, colours);
    // Has to come after BuildPalette, which opens 255, and before the first lookup. White pixels
    // of the cat then use entry 15, which has the same colour.
    pal.target[255] = false;  // white stays for the pointer only
    Mapper m(pal);
    Indexed im = m.Map(cv);
    // A last look at the finished indices, which catches a later change that lets pixels reach an
    // entry above 15. The picture is still written, but the program ends with an error.
    for (uint8_t v : im.px)
      if (v > 15) keep("garfield: more than 16 colours");
    keep(Write(dir, "garfield.png", im, pal));
  }
  if (!err.empty()) {
    std::fprintf(stderr, "mkart: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
