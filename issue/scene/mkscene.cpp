// mkscene: draws the eight pictures of the Scene column and writes them as 8-bit
// palette PNG files, ready for `kmtool pcx`.
//
//   mkscene OUTDIR [NAME...]
//
// Each picture is painted in floating-point RGB, then reduced to 256 colours of the VGA's
// 6-bit levels (colour 0 black, the field around the smaller pictures) by a median cut, and
// mapped with error diffusion. Everything is deterministic: no clocks, no library randomness.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "issue/paint.h"
#include "platform/dac.h"
#include "pngio/pngio.h"

namespace {

// ---------------------------------------------------------------- arithmetic

struct V3 {
  // Screen axes: x to the right, y down the picture, z out towards the viewer. A surface facing us
  // has the normal {0, 0, 1}, and a light from above has a negative y.
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
float Dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Normalise(V3 a) {
  // A zero vector has no direction. It becomes {0, 0, 1}, a surface facing the viewer, instead of
  // a division by zero whose NaN would spread into the pixels and make main give up.
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1 / l) : V3{0, 0, 1};
}
V3 Reflect(V3 d, V3 n) {
  // n must have unit length. For the view ray {0, 0, -1} the y of the result is 2 * n.y * n.z, so
  // a surface leaning upwards, with n.y below 0, gives a negative y. The metal shaders below use
  // that sign to move towards the sky end of their gradients.
  return d - n * (2 * Dot(d, n));
}

// A gradient through colour stops at positions 0..1.
struct Stop {
  float at;
  uint32_t colour;
};
template <size_t N>
Rgb Ramp(const Stop (&stops)[N], float t) {
  // Positions before the first stop take its colour, and those past the last one drop out of the
  // loop to the final return, so t may leave 0..1. In between, the first stop not below t closes
  // the interval: t = 0.625 between stops at 0.45 and 0.8 mixes them half and half. The stops must
  // be listed in ascending order.
  if (t <= stops[0].at) return Hex(stops[0].colour);
  for (size_t i = 1; i < N; ++i) {
    if (t <= stops[i].at) {
      float u = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(Hex(stops[i - 1].colour), Hex(stops[i].colour), u);
    }
  }
  return Hex(stops[N - 1].colour);
}

// ---------------------------------------------------------------- noise

uint32_t Hash(int x, int y, uint32_t seed) {
  // The casts to unsigned make negative cell numbers wrap in a defined way. y and seed enter as
  // their sum, so seed 5 at row 7 and seed 6 at row 6 give the same value; the octaves of Fbm keep
  // their seeds 101 apart.
  return Hash(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Hash(static_cast<uint32_t>(y) + seed));
}
float Random01(int x, int y, uint32_t seed) {
  // The shift keeps 24 bits, as many as a float holds exactly. The largest result is 16777215 /
  // 16777216, so 1 itself does not occur; dividing the full 32 bits could round up to it.
  return (Hash(x, y, seed) >> 8) / 16777216.f;
}

// A small deterministic generator for scattering things.
struct Dice {
  // The state is the whole generator: two Dice with the same seed give the same series. A draw
  // added in the middle of a picture therefore changes everything scattered after it.
  uint32_t state;
  float Next() {
    state = Hash(state + 0x68E31DA4u);
    return (state >> 8) / 16777216.f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Gradient noise, about -1..1.
float Noise(float x, float y, uint32_t seed) {
  // floor and not a plain cast, which would round towards zero: x = -0.3 has to fall into cell -1
  // with fx = 0.7. The fade and the blend below expect fx and fy between 0 and 1.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // 256 directions round the circle.
  static const auto kGradients = [] {
    // The table is static, so it is built on the first call and shared by all seeds. The seed
    // decides, through the hash, which of the entries a lattice corner gets.
    std::array<V2, 256> g;
    for (int i = 0; i < 256; ++i) g[i] = {std::cos(i * 2 * kPi / 256), std::sin(i * 2 * kPi / 256)};
    return g;
  }();
  auto grad = [&](int cx, int cy, float dx, float dy) {
    V2 g = kGradients[Hash(cx, cy, seed) & 255];
    return g.x * dx + g.y * dy;
  };
  // The fade 6t^5 - 15t^4 + 10t^3 goes from 0 to 1, passes 0.5 in the middle and has zero slope at
  // both ends, so neighbouring cells join without a visible crease.
  float ux = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
  float uy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
  float n00 = grad(ix, iy, fx, fy), n10 = grad(ix + 1, iy, fx - 1, fy);
  float n01 = grad(ix, iy + 1, fx, fy - 1), n11 = grad(ix + 1, iy + 1, fx - 1, fy - 1);
  // At a lattice corner the offset is zero, and so is the noise. The blend of four unit gradients
  // cannot pass the square root of one half, about 0.71, so the factor 1.4 stretches the range to
  // almost 1 either way.
  return 1.4f * Mix(Mix(n00, n10, ux), Mix(n01, n11, ux), uy);
}

float Fbm(float x, float y, uint32_t seed, int octaves = 5, float gain = 0.5f) {
  float sum = 0, amplitude = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave gets its own seed and, through the factor 2.03 and the shifts below, its own
    // lattice. The corners, where a single Noise is zero, thus fall in different places from
    // octave to octave.
    sum += amplitude * Noise(x, y, seed + 101 * i);
    norm += amplitude;
    amplitude *= gain;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f - 9.7f;
  }
  // Dividing by the summed amplitudes keeps the range of a single Noise whatever the number of
  // octaves: three of them add up to 1 + 0.5 + 0.25 = 1.75. At least one octave is needed, or this
  // becomes 0 / 0.
  return sum / norm;
}

// Sharp crests: 0 in the valleys, 1 on the ridges.
float Ridged(float x, float y, uint32_t seed, int octaves = 5) {
  float sum = 0, amplitude = 0.5f, weight = 1;
  for (int i = 0; i < octaves; ++i) {
    float n = 1 - std::fabs(Noise(x, y, seed + 77 * i));
    // Squares n and scales it by the weight left by the octave before, so fine detail grows on the
    // crests and dies out in the valleys. In the first octave noise 0 gives n = 1 and full weight
    // for the next one; noise 0.5 gives 0.25 and a weight of 0.5.
    n *= n * weight;
    weight = Clamp01(n * 2);
    sum += n * amplitude;
    amplitude *= 0.5f;
    x = x * 2.1f + 5.3f;
    y = y * 2.1f + 1.7f;
  }
  // The amplitudes 0.5, 0.25 and so on add up to less than 1, so no division is needed here: four
  // octaves reach 0.9375 at the most.
  return sum;
}

// Distances to the nearest and second-nearest of jittered cell points.
struct Cells {
  // Both distances are in cells, not pixels. Their difference is 0 on the border between two cells
  // and grows inwards; the cracks of DrawPain and the foam lace of DrawRiptide are drawn from it.
  float f1, f2;
  uint32_t id;
};
Cells Voronoi(float x, float y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  Cells c{9, 9, 0};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // One hash places the point of a cell: the low 16 bits give its x within the cell and the
      // high 16 bits its y. The same hash becomes the id when the point turns out to be the
      // nearest.
      uint32_t h = Hash(ix + dx, iy + dy, seed);
      float px = ix + dx + (h & 0xFFFF) / 65536.f, py = iy + dy + (h >> 16) / 65536.f;
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < c.f1) {
        // The former nearest has to move to f2 before f1 is overwritten; the other way round both
        // would hold d, and the difference f2 - f1 would be lost.
        c.f2 = c.f1;
        c.f1 = d;
        c.id = h;
      } else if (d < c.f2) {
        c.f2 = d;
      }
    }
  }
  return c;
}

// ---------------------------------------------------------------- shapes

float SegmentDistance(V2 p, V2 a, V2 b, float* along = nullptr) {
  V2 ab = b - a;
  // Projects p onto the line and clamps the result to the ends of the segment. For p = {5, 3} and
  // a segment from {0, 0} to {10, 0} it is 50 / 100 = 0.5, and the distance is 3. The 1e-9 covers
  // a segment of zero length, which then acts as the point a.
  float t = Clamp01(Dot(p - a, ab) / std::max(Dot(ab, ab), 1e-9f));
  if (along) *along = t;
  return Length(p - (a + ab * t));
}

// Signed distance to a closed polygon: negative inside.
float PolygonDistance(V2 p, const std::vector<V2>& v) {
  float d = 1e9f;
  bool inside = false;
  // j trails i and starts at the last corner, so the closing edge is tested too and the list need
  // not repeat its first point.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    d = std::min(d, SegmentDistance(p, v[j], v[i]));
    // Counts the edges crossed by a ray to the right; an odd number means inside. Both ends use
    // the same strict comparison, so a corner lying on the ray is not counted twice where the
    // outline passes through it. Level edges fail the test, which keeps the division below from
    // being by zero.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
      inside = !inside;
    }
  }
  return inside ? -d : d;
}

// Coverage of a pixel by a shape whose signed distance (in pixels) is d.
float Cover(float d) {
  // Gives an edge one pixel wide: full cover for d = -0.5 or less, half on the outline itself,
  // nothing from 0.5 on. Callers can therefore skip pixels whose distance is above 1 without a
  // visible cut.
  return Clamp01(0.5f - d);
}

// A point on a Catmull-Rom curve through `p`, t from 0 to 1 over the whole curve.
V2 CurvePoint(const std::vector<V2>& p, float t) {
  // f counts in control points: with four of them t = 0.5 gives 1.5, half way along the middle
  // piece. The cap on i lets t = 1 finish the last piece with u = 1 instead of starting one that
  // does not exist. At least two points are needed, since size() - 2 is unsigned and would wrap.
  float f = Clamp01(t) * (p.size() - 1);
  size_t i = std::min(static_cast<size_t>(f), p.size() - 2);
  float u = f - i;
  // The ends have no outer neighbour and stand in for it themselves. At u = 0 the formula reduces
  // to p1 and at u = 1 to p2, so the curve passes through its control points. Equal steps of t
  // cover equal numbers of points, not equal lengths.
  V2 p0 = p[i > 0 ? i - 1 : 0], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(i + 2, p.size() - 1)];
  float u2 = u * u, u3 = u2 * u;
  return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
          (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
         0.5f;
}

// A curve sampled into short segments, with its running length.
struct Path {
  // Both lists have the same size, one entry for each sample. length starts at 0 and does not
  // fall, which the searches for a place by its distance along the path rely on.
  std::vector<V2> points;
  std::vector<float> length;  // from the start to each point
};
Path SamplePath(const std::vector<V2>& controls, int steps) {
  Path path;
  for (int i = 0; i <= steps; ++i) {
    V2 q = CurvePoint(controls, static_cast<float>(i) / steps);
    // The length has to be stored before the point: at this moment points.back() is still the
    // previous sample, which is what the step is measured from.
    path.length.push_back(
        path.points.empty() ? 0 : path.length.back() + Length(q - path.points.back()));
    path.points.push_back(q);
  }
  return path;
}

// The nearest point of a path: distance, position along it (0..1) and the side (+1 / -1).
struct PathHit {
  // The start value 1e9 lets the first segment tested win. Its square, 1e18, still fits a float,
  // which the comparison of squares in NearestOnPath needs.
  float distance = 1e9f, t = 0, side = 1;
  V2 tangent{1, 0};
};
// `hint`, when given, is the segment to try first (the last answer, for neighbouring points)
// and receives the segment found.
PathHit NearestOnPath(const Path& path, V2 p, size_t* hint = nullptr) {
  PathHit hit;
  size_t found = 0;
  auto consider = [&](size_t i) {
    V2 a = path.points[i], b = path.points[i + 1];
    // Segments whose bounds are farther than the best so far cannot be nearer.
    float ox = std::max({std::min(a.x, b.x) - p.x, p.x - std::max(a.x, b.x), 0.f});
    float oy = std::max({std::min(a.y, b.y) - p.y, p.y - std::max(a.y, b.y), 0.f});
    // Compares squares to save a root. The sooner a near segment is found, the more the others are
    // rejected here, which is why the hint goes first. The hint is a matter of speed; the loop
    // over the whole path still follows.
    if (ox * ox + oy * oy >= hit.distance * hit.distance) return;
    float u;
    float d = SegmentDistance(p, a, b, &u);
    if (d < hit.distance) {
      V2 ab = b - a;
      hit.distance = d;
      // t is a share of the path's length and not of its segment count, so patterns drawn along it
      // keep an even spacing where the samples are uneven. The path must have a length above zero.
      hit.t = Mix(path.length[i], path.length[i + 1], u) / path.length.back();
      hit.tangent = ab * (1 / std::max(Length(ab), 1e-6f));
      // The sign of the cross product of the segment with the offset to p. For a segment running
      // right, {1, 0}, a point below it gives a positive value, since y points down, and so the
      // side +1.
      hit.side = (ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) < 0 ? -1 : 1;
      found = i;
    }
  };
  // The hint may come from an earlier call or be a fresh 0. A value past the last segment is
  // ignored, so a path without segments is not read either.
  if (hint && *hint + 1 < path.points.size()) consider(*hint);
  for (size_t i = 0; i + 1 < path.points.size(); ++i) consider(i);
  if (hint) *hint = found;
  return hit;
}

// ---------------------------------------------------------------- canvas

struct Canvas {
  int width, height;
  std::vector<Rgb> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  // The coordinates are not checked here; Paint clips its box and Add tests them before calling.
  // Colours may go above 1 while a picture is being painted and are cut back in Quantise.
  Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    Rgb& p = At(x, y);
    p = Mix(p, c, std::min(alpha, 1.f));
  }
  void Add(int x, int y, Rgb c) {
    // Light that falls outside the canvas is dropped silently, so a star on the border can light
    // its four neighbours without tests of its own.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    At(x, y) = At(x, y) + c;
  }
};

// Runs `paint(x, y, pixel)` over the canvas rows y0..y1 and columns x0..x1 (clipped).
template <typename F>
void Paint(Canvas& cv, int x0, int y0, int x1, int y1, F paint) {
  // The last row and column are included, and a box wholly outside the canvas leaves the loops
  // empty. paint receives the live pixel and sees what was drawn before, so the order of the calls
  // in a picture is the order of its layers.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, cv.width - 1), y1 = std::min(y1, cv.height - 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) paint(x, y, cv.At(x, y));
  }
}
template <typename F>
void PaintAll(Canvas& cv, F paint) {
  Paint(cv, 0, 0, cv.width - 1, cv.height - 1, paint);
}

// A soft round glow added to the canvas.
void Glow(Canvas& cv, V2 c, float radius, Rgb colour, float power = 2) {
  Paint(cv, static_cast<int>(c.x - radius), static_cast<int>(c.y - radius),
        static_cast<int>(c.x + radius), static_cast<int>(c.y + radius), [&](int x, int y, Rgb& p) {
          float d = Length(V2{x + 0.5f, y + 0.5f} - c) / radius;
          // Raising a negative number to a fractional power gives NaN, so this test protects the
          // sum as well as limiting the glow to its circle. With radius 40 and power 2, a pixel 20
          // away gets a quarter of the colour.
          if (d < 1) p = p + colour * std::pow(1 - d, power);
        });
}

// A four-pointed sparkle with a hot core.
void Sparkle(Canvas& cv, V2 c, float size, Rgb colour) {
  Paint(cv, static_cast<int>(c.x - size), static_cast<int>(c.y - size),
        static_cast<int>(c.x + size), static_cast<int>(c.y + size), [&](int x, int y, Rgb& p) {
          float dx = std::fabs(x + 0.5f - c.x) / size, dy = std::fabs(y + 0.5f - c.y) / size;
          // Two crossed rays: one fades over size along x and ends a fourteenth of size away in y,
          // the other the reverse. For size 26 a ray is less than 2 pixels thick to each side of
          // its axis.
          float ray = std::max(0.f, 1 - dx) * std::max(0.f, 1 - dy * 14) +
                      std::max(0.f, 1 - dy) * std::max(0.f, 1 - dx * 14);
          float core = std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy) * 3);
          // At the very centre ray is 2 and core is 1, which adds 4 + 1.5 = 5.5 times the colour.
          // That is far past full brightness for light colours and is clipped in Quantise, which
          // gives the white core.
          p = p + colour * (ray * ray + core * core * 1.5f);
        });
}

// ---------------------------------------------------------------- lettering

// Angular capitals on a 4 x 6 grid, y downwards: polylines separated by '|'.
struct Glyph {
  char c;
  const char* strokes;
  // The advance in grid units, without the spacing that follows the letter. A lone upright such as
  // 'I' has a width of 0.
  float width;
};
constexpr Glyph kGlyphs[] = {
    {'A', "0,6 0,1.4 1.4,0 2.6,0 4,1.4 4,6|0,3.7 4,3.7", 4},
    {'C', "4,0 1,0 0,1 0,5 1,6 4,6", 4},
    {'D', "0,0 3,0 4,1 4,5 3,6 0,6 0,0", 4},
    {'E', "4,0 0,0 0,6 4,6|0,3 3,3", 4},
    {'G', "4,0.5 3.5,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.2 2.2,3.2", 4},
    {'I', "0,0 0,6", 0},
    {'K', "0,0 0,6|4,0 0,4|1.3,2.7 4,6", 4},
    {'L', "0,0 0,6 4,6", 4},
    {'M', "0,6 0,0 2,2.6 4,0 4,6", 4},
    {'N', "0,6 0,0 4,6 4,0", 4},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0", 4},
    {'P', "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2", 4},
    {'R', "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2|2,3.2 4,6", 4},
    {'S', "4,0.5 3.5,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 0.5,6 0,5.5", 4},
    {'T', "0,0 4,0|2,0 2,6", 4},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0", 4},
    {'V', "0,0 2,6 4,0", 4},
    {'Y', "0,0 2,3 4,0|2,3 2,6", 4},
    {'7', "0,0 4,0 1.5,6", 4},
    {'9', "4,3.2 1,3.2 0,2.2 0,1 1,0 3,0 4,1 4,5 3,6 0,6", 4},
    {'\'', "0.5,0 0,1.5", 0.5f},
};

struct Segment {
  V2 a, b;
};

// The strokes of a text line: glyph grid units times `scale`, top-left at `origin`, letters
// slanted by `slant` (x per unit of height upwards).
std::vector<Segment> TextStrokes(const char* text, V2 origin, float scale, float spacing,
                                 float slant = 0) {
  std::vector<Segment> out;
  float x = 0;
  for (const char* t = text; *t; ++t) {
    if (*t == ' ') {
      x += 3;
      continue;
    }
    const Glyph* g = nullptr;
    for (const auto& k : kGlyphs) {
      if (k.c == *t) g = &k;
    }
    // A character without a glyph draws nothing and takes no room. TextWidth skips it in the same
    // way, so a line that contains one is still centred correctly.
    if (!g) continue;
    std::vector<V2> line;
    auto flush = [&] {
      // A polyline of n points becomes n - 1 segments. Clearing it afterwards keeps the next
      // polyline from being joined to the end of this one.
      for (size_t i = 0; i + 1 < line.size(); ++i) out.push_back({line[i], line[i + 1]});
      line.clear();
    };
    for (const char* s = g->strokes; *s;) {
      if (*s == '|') {
        flush();
        ++s;
        continue;
      }
      char* end;
      // strtof stops at the comma, end + 1 steps over it, and the second call leaves end behind
      // the pair, so the glyph strings must keep exactly this form. strtof follows the locale; the
      // program sets none and so runs in the C locale, where the decimal sign is a point.
      float gx = std::strtof(s, &end);
      float gy = std::strtof(end + 1, &end);
      s = end;
      while (*s == ' ') ++s;
      // The baseline, gy = 6, stays where it is and the top of a letter moves right by six times
      // the slant: a slant of 0.18 shifts it by 1.08 grid units.
      V2 q{x + gx + slant * (6 - gy), gy};
      line.push_back(origin + q * scale);
    }
    flush();
    x += g->width + spacing;
  }
  return out;
}

// Width of a text line in grid units.
float TextWidth(const char* text, float spacing) {
  float x = 0;
  for (const char* t = text; *t; ++t) {
    if (*t == ' ') {
      x += 3;
      continue;
    }
    for (const auto& k : kGlyphs) {
      if (k.c == *t) x += k.width + spacing;
    }
  }
  // Takes off the spacing counted after the last letter. For "PAIN" with spacing 2.1 the sum is 4
  // + 4 + 0 + 4 plus 4 * 2.1 = 20.4, and the width 18.3.
  return x - spacing;
}

// The strokes of a line centred on x = `centre`, its top at `top`.
std::vector<Segment> CentredText(const char* text, float centre, float top, float scale,
                                 float spacing, float slant = 0) {
  // The slant widens the line by the shift of its top. For "PAIN" at scale 23 with slant 0.1 this
  // is (18.3 + 0.6) * 23 = 434.7 pixels, so centred on 320 the line starts at about 102.7.
  float w = (TextWidth(text, spacing) + slant * 6) * scale;
  return TextStrokes(text, {centre - w / 2, top}, scale, spacing, slant);
}

float StrokesDistance(const std::vector<Segment>& strokes, V2 p) {
  // This is the distance to the bare centre lines and not yet signed; callers subtract half the
  // pen width to get a value that is negative inside the stroke. An empty list gives 1e9, far from
  // everything.
  float d = 1e9f;
  for (const auto& s : strokes) d = std::min(d, SegmentDistance(p, s.a, s.b));
  return d;
}

// Bounds of strokes, grown by `margin`.
void StrokeBounds(const std::vector<Segment>& s, float margin, int* x0, int* y0, int* x1, int* y1) {
  float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
  for (const auto& g : s) {
    lx = std::min({lx, g.a.x, g.b.x}), hx = std::max({hx, g.a.x, g.b.x});
    ly = std::min({ly, g.a.y, g.b.y}), hy = std::max({hy, g.a.y, g.b.y});
  }
  *x0 = static_cast<int>(lx - margin), *y0 = static_cast<int>(ly - margin);
  *x1 = static_cast<int>(hx + margin), *y1 = static_cast<int>(hy + margin);
}

// A bevelled lettering: `shade(p, normal, depth01, inside)` gives the colour of a point of the
// letters; an outline of `outline` pixels in `edge` and a drop shadow under it.
template <typename F>
void Letters(Canvas& cv, const std::vector<Segment>& strokes, float half, float bevel,
             float outline, Rgb edge, V2 shadowOffset, float shadowAlpha, F shade) {
  int x0, y0, x1, y1;
  // The box has to hold whatever is painted below: pen, outline and the shadow, whose larger
  // offset is allowed for on each side. A box too small would cut the lettering off in a straight
  // line.
  StrokeBounds(
      strokes,
      half + outline + bevel + std::max(std::fabs(shadowOffset.x), std::fabs(shadowOffset.y)) + 3,
      &x0, &y0, &x1, &y1);
  Paint(cv, x0, y0, x1, y1, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float ds = StrokesDistance(strokes, q - shadowOffset) - half - outline;
    // The shadow comes first so that the outline and the letter can cover it. Dividing by 3
    // spreads its edge over three pixels, where Cover uses one.
    if (shadowAlpha > 0) p = Mix(p, Rgb{0, 0, 0}, shadowAlpha * Clamp01(0.5f - ds / 3));
    float d = StrokesDistance(strokes, q) - half;
    // Beyond this limit Cover gives 0, so nothing would change. Leaving early also spares the four
    // distance searches for the slope, each of which goes through the whole list of strokes.
    if (d - outline > 1) return;
    p = Mix(p, edge, Cover(d - outline));
    if (d > 1) return;
    // The slope of the bevel: the gradient of the distance, steeper near the edge.
    float e = 0.7f;
    // The distance is measured 0.7 pixels to either side, and the division by 2 * e below turns
    // the differences into a slope. It points away from the stroke, so the normals lean outwards,
    // as they do on a raised bar.
    float gx = StrokesDistance(strokes, q + V2{e, 0}) - StrokesDistance(strokes, q - V2{e, 0});
    float gy = StrokesDistance(strokes, q + V2{0, e}) - StrokesDistance(strokes, q - V2{0, e});
    float depth = Clamp01(-d / bevel);
    // At the edge depth is 0 and the slope 1.6, a tilt of about 58 degrees. It eases to 0 at bevel
    // pixels inside, so the middle of the stroke is flat if the pen is wider than that to each
    // side.
    float slope = (1 - depth) * 1.6f;
    V3 n = Normalise(V3{gx / (2 * e) * slope, gy / (2 * e) * slope, 1});
    p = Mix(p, shade(q, n, depth), Cover(d));
  });
}

// ---------------------------------------------------------------- sky things

void Starfield(Canvas& cv, uint32_t seed, int count, float brightness) {
  Dice dice{seed};
  for (int i = 0; i < count; ++i) {
    // A star takes four numbers, for x, y, m and its tint, whatever its size. Raising count
    // therefore adds stars without moving the earlier ones.
    float x = dice.Range(0, cv.width), y = dice.Range(0, cv.height);
    float m = dice.Next();
    // Cubing makes bright stars rare: a draw of 0.5 becomes 0.125. The side pixels need m above
    // 0.55, a draw above 0.82, and the sparkle needs a draw above 0.947, about one star in
    // nineteen.
    m = m * m * m;
    Rgb tint = Mix(Hex(0xB0C8FF), Hex(0xFFE0B0), dice.Next());
    float b = brightness * (0.25f + 1.2f * m);
    cv.Add(static_cast<int>(x), static_cast<int>(y), tint * b);
    if (m > 0.55f) {
      for (int k = 0; k < 4; ++k) {
        int dx = k == 0 ? 1 : k == 1 ? -1 : 0, dy = k == 2 ? 1 : k == 3 ? -1 : 0;
        cv.Add(static_cast<int>(x) + dx, static_cast<int>(y) + dy, tint * (b * 0.35f));
      }
    }
    if (m > 0.85f) Sparkle(cv, {x + 0.5f, y + 0.5f}, 7 + 10 * m, tint * 0.5f);
  }
}

// ---------------------------------------------------------------- the pictures

// "Total Aggressive": a chrome logo over a burning horizon and a racing grid.
void DrawTotalAggressive(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  const float horizon = 150;
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    if (y < horizon) {
      static const Stop sky[] = {
          {0, 0x05020C}, {0.45f, 0x1A0630}, {0.8f, 0x6A0E2E}, {0.95f, 0xD04010}, {1, 0xFFB040}};
      p = Ramp(sky, y / horizon);
      float cloud = Fbm(x / 70.f, y / 18.f, 11, 5);
      p = p + Hex(0x501020) * (Smooth(0.1f, 0.7f, cloud) * Smooth(40, 140, y) * 0.6f);
    } else {
      // A floor that rushes towards the viewer, its grid lines glowing.
      float dy = y + 0.5f - horizon;
      // Perspective: the distance on the floor is inverse to the rows below the horizon. The half
      // pixel in dy keeps it at 0.5 or more, so z stays finite: 5200 on row 150 and about 25 on
      // the last row, 255.
      float z = 2600 / dy;
      float u = (x + 0.5f - w / 2.f) * z / 260;
      float v = z;
      // How far the point is from the nearest grid line, from 0 to 0.5. Lines running away from us
      // lie at whole values of u, and those running across are three units of v apart.
      float lx = std::fabs(u - std::round(u)), lz = std::fabs(v / 3 - std::round(v / 3));
      // The lines widen with the distance, so that far away they merge into an even glow instead
      // of breaking up between the pixels. At z = 300 fx is 1, a whole grid unit, and line stays
      // above a half between the lines too.
      float fx = z / 300, fz = fx * 3;  // line widths in grid units, for the distance
      float line = std::max(Clamp01(1 - lx / (0.04f + fx)), Clamp01(1 - lz / (0.03f + fz * 0.3f)));
      float fade = Smooth(0, 110, dy);
      p = Mix(Hex(0x140410), Hex(0x04020A), fade);
      p = p + Hex(0xFF3060) * (line * (0.25f + 0.75f * fade));
      p = p + Hex(0xFF7020) * (0.6f * std::exp(-dy / 10));
    }
  });
  // A sun sinking behind the horizon, cut by bars.
  V2 sun{w / 2.f, horizon - 6};
  Paint(cv, 0, 40, w - 1, static_cast<int>(horizon) - 1, [&](int x, int y, Rgb& p) {
    float d = Length(V2{x + 0.5f, y + 0.5f} - sun);
    // t is 0 at the top of the sun and 1 at its centre, row 144. Bars begin past 0.45; from there
    // down to the centre they thicken from about 1.6 to 3.5 rows, while their period shrinks from
    // 12.3 to 9.
    float t = (y - (sun.y - 70)) / 70;
    bool bar = t > 0.45f && std::fmod(y - 40.f, 9.f + 6 * (1 - t)) < 3.5f * t;
    if (d < 70 && !bar) {
      static const Stop sunColours[] = {{0, 0xFFF080}, {0.5f, 0xFF9020}, {1, 0xE02050}};
      p = Mix(p, Ramp(sunColours, Clamp01(t)), Cover(d - 70 + 0.5f));
    }
    p = p + Hex(0xFF5020) * (0.35f * std::exp(-std::max(0.f, d - 70) / 25));
  });
  Starfield(cv, 7, 120, 0.7f);
  // Spikes behind the logo, like shards of a blast.
  Dice dice{42};
  V2 centre{w / 2.f, 96};
  for (int i = 0; i < 22; ++i) {
    float a = i * 2 * kPi / 22 + dice.Range(-0.1f, 0.1f);
    float len = dice.Range(80, 150);
    float spread = dice.Range(0.05f, 0.09f);
    // A thin triangle whose base lies 30 pixels from the centre and whose tip is at len. The
    // shards stand about 16 degrees apart, and the random part moves each by up to 0.1 radians,
    // less than 6 degrees, so they stay in order.
    std::vector<V2> shard = {centre + V2{std::cos(a - spread), std::sin(a - spread)} * 30,
                             centre + V2{std::cos(a), std::sin(a)} * len,
                             centre + V2{std::cos(a + spread), std::sin(a + spread)} * 30};
    Paint(cv, 0, 0, w - 1, h - 1, [&](int x, int y, Rgb& p) {
      V2 q{x + 0.5f, y + 0.5f};
      // A cheap test ahead of the polygon distance, since the box given to Paint is the whole
      // canvas for each of the 22 shards.
      if (std::fabs(q.x - centre.x) > len + 2 || std::fabs(q.y - centre.y) > len + 2) return;
      float d = PolygonDistance(q, shard);
      float r = Length(q - centre) / len;
      Rgb c = Mix(Hex(0xFFD060), Hex(0x801010), r);
      p = Mix(p, c, Cover(d) * 0.85f * (1 - r * 0.6f));
    });
  }
  Glow(cv, centre, 160, Hex(0x602010), 1.5f);

  // Chrome: the sky above, a bright horizon, dark earth below; the bevel tilts it.
  auto chrome = [&](V2 q, V3 n, float depth, float top, float height) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    // The height in the letter plus the tilt of the reflection: bevels facing up look into the
    // blue, those facing down into the gold. On the flat top t is the height alone, and the jump
    // from white to brown between 0.47 and 0.5 falls near row 28 + 0.485 * 70 = 62 in "TOTAL".
    float t = (q.y - top) / height + r.y * 0.55f;
    static const Stop metal[] = {{0, 0x2040A0},    {0.25f, 0x80B8FF}, {0.47f, 0xF4F8FF},
                                 {0.5f, 0x302018}, {0.62f, 0x805028}, {0.85f, 0xF0C060},
                                 {1, 0xFFF0C0}};
    Rgb c = Ramp(metal, t);
    float shine = std::pow(Clamp01(Dot(n, Normalise(V3{-0.5f, -0.6f, 1}))), 24);
    c = c + Rgb{1, 1, 1} * shine * 0.7f;
    return c * (0.75f + 0.25f * depth);
  };
  auto total = CentredText("TOTAL", w / 2.f, 34, 9.5f, 1.9f, 0.18f);
  Letters(cv, total, 7.5f, 6.5f, 2.5f, Hex(0x100408), {4, 5}, 0.7f,
          [&](V2 q, V3 n, float depth) { return chrome(q, n, depth, 28, 70); });
  auto aggressive = CentredText("AGGRESSIVE", w / 2.f, 116, 4.6f, 1.9f, 0.18f);
  Letters(cv, aggressive, 3.2f, 3, 1.5f, Hex(0x100408), {3, 3}, 0.7f, [&](V2 q, V3 n, float depth) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    float t = (q.y - 118) / 38 + r.y * 0.5f;
    static const Stop fire[] = {
        {0, 0xFFF8D0}, {0.4f, 0xFFB030}, {0.55f, 0xB01010}, {0.8f, 0xFF6020}, {1, 0xFFE080}};
    return Ramp(fire, t) * (0.8f + 0.2f * depth);
  });
  Sparkle(cv, {92, 42}, 26, Hex(0xC0E0FF));
  Sparkle(cv, {258, 125}, 18, Hex(0xFFE0A0));
  Sparkle(cv, {183, 108}, 12, Hex(0xFFFFFF));
}

// Clouds of gas in space: two colours of noise over a dark field.
Rgb Nebula(float x, float y, uint32_t seed, Rgb a, Rgb b) {
  float n1 = Fbm(x / 180, y / 180, seed, 6);
  float n2 = Fbm(x / 90 + 3, y / 90 - 7, seed + 9, 6);
  float dust = Ridged(x / 260, y / 260, seed + 5, 5);
  // The two gases have different scales and seeds, so they drift apart into separate clouds. The
  // dust then multiplies the sum; since Ridged is not negative, at least 0.35 of the light
  // remains.
  Rgb c = a * (Smooth(-0.2f, 0.7f, n1) * 0.55f) + b * (Smooth(0.0f, 0.8f, n2) * 0.45f);
  return c * (0.35f + 0.9f * dust);
}

// "Eyeunivr": an eye opening in deep space, a spiral galaxy for its iris.
void DrawEyeUniverse(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  const V2 eye{320, 240};
  const float halfWidth = 270, upper = 125, lower = 105;
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    p = Hex(0x02020A) + Nebula(x, y, 21, Hex(0x6A1F8C), Hex(0x1C6A8A));
    // The nebula gathers around the eye like a face of gas.
    float dx = (x - eye.x) / 330, dy = (y - eye.y) / 230;
    float near = std::exp(-(dx * dx + dy * dy) * 2.2f);
    p = p + Hex(0x5A2A70) * (near * 0.55f * (0.6f + 0.4f * Fbm(x / 60.f, y / 60.f, 4, 4)));
  });
  Starfield(cv, 17, 1400, 0.9f);

  auto top = [&](float x) {
    float u = (x - eye.x) / halfWidth;
    // A parabola that meets the lower lid at the corners, u = -1 and u = 1, and stands 125 above
    // the centre in the middle. The factor with 0.15 * u makes it lopsided: at u = 0.5 the lid is
    // 100.8 high and at -0.5 it is 86.7.
    return eye.y - upper * (1 - u * u) * (1 + 0.15f * u);
  };
  auto bottom = [&](float x) {
    float u = (x - eye.x) / halfWidth;
    return eye.y + lower * (1 - u * u) * (1 - 0.1f * u);
  };
  // Lashes: thin curved rays of light from the upper lid.
  for (int i = 0; i < 29; ++i) {
    float u = -0.86f + 1.72f * i / 28;
    float x = eye.x + u * halfWidth;
    V2 base{x, top(x)};
    // A lash turns with its place on the lid: upright in the middle, about 54 degrees from upright
    // at u = 0.86 or -0.86. The last control point is turned further still, which bends the tip.
    V2 dir = Rotate(V2{0, -1}, u * 1.1f);
    float len = 70 + 40 * (1 - u * u);
    std::vector<V2> ctl = {base, base + dir * (len * 0.5f), base + Rotate(dir, u * 0.6f) * len};
    for (int k = 0; k < 60; ++k) {
      float t = k / 59.f;
      V2 q = CurvePoint(ctl, t);
      // Sixty overlapping dots make one ray. The radius shrinks from 3.2 to 0.8 and the light
      // fades to nothing at the tip, so the ray has no visible end.
      Glow(cv, q, 3.2f - 2.4f * t, Hex(0xC8A0FF) * (0.6f * (1 - t)), 1.2f);
    }
  }
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float t = top(q.x), b = bottom(q.x);
    float inside = std::min(q.y - t, b - q.y);  // pixels into the opening
    // Beyond the corners the two lid curves have crossed and no longer bound an opening. Without
    // this test the rim would go on glowing along them outside the eye.
    bool within = std::fabs(q.x - eye.x) < halfWidth;
    // A hot rim along the lids.
    float rim = within ? std::exp(-std::fabs(inside) / 6) : 0;
    if (within && inside > -1) {
      // The white of the eye, a luminous ball.
      V2 r = (q - eye) * (1 / 300.f);
      float ball = Clamp01(1 - Dot(r, r));
      Rgb sclera = Mix(Hex(0x28306A), Hex(0xE6ECFF), std::pow(ball, 2.2f));
      float veins = Ridged(q.x / 50, q.y / 50, 33, 4);
      sclera = Mix(sclera, Hex(0xB070C0), Smooth(0.55f, 0.8f, veins) * 0.35f * (1 - ball));
      // Shadow of the upper lid.
      sclera = sclera * (0.55f + 0.45f * Smooth(0, 28, q.y - t));
      Rgb c = sclera;

      V2 d = q - eye;
      float rr = Length(d);
      const float iris = 118, pupil = 34;
      if (rr < iris + 1.5f) {
        float a = std::atan2(d.y, d.x);
        // Twice the angle gives two arms, and being a whole multiple it hides the jump of atan2
        // from pi to -pi. The logarithm winds the arms into a spiral, and the max keeps it finite
        // at the centre, where rr is 0.
        float phase = 2 * a - 3.4f * std::log(std::max(rr, 1.f) / 20);
        float warp = Fbm(q.x / 25, q.y / 25, 44, 4) * 1.2f;
        float arm = Clamp01(std::cos(phase + warp) * 0.5f + 0.5f);
        // The arm pattern once more, 0.9 radians out of step, so that the dust it stands for
        // darkens a strip beside the light of the arm instead of the arm itself.
        float lane = Clamp01(std::cos(phase + warp - 0.9f) * 0.5f + 0.5f);
        float clumps = Smooth(0.15f, 0.8f, Fbm(q.x / 7, q.y / 7, 41, 4));
        float inner = std::exp(-(rr - pupil) / 22);
        Rgb galaxy = Hex(0x070A22) + Hex(0x5078FF) * (std::pow(arm, 2.5f) * 0.95f) +
                     Hex(0xC0D8FF) * (std::pow(arm, 8.f) * 0.6f) +
                     Hex(0xFF5AA8) * (std::pow(arm, 3.f) * clumps * clumps * 0.8f) +
                     Hex(0xFFD890) * (inner * 1.2f);
        galaxy = galaxy * (1 - 0.55f * std::pow(lane, 6.f) * (1 - inner));
        // The random value depends on the pixel's place and not on a running generator, so the
        // same pixels, somewhat under one in a hundred, become stars on each run.
        if (Random01(x, y, 45) > 0.992f) galaxy = galaxy + Hex(0xFFFFFF) * 0.6f;
        // A dark ring at the edge of the iris.
        galaxy = galaxy * (0.35f + 0.65f * Smooth(iris, iris - 16, rr));
        c = Mix(c, galaxy, Cover(rr - iris));
        if (rr < pupil + 14) {
          // The pupil, a black hole ringed by its glowing disc.
          float ring = std::exp(-std::pow((rr - pupil - 3) / 4.5f, 2));
          c = c + Hex(0xFFB060) * (ring * 1.3f);
          // The black disc goes on after the ring and hides its inner side. The ring is brightest
          // 3 pixels outside the pupil's edge, so its peak stays visible.
          c = Mix(c, Rgb{0, 0, 0}, Cover(rr - pupil));
        }
      }
      // The window of light on the cornea.
      V2 hl = (q - (eye + V2{-52, -48})) * (1 / 1.f);
      float spot = std::exp(-(hl.x * hl.x / 900 + hl.y * hl.y / 260));
      c = c + Rgb{1, 1, 1} * (spot * 0.7f);
      p = Mix(p, c, Cover(-inside + 0.5f));
    }
    // Added after the eye has been mixed in, so the glow lies on both sides of the lid line: on
    // the eyeball within and on the nebula without. It falls to 1/e six pixels away.
    p = p + Hex(0xFF60C0) * (rim * 0.8f) + Hex(0xFFD0A0) * (rim * rim * 0.5f);
  });
  // A ringed planet in the foreground and a small moon.
  V2 planet{108, 392};
  const float pr = 70;
  auto ringAt = [&](V2 q, bool front) {
    V2 d = Rotate(q - planet, -0.35f);
    // In the ring's own frame y counts fourfold, which flattens its circles into ellipses, as a
    // ring looks from slightly above. The band lies between 95 and 150 in this measure, outside
    // the globe's radius of 70 along the long axis.
    float e = std::sqrt(d.x * d.x + d.y * d.y * 16);
    float band = Smooth(95, 100, e) * Smooth(150, 140, e) * (0.6f + 0.4f * std::sin(e * 0.9f));
    // A pixel belongs either to the front half or to the back half. The back is painted before the
    // globe and the front after it, and that order is what makes the ring pass round the planet.
    return (front == (d.y > 0)) ? band : 0.f;
  };
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    p = Mix(p, Hex(0xE0C8A0), ringAt(q, false) * 0.8f);
    V2 d = q - planet;
    float r = Length(d);
    if (r < pr + 1) {
      // The height of the sphere over the picture plane, as a share of its radius. r may exceed pr
      // by up to 1 here, for the soft edge, and the max keeps the root real there.
      float z = std::sqrt(std::max(0.f, pr * pr - r * r)) / pr;
      V3 n{d.x / pr, d.y / pr, z};
      float light = Clamp01(Dot(n, Normalise(V3{0.7f, -0.55f, 0.45f})));
      float bands = Fbm(0, d.y / 9 + Noise(d.x / 30, d.y / 10, 5) * 0.6f, 52, 4);
      Rgb surface = Mix(Hex(0x904830), Hex(0xF0C080), bands * 0.5f + 0.5f);
      Rgb c = surface * (0.05f + 1.1f * light) + Hex(0x70A0FF) * (0.5f * std::pow(1 - z, 3));
      p = Mix(p, c, Cover(r - pr));
    }
    p = Mix(p, Hex(0xF0DCB0), ringAt(q, true) * 0.85f);
  });
  V2 moon{560, 78};
  Paint(cv, 520, 38, 600, 118, [&](int x, int y, Rgb& p) {
    V2 d = V2{x + 0.5f, y + 0.5f} - moon;
    float r = Length(d);
    float z = std::sqrt(std::max(0.f, 900 - r * r)) / 30;
    float light = Clamp01(Dot(V3{d.x / 30, d.y / 30, z}, Normalise(V3{-0.8f, 0.3f, 0.5f})));
    float craters = Smooth(0.2f, 0.5f, Voronoi(d.x / 8, d.y / 8, 61).f1);
    p = Mix(p, Hex(0xB0B8D0) * (light * (0.7f + 0.3f * craters)), Cover(r - 30));
  });
  (void)w;
  (void)h;
}

// A relief to be lit: heights in pixels and a material number per pixel.
struct Relief {
  int width, height;
  std::vector<float> h;
  std::vector<uint8_t> material;
  Relief(int w, int ht)
      : width(w),
        height(ht),
        h(static_cast<size_t>(w) * ht, 0),
        material(static_cast<size_t>(w) * ht, 0) {}
  float& H(int x, int y) { return h[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const {
    // Reading past the border returns the border pixel, so Normal can be used on the whole
    // picture, edges included. H writes through an unchecked index and has to be given coordinates
    // inside.
    x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
    return h[static_cast<size_t>(y) * width + x];
  }
  // The surface normal from the slopes of the heights.
  V3 Normal(int x, int y) const {
    // The height difference over two pixels, halved, is the slope per pixel. Heights that rise by
    // 1 per pixel to the right give gx = 1 and a normal leaning 45 degrees to the left.
    float gx = (At(x + 1, y) - At(x - 1, y)) * 0.5f, gy = (At(x, y + 1) - At(x, y - 1)) * 0.5f;
    return Normalise(V3{-gx, -gy, 1});
  }
};

// "Metal": a steel plate with tread-plate borders, rivets and an embossed name.
void DrawMetal(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  Relief relief(w, h);
  enum : uint8_t { kBrushed, kTread, kRivet, kLetters, kGroove };
  // With 200 rows stripBottom is 165, so the two tread strips, rows 0 to 33 and rows 166 to 199,
  // are 34 rows high each.
  const int stripTop = 34, stripBottom = h - 35;
  auto letters = CentredText("METAL", w / 2.f, 74, 8.2f, 1.7f, 0.12f);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      V2 q{x + 0.5f, y + 0.5f};
      float& height = relief.H(x, y);
      uint8_t& m = relief.material[static_cast<size_t>(y) * w + x];
      if (y < stripTop || y > stripBottom) {
        // Tread plate: raised lozenges, alternating their slant cell by cell.
        m = kTread;
        const float cell = 16;
        int cx = static_cast<int>(std::floor(q.x / cell)),
            cy = static_cast<int>(std::floor(q.y / cell));
        V2 c{(cx + 0.5f) * cell, (cy + 0.5f) * cell};
        // Cells turn by plus or minus 45 degrees in a chessboard pattern. Below, e is 1 on an
        // ellipse with half axes of 6 and about 1.5 pixels, small enough to lie inside its
        // 16-pixel cell at either slant.
        V2 d = Rotate(q - c, ((cx + cy) % 2 == 0 ? 1 : -1) * kPi / 4);
        float e = std::sqrt(d.x * d.x / 36 + d.y * d.y / 2.2f);
        height = 2.2f * Smooth(1.05f, 0.6f, e) + Noise(q.x / 3, q.y / 3, 7) * 0.05f;
      } else {
        m = kBrushed;
        height = Noise(q.x / 90, q.y / 0.9f, 3) * 0.08f;
        // Rivets along the plate's edges.
        float ry = q.y < (stripTop + stripBottom) / 2.f ? stripTop + 11 : stripBottom - 10;
        // Rounds to the nearest rivet in the row: they stand at x = 12, 49, 86 and so on. The row
        // itself is 45 in the upper half of the plate and 155 in the lower.
        float rx = std::round((q.x - 12) / 37) * 37 + 12;
        float rd = Length(q - V2{rx, ry});
        if (rd < 5) {
          m = kRivet;
          height = 3.2f * std::sqrt(1 - rd * rd / 25);
        }
        // The pen is 6.2 pixels wide to each side. The letters are looked at after the rivets and
        // take over the pixel's material and height where both would claim it.
        float ld = StrokesDistance(letters, q) - 6.2f;
        if (ld < 0.5f) {
          m = kLetters;
          height = 5.5f * Smooth(0.5f, -5.f, ld);
        } else if (ld < 2.5f) {
          m = kGroove;
          height = -1.2f * Smooth(2.5f, 0.5f, ld);
        }
      }
      // Seams between the plates.
      float seam = std::min(std::fabs(q.y - stripTop - 0.5f), std::fabs(q.y - stripBottom - 0.5f));
      if (seam < 2) {
        m = kGroove;
        // A seam replaces whatever the pixel held before, so it has to come last. It is deepest,
        // at 2, on its centre line and reaches the level of the plate two pixels away.
        height = -2 * (1 - seam / 2);
      }
    }
  }
  const V3 light = Normalise(V3{-0.55f, -0.7f, 0.75f});
  // The direction halfway between the light and the viewer. A normal pointing that way mirrors the
  // light straight into the eye, so the dot product with it measures the highlight.
  const V3 half = Normalise(light + V3{0, 0, 1});
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    // Needs the finished relief: the normal takes in the rows above and below and the columns
    // beside the pixel. That is why this pass cannot be merged into the loop that writes the
    // heights.
    V3 n = relief.Normal(x, y);
    uint8_t m = relief.material[static_cast<size_t>(y) * w + x];
    float diffuse = Clamp01(Dot(n, light));
    float shine = std::pow(Clamp01(Dot(n, half)), m == kBrushed ? 12.f : 40.f);
    // The room reflected in the steel: a pale window above, a dark floor below.
    V3 r = Reflect(V3{0, 0, -1}, n);
    float sky = Clamp01(0.5f - r.y * 1.6f + (x - y * 0.8f) / 900.f);
    Rgb base;
    switch (m) {
      case kTread:
        base = Mix(Hex(0x505864), Hex(0x9AA4B0), sky);
        break;
      case kLetters:
        base = Mix(Hex(0x3C3428), Hex(0xE8C890), sky);  // brass
        break;
      case kRivet:
        base = Mix(Hex(0x404850), Hex(0xD0D8E0), sky);
        break;
      default: {
        float streak = Fbm(x / 160.f, y / 0.7f, 5, 3) * 0.12f + Noise(x / 2.f, y * 3.f, 6) * 0.03f;
        float band = std::exp(-std::pow((x * 0.6f + y - 150) / 70, 2));  // a broad sheen
        base = Mix(Hex(0x5A626E), Hex(0xA8B0BC), Clamp01(0.35f + streak + band * 0.5f));
        break;
      }
    }
    p = base * (0.45f + 0.75f * diffuse) + Rgb{1, 0.97f, 0.9f} * (shine * 0.55f);
    if (m == kGroove) p = p * 0.6f;
  });
  // Fine scratches across the plate.
  Dice dice{91};
  for (int i = 0; i < 26; ++i) {
    V2 a{dice.Range(0, w), dice.Range(stripTop + 3, stripBottom - 3)};
    V2 b = a + Rotate(V2{dice.Range(8, 40), 0}, dice.Range(-0.5f, 0.5f));
    float bright = dice.Range(0.04f, 0.1f);
    // The number of samples is fixed, so a scratch 8 pixels long puts several of them on one pixel
    // and adds bright for each. Short scratches therefore come out stronger than long ones.
    for (int k = 0; k < 60; ++k) {
      V2 q = a + (b - a) * (k / 59.f);
      int px = static_cast<int>(q.x), py = static_cast<int>(q.y);
      if (px >= 0 && px < w && py > stripTop + 2 && py < stripBottom - 2 &&
          relief.material[static_cast<size_t>(py) * w + px] == kBrushed) {
        cv.Add(px, py, Rgb{1, 1, 1} * bright);
      }
    }
  }
  Sparkle(cv, {68, 84}, 14, Hex(0xFFF0D0) * 0.8f);
  Sparkle(cv, {250, 112}, 10, Hex(0xFFFFFF) * 0.6f);
}

// A cartoon shape: `distance(q)` its signed distance, `fill(q)` its colour, inked with a dark
// outline `ink` pixels wide. Only the box x0..x1, y0..y1 is visited.
template <typename D, typename F>
void Inked(Canvas& cv, int x0, int y0, int x1, int y1, float ink, D distance, F fill) {
  Paint(cv, x0, y0, x1, y1, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = distance(q);
    if (d > ink + 1) return;
    // The ink goes on first and the fill over it, so the soft edge of the fill blends into the
    // outline and not into the background. fill is also called for points up to 1 pixel outside
    // the shape and must give a colour there.
    p = Mix(p, Hex(0x0A0610), Cover(d - ink));
    if (d < 1) p = Mix(p, fill(q), Cover(d));
  });
}

float EllipseDistance(V2 q, V2 c, float rx, float ry) {
  V2 d = q - c;
  float k = std::sqrt(d.x * d.x / (rx * rx) + d.y * d.y / (ry * ry));
  // An approximation: 0 on the outline and exact for a circle, but too small beyond the long ends.
  // With radii 68 and 13 a point 10 pixels past the long end gives 10 / 68 * 13 = 1.9, so ink
  // drawn from this value is wider there than the width asked for.
  return (k - 1) * std::min(rx, ry);
}

// "Evildick": an evil die in a wizard's hat casting sparkles at a frightened little die, under
// a haunted moon.
void DrawEvilDice(Canvas& cv) {
  const int h = cv.height;
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    static const Stop sky[] = {{0, 0x0A0418}, {0.6f, 0x2A0C44}, {1, 0x4A1A50}};
    p = Ramp(sky, y / static_cast<float>(h));
    p = p + Hex(0x301048) * (Smooth(0.2f, 0.8f, Fbm(x / 120.f, y / 40.f, 71, 5)) * 0.5f);
  });
  Starfield(cv, 73, 260, 0.6f);
  // The moon with a bat across it.
  V2 moon{92, 78};
  Glow(cv, moon, 120, Hex(0x504070), 1.6f);
  Paint(cv, 30, 16, 154, 140, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = Length(q - moon) - 56;
    float spots = Smooth(0.15f, 0.45f, Voronoi(q.x / 14, q.y / 14, 74).f1);
    Rgb c =
        Mix(Hex(0xD8C890), Hex(0xFFF4C8), spots) * (0.85f + 0.15f * Fbm(q.x / 20, q.y / 20, 75, 3));
    p = Mix(p, c, Cover(d));
  });
  auto bat = [&](V2 c, float s) {
    Paint(cv, static_cast<int>(c.x - 30 * s), static_cast<int>(c.y - 16 * s),
          static_cast<int>(c.x + 30 * s), static_cast<int>(c.y + 16 * s),
          [&](int x, int y, Rgb& p) {
            V2 d = (V2{x + 0.5f, y + 0.5f} - c) * (1 / s);
            float ax = std::fabs(d.x);
            // Wings: a band with a scalloped lower edge.
            float topEdge = -6 + ax * 0.35f - 5 * std::exp(-ax * ax / 30);
            float scallop = 4 + 3 * std::fabs(std::sin(ax / 28 * kPi * 3)) - ax * 0.05f;
            bool wing = ax < 28 && d.y > topEdge && d.y < topEdge + 2 + scallop;
            float body = EllipseDistance(d, {0, 0}, 4, 7);
            float ears = std::min(Length(d - V2{-2.5f, -7}), Length(d - V2{2.5f, -7})) - 1.6f;
            // Written outright and not mixed through Cover, so the bats have hard pixel edges. The
            // distances are in the bat's own units here and would need scaling by s before they
            // could serve as cover.
            if (wing || body < 0 || ears < 0) p = Hex(0x0A0610);
          });
  };
  bat({104, 70}, 1.1f);
  bat({196, 34}, 0.6f);
  bat({560, 96}, 0.5f);
  // Hills, and a castle on the far one.
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    float far = 196 - 30 * std::exp(-std::pow((x - 560) / 90.f, 2)) + 6 * Fbm(x / 50.f, 0, 81, 3);
    float nearHill = 228 + 10 * std::sin(x / 70.f) + 4 * Fbm(x / 30.f, 5, 82, 3);
    // The value is negative below the crest, and the half pixel makes the hill fully solid one row
    // further down. The near hill follows the far one and covers its foot.
    if (y > far) p = Mix(p, Hex(0x1A0A26), Cover(far - y + 0.5f));
    if (y > nearHill) p = Mix(p, Hex(0x0E0616), Cover(nearHill - y + 0.5f));
  });
  Paint(cv, 500, 90, 630, 200, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    bool wall = q.x > 520 && q.x < 610 && q.y > 150;
    bool tower = (std::fabs(q.x - 530) < 10 && q.y > 120) ||
                 (std::fabs(q.x - 600) < 10 && q.y > 112) ||
                 (std::fabs(q.x - 565) < 13 && q.y > 100);
    bool battlements =
        (q.y > 145 && q.y < 150 && std::fmod(q.x, 8.f) < 4 && q.x > 520 && q.x < 610);
    float roofs = 1e9f;
    for (auto [cx, top, half] :
         {std::tuple{530.f, 98.f, 12.f}, {600.f, 90.f, 12.f}, {565.f, 74.f, 15.f}}) {
      // A roof widens by 1 to each side in 2.2 rows, so its height is 2.2 times its half width:
      // 26.4 rows for the outer towers and 33 for the middle one.
      float base = top + 2.2f * half;
      if (q.y < base && q.y > top)
        roofs = std::min(roofs, std::fabs(q.x - cx) - (q.y - top) / 2.2f);
    }
    if (wall || tower || battlements || roofs < 0) p = Hex(0x12081C);
    bool window = (std::fabs(q.x - 565) < 2.5f && q.y > 112 && q.y < 122) ||
                  (std::fabs(q.x - 530) < 2 && q.y > 130 && q.y < 137) ||
                  (std::fabs(q.x - 600) < 2 && q.y > 124 && q.y < 131);
    if (window) p = Hex(0xFFC040);
  });

  // A ring of magic on the ground under the die.
  Paint(cv, 180, 215, 460, 256, [&](int x, int y, Rgb& p) {
    V2 d{(x + 0.5f - 312) / 130, (y + 0.5f - 238) / 16};
    float r = Length(d);
    // On the ring, r = 1, this adds 0.8 + 0.2 * exp(-2) = 0.83 of the green. The second term is a
    // faint pool of light that is strongest in the middle, where the die's shadow would otherwise
    // look empty.
    p = p +
        Hex(0x40FF90) * (0.8f * std::exp(-std::pow((r - 1) * 9, 2)) + 0.2f * std::exp(-r * r * 2));
  });

  // Legs and shoes first, the body over them.
  const Rgb shoe = Hex(0x602030);
  for (auto [hip, foot] :
       {std::pair{V2{262, 226}, V2{254, 242}}, std::pair{V2{336, 224}, V2{346, 240}}}) {
    Inked(
        cv, static_cast<int>(foot.x) - 30, static_cast<int>(hip.y) - 4,
        static_cast<int>(foot.x) + 30, h - 1, 2.5f,
        [&](V2 q) { return SegmentDistance(q, hip, foot) - 4; }, [&](V2) { return Hex(0x2A1040); });
    Inked(
        cv, static_cast<int>(foot.x) - 30, static_cast<int>(foot.y) - 14,
        static_cast<int>(foot.x) + 30, static_cast<int>(foot.y) + 14, 2.5f,
        [&](V2 q) {
          return EllipseDistance(q, foot + V2{6, 2}, 15, 7);
        },
        [&](V2 q) { return Mix(shoe * 1.6f, shoe, Clamp01((q.y - foot.y + 6) / 12)); });
  }
  // The die: front, top and side faces, rounded and inked.
  const std::vector<V2> front = {{232, 108}, {350, 108}, {350, 228}, {232, 228}};
  const std::vector<V2> topFace = {{232, 108}, {350, 108}, {392, 78}, {274, 78}};
  const std::vector<V2> side = {{350, 108}, {392, 78}, {392, 196}, {350, 228}};
  const std::vector<V2> outline = {{232, 108}, {274, 78},  {392, 78},
                                   {392, 196}, {350, 228}, {232, 228}};
  // Subtracting 1 from the distance moves the outline one pixel outwards and rounds its corners.
  // The face tests in the fill use the bare polygons, so that extra pixel falls through to the
  // last return and gets the front's colour.
  Inked(
      cv, 220, 66, 404, 240, 3.5f, [&](V2 q) { return PolygonDistance(q, outline) - 1; },
      [&](V2 q) {
        if (PolygonDistance(q, topFace) < 0)
          return Mix(Hex(0x7A3AA8), Hex(0x5A2888), (q.y - 78) / 30);
        if (PolygonDistance(q, side) < 0)
          return Mix(Hex(0x2A1040), Hex(0x180828), (q.y - 80) / 150);
        return Mix(Hex(0x5A2A86), Hex(0x3A1860), (q.y - 108) / 120 + (q.x - 232) / 400);
      });
  // Inner edges of the cube.
  Paint(cv, 228, 74, 396, 232, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    // The outline above inks the silhouette. These are the three edges inside it, which meet at
    // the corner nearest to us, {350, 108}.
    float d = std::min({SegmentDistance(q, {232, 108}, {350, 108}),
                        SegmentDistance(q, {350, 108}, {350, 228}),
                        SegmentDistance(q, {350, 108}, {392, 78})});
    p = Mix(p, Hex(0x0A0610), Cover(d - 1.5f));
    // A rim of light on the front face's edges.
    float rim = std::min(SegmentDistance(q, {236, 112}, {346, 112}),
                         SegmentDistance(q, {236, 112}, {236, 224}));
    if (PolygonDistance(q, front) < -2) p = p + Hex(0x9060C0) * (0.35f * std::exp(-rim / 2));
  });
  // Glowing pips: three on the side, one on the top peeking out from under the hat.
  auto pip = [&](V2 c, float rx, float ry) {
    // The halo reaches three times as far as the pip and is added first, so the pip stays clear on
    // top of it. The same lambda draws the little die's pips further down, with radii 2.5 and 4,
    // and they glow as well.
    Glow(cv, c, rx * 3, Hex(0xFF2020) * 0.35f, 2);
    Paint(cv, static_cast<int>(c.x - rx - 2), static_cast<int>(c.y - ry - 2),
          static_cast<int>(c.x + rx + 2), static_cast<int>(c.y + ry + 2),
          [&](int x, int y, Rgb& p) {
            V2 q{x + 0.5f, y + 0.5f};
            float d = EllipseDistance(q, c, rx, ry);
            p = Mix(p, Mix(Hex(0xFFE060), Hex(0xE01010), Clamp01(Length(q - c + V2{1, 1}) / rx)),
                    Cover(d));
          });
  };
  pip({362, 112}, 5, 7);
  pip({371, 153}, 5, 7);
  pip({381, 190}, 5, 7);
  pip({252, 96}, 7, 3.5f);

  // The face.
  for (float ex : {262.f, 318.f}) {
    Inked(
        cv, static_cast<int>(ex) - 20, 130, static_cast<int>(ex) + 20, 172, 2.5f,
        [&](V2 q) {
          return EllipseDistance(q, {ex, 152}, 15, 12);
        },
        [&](V2 q) {
          // The pupils are moved 5 pixels towards each other, to 267 and 313. The test against 290
          // tells the left eye from the right one.
          V2 pupil{ex + (ex < 290 ? 5.f : -5.f), 155};
          float d = Length(q - pupil);
          Rgb c = Mix(Hex(0xFFF8E0), Hex(0xD8C8B0), Clamp01((q.y - 142) / 20));
          if (d < 6) c = Mix(Hex(0xFF3020), Hex(0x600000), d / 6);
          if (d < 2.5f) c = Hex(0x100000);
          if (Length(q - pupil - V2{-2, -2}) < 1.6f) c = Hex(0xFFFFFF);
          return c;
        });
  }
  // Angry brows.
  Paint(cv, 236, 118, 346, 146, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = std::min(SegmentDistance(q, {244, 128}, {280, 140}),
                       SegmentDistance(q, {300, 140}, {336, 128})) -
              4;
    p = Mix(p, Hex(0x0A0610), Cover(d));
  });
  // The grin, with two fangs.
  Inked(
      cv, 246, 176, 336, 214, 2.5f,
      [&](V2 q) {
        float top = 184 - 6 * std::pow((q.x - 291) / 40, 2);
        float bottom = 186 + 20 * (1 - std::pow((q.x - 291) / 40, 2));
        if (std::fabs(q.x - 291) > 40) return 3.f + std::fabs(q.x - 291) - 40;
        // The greater of the two is negative exactly where the pixel lies below the upper curve
        // and above the lower one. In the middle column at row 195 both are -11, half way between
        // rows 184 and 206.
        return std::max(top - q.y, q.y - bottom);
      },
      [&](V2 q) {
        Rgb c = Mix(Hex(0x801020), Hex(0x300010), Clamp01((q.y - 184) / 20));
        for (float fx : {272.f, 310.f}) {
          // A fang narrows downwards: on its axis it reaches row 195, eleven rows below 184, and 5
          // pixels to the side it has shrunk to nothing.
          if (q.y < 184 + 11 - std::fabs(q.x - fx) * 2.2f && std::fabs(q.x - fx) < 5)
            c = Hex(0xFFFFF0);
        }
        float tongue = EllipseDistance(q, {296, 202}, 14, 6);
        if (tongue < 0) c = Hex(0xE04060);
        return c;
      });

  // The wizard's hat on the top face.
  Inked(
      cv, 226, 0, 398, 108, 3,
      [&](V2 q) {
        float brim = EllipseDistance(q, {312, 92}, 68, 13);
        // A cone bent over at the tip.
        float t = Clamp01((92 - q.y) / 86);
        float cx = 310 - 18 * t * t + 30 * std::pow(t, 5);
        float half = 40 * (1 - t) + 2;
        float cone = std::fabs(q.x - cx) - half;
        // t is clamped, so beyond its range the cone would run on as a straight column, 42 wide to
        // each side below the brim row and 2 above the tip. This cuts it off at rows 92 and 6.
        if (q.y > 92 || q.y < 6) cone = std::max(cone, std::max(q.y - 92, 6 - q.y));
        return std::min(brim, cone);
      },
      [&](V2 q) {
        float t = Clamp01((92 - q.y) / 86);
        float cx = 310 - 18 * t * t + 30 * std::pow(t, 5);
        Rgb c = Mix(Hex(0x2A3AA0), Hex(0x141C58), Clamp01((q.x - cx + 20) / 50));
        // Moons and stars on the cloth.
        Cells cell = Voronoi(q.x / 16, q.y / 16, 88);
        if (cell.f1 < 0.13f && (cell.id & 3) != 0) c = Hex(0xFFE070);
        // A band around the hat.
        if (q.y > 70 && q.y < 82 && EllipseDistance(q, {312, 92}, 68, 13) > 0) c = Hex(0xC02040);
        return c;
      });

  // Arms: one waving the wand, one on the hip.
  Inked(
      cv, 150, 90, 240, 200, 2.5f,
      [&](V2 q) {
        return std::min(SegmentDistance(q, {234, 176}, {206, 160}),
                        SegmentDistance(q, {206, 160}, {184, 128})) -
               4.5f;
      },
      [&](V2) { return Hex(0x4A2070); });
  Inked(
      cv, 120, 30, 200, 140, 2,
      [&](V2 q) {
        return SegmentDistance(q, {186, 132}, {150, 56}) - 2.5f;
      },
      [&](V2 q) { return Mix(Hex(0x603018), Hex(0xC08040), Clamp01((q.x - 150) / 40)); });
  Inked(
      cv, 168, 112, 202, 146, 2.5f,
      [&](V2 q) {
        return Length(q - V2{184, 128}) - 9;
      },
      [&](V2) { return Hex(0xF0F0F0); });  // a white cartoon glove
  Inked(
      cv, 380, 120, 440, 200, 2.5f,
      [&](V2 q) {
        return std::min(SegmentDistance(q, {390, 150}, {416, 168}),
                        SegmentDistance(q, {416, 168}, {396, 188})) -
               4.5f;
      },
      [&](V2) { return Hex(0x301048); });
  Inked(
      cv, 380, 174, 412, 204, 2.5f,
      [&](V2 q) {
        return Length(q - V2{396, 188}) - 8.5f;
      },
      [&](V2) { return Hex(0xF0F0F0); });

  // Sparkles from the wand towards the little die.
  V2 tip{150, 54};
  Glow(cv, tip, 40, Hex(0x60FFB0) * 0.6f, 2);
  Sparkle(cv, tip, 26, Hex(0xFFFFC0));
  Dice dice{301};
  for (int i = 0; i < 70; ++i) {
    float t = dice.Next();
    // Along an arc from the wand over the die to the right.
    V2 q = CurvePoint({tip, {260, 20}, {430, 40}, {520, 150}}, t);
    q = q + V2{dice.Range(-14, 14), dice.Range(-14, 14)} * (0.4f + t);
    Rgb c = Mix(Hex(0x80FFC0), Hex(0xE090FF), dice.Next());
    // About a quarter of the draws become four-pointed sparkles and the others small dots. Either
    // way one more number is taken for the size, so the chance can be changed without disturbing
    // the positions that follow.
    if (dice.Next() < 0.25f) {
      Sparkle(cv, q, dice.Range(6, 12), c);
    } else {
      Glow(cv, q, dice.Range(2, 4), c, 1.2f);
    }
  }

  // The frightened little die, ivory, with a drop of sweat.
  const std::vector<V2> small = {{488, 170}, {538, 170}, {538, 220}, {488, 220}};
  const std::vector<V2> smallTop = {{488, 170}, {538, 170}, {554, 158}, {504, 158}};
  const std::vector<V2> smallSide = {{538, 170}, {554, 158}, {554, 206}, {538, 220}};
  const std::vector<V2> smallAll = {{488, 170}, {504, 158}, {554, 158},
                                    {554, 206}, {538, 220}, {488, 220}};
  Inked(
      cv, 478, 148, 564, 230, 2.5f, [&](V2 q) { return PolygonDistance(q, smallAll) - 1; },
      [&](V2 q) {
        if (PolygonDistance(q, smallTop) < 0) return Hex(0xFFFFF4);
        if (PolygonDistance(q, smallSide) < 0) return Hex(0xB8B098);
        return Mix(Hex(0xF4EEDC), Hex(0xD8D0B8), (q.y - 170) / 50);
      });
  (void)small;
  for (auto [c, r] : {std::pair{V2{502, 188}, 7.f}, std::pair{V2{524, 188}, 7.f}}) {
    Inked(
        cv, static_cast<int>(c.x - r - 3), static_cast<int>(c.y - r - 3),
        static_cast<int>(c.x + r + 3), static_cast<int>(c.y + r + 3), 1.5f,
        [&, c = c, r = r](V2 q) { return Length(q - c) - r; },
        [&, c = c](V2 q) {
          // The pupils sit 2 pixels left and 1 up in their eyes, so the little die looks towards
          // the big one.
          return Length(q - c - V2{-2, -1}) < 2.5f ? Hex(0x101010) : Hex(0xFFFFFF);
        });
  }
  Inked(
      cv, 504, 200, 522, 216, 1.5f,
      [&](V2 q) {
        return EllipseDistance(q, {513, 208}, 4, 5);
      },
      [&](V2) { return Hex(0x401010); });  // an "O" of fright
  Inked(
      cv, 470, 150, 490, 178, 1.5f,
      [&](V2 q) {
        float d = Length(q - V2{480, 168}) - 5;
        return q.y < 168 ? std::max(d, std::fabs(q.x - 480) - (q.y - 156) * 0.42f) : d;
      },
      [&](V2 q) { return Mix(Hex(0xE0F4FF), Hex(0x60A0FF), Clamp01((q.y - 158) / 14)); });
  for (auto c : {V2{546, 180}, V2{548, 198}}) pip(c, 2.5f, 4);

  // The title in green slime with drips.
  auto title = TextStrokes("EVIL DICE", {400, 20}, 4.6f, 1.8f, 0.1f);
  // Drips hang from the strokes along the baseline.
  Dice drip{555};
  const float baseline = 20 + 6 * 4.6f;
  std::vector<Segment> drips;
  for (const auto& seg : title) {
    // A stroke qualifies when both its ends lie on the baseline, 20 + 6 * 4.6 = 47.6, as the feet
    // of E, L, D and C do. Uprights touch the line with one end and are passed over.
    if (std::fabs(seg.a.y - baseline) > 0.1f || std::fabs(seg.b.y - baseline) > 0.1f) continue;
    for (int k = 0; k < 2; ++k) {
      if (drip.Next() < 0.35f) continue;
      float x = Mix(seg.a.x, seg.b.x, drip.Range(0.15f, 0.85f));
      // Collected in a list of its own, because title is being walked through here: inserting into
      // it could move its storage and leave the loop with a dangling iterator.
      drips.push_back({{x, baseline}, {x, baseline + drip.Range(5, 18)}});
    }
  }
  // Joined to the letters before anything is drawn, so the distance search sees one shape, and
  // outline, bevel and shadow run from letter to drip without a seam.
  title.insert(title.end(), drips.begin(), drips.end());
  Letters(cv, title, 2.8f, 2.5f, 2, Hex(0x0A0610), {3, 3}, 0.5f, [&](V2 q, V3 n, float depth) {
    float l = Clamp01(Dot(n, Normalise(V3{-0.5f, -0.7f, 0.6f})));
    return Mix(Hex(0x108020), Hex(0xA0FF60), l) * (0.8f + 0.2f * depth) +
           Rgb{1, 1, 1} * std::pow(l, 20.f) * 0.5f + Hex(0x000000) * q.x;
  });
}

// A body drawn as a tube along a curve: per point of the curve a radius and a depth (bigger is
// nearer). `shade(t, u, n, q)` colours a point with t along the body (0..1), u across it
// (-1..1), n its normal.
struct TubePoint {
  V2 at;
  // depth is in the same unit as radius, because Tube adds the two to find which surface stands
  // nearest to the viewer.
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
  // Packs plain numbers into points so that radii and depths go through the same spline as the
  // centre line. They are sampled at the same t, i / steps, as SamplePath uses, so r[i] and z[i]
  // belong to path.points[i].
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
  // The box is the path's own, grown by the largest radius and by 3 more for the ink and its soft
  // edge. An ink much wider than the default 1.5 would need a larger margin here.
  Paint(cv, static_cast<int>(lx - rmax - 3), static_cast<int>(ly - rmax - 3),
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
            // Rejects the segment by its bounding box before the costlier distance. It counts,
            // because a pixel goes through the whole path: 500 segments for the serpent.
            if (q.x < std::min(a.x, b.x) - reach || q.x > std::max(a.x, b.x) + reach ||
                q.y < std::min(a.y, b.y) - reach || q.y > std::max(a.y, b.y) + reach) {
              continue;
            }
            float u;
            float d = SegmentDistance(q, a, b, &u);
            float rr = Mix(r[i], r[i + 1], u);
            if (d > rr + ink + 1) continue;
            // 0 on the axis and 1 at the rim. Pixels in the ink lie outside the rim, and the clamp
            // keeps the root in the next line real for them.
            float across = Clamp(d / rr, 0, 1);
            // The height of the round surface over the picture plane: with depth 420 and radius 40
            // it is 460 on the axis and 420 at the rim. The highest piece wins, so where one coil
            // crosses another the depths decide which is seen.
            float top = Mix(z[i], z[i + 1], u) + rr * std::sqrt(1 - across * across);
            if (top > bestTop) {
              V2 ab = b - a;
              // The sign gives u its direction: positive below a body that runs to the right,
              // negative above it. The dragon's belly depends on this.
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
          // bestU is the sine of the angle round the tube. At 0 the normal points at the viewer,
          // at 1 or -1 it lies in the picture plane, square to the body.
          V3 n = Normalise(V3{across.x * bestU, across.y * bestU, nz});
          p = Mix(p, Hex(0x060408), Cover(bestEdge - ink));
          if (bestEdge < 1) p = Mix(p, shade(bestT, bestU, n, q), Cover(bestEdge));
        });
}

// "Naga": a great serpent rising from its coils before a jungle temple at dusk.
void DrawNaga(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  const float horizon = 300;
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    static const Stop sky[] = {
        {0, 0x081428}, {0.45f, 0x2C1E52}, {0.75f, 0x9A3A50}, {0.92f, 0xF08840}, {1, 0xFFD080}};
    // Below row 300 the ratio passes 1 and Ramp holds its last colour. Those rows are covered by
    // the jungle and the terrace later.
    p = Ramp(sky, y / horizon);
    float cloud = Fbm(x / 150.f, y / 30.f, 201, 5);
    p = Mix(p, Mix(Hex(0x40204A), Hex(0xF09060), y / horizon), Smooth(0.1f, 0.6f, cloud) * 0.45f);
  });
  Glow(cv, {470, horizon - 20}, 260, Hex(0x905030), 1.8f);
  Starfield(cv, 203, 120, 0.5f);
  // Temple towers: tiers narrowing to a rounded top, dark against the sky.
  auto tower = [&](float cx, float base, float height, float width, Rgb colour) {
    Paint(cv, static_cast<int>(cx - width), static_cast<int>(base - height - 4),
          static_cast<int>(cx + width), static_cast<int>(base), [&](int x, int y, Rgb& p) {
            float t = (base - (y + 0.5f)) / height;  // 0 at the base, 1 at the top
            // Nine tiers from the base to the top, each running from 0 to 1. The width is drawn in
            // by 18 percent at the foot of a tier and recovers over its first quarter, which makes
            // the steps in the outline.
            float tiers = std::fmod(t * 9, 1.f);
            float half =
                width * (1 - t) * (0.82f + 0.18f * Smooth(0.f, 0.25f, tiers)) * std::sqrt(1.1f - t);
            if (t > 0 && t < 1 && std::fabs(x + 0.5f - cx) < half) {
              p = Mix(p, colour, 1);
            }
          });
  };
  tower(110, horizon + 10, 170, 54, Hex(0x24142A));
  tower(190, horizon + 10, 120, 40, Hex(0x24142A));
  tower(540, horizon + 10, 190, 58, Hex(0x24142A));
  tower(455, horizon + 10, 110, 36, Hex(0x24142A));
  // The jungle below them, and the stone terrace in front.
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    float trees =
        horizon - 10 - 22 * Fbm(x / 40.f, 0, 207, 4) - 14 * std::fabs(Noise(x / 14.f, 3, 208));
    if (y > trees) p = Mix(p, Hex(0x10101A), Cover(trees - y + 0.5f));
    if (y > horizon + 6) {
      // The first row of the terrace is 307, where dy is 1.5, so the division below is defined. z
      // runs from 2000 there to about 17 on the last row, 479.
      float dy = y + 0.5f - horizon - 6;
      float z = 3000 / dy;
      float u = (x + 0.5f - w / 2.f) * z / 300, v = z / 1.2f;
      // Becomes 0 on a joint between two stones. The joints leading away from us lie at whole
      // values of u, and the cross joints are three units of v apart; the factor 3 undoes the
      // division so that both are measured alike.
      float joint =
          std::min(std::fabs(u - std::round(u)), std::fabs(v / 3 - std::round(v / 3)) * 3);
      float stone = 0.5f + 0.5f * Fbm(u * 1.7f, v * 0.6f, 209, 4);
      Rgb c = Mix(Hex(0x2A2030), Hex(0x584050), stone) * (0.5f + 0.5f * Smooth(0, 180, dy));
      c = c * (0.6f + 0.4f * Smooth(0.f, 0.05f + 1.f / (z + 1), joint));
      // The warm light of the sunset on the near stones.
      c = c + Hex(0x502010) * (0.5f * std::exp(-dy / 60));
      p = c;
      // Mist lying on the terrace.
      float mist = Smooth(0.0f, 0.7f, Fbm(x / 120.f, y / 25.f, 210, 4)) * std::exp(-dy / 90);
      p = Mix(p, Hex(0xA07890), mist * 0.5f);
    }
  });
  // Palm fronds framing the picture.
  auto frond = [&](V2 root, V2 tip, float sag, float leaf) {
    // The middle control point lies sag pixels above the straight line from root to tip, so the
    // spine arches upwards and then hangs down to its end.
    Path spine = SamplePath({root, root + (tip - root) * 0.5f + V2{0, -sag}, tip}, 30);
    struct Taper {
      V2 a, b;
      float ra, rb;
    };
    std::vector<Taper> parts;
    for (size_t i = 0; i + 1 < spine.points.size(); ++i) {
      float t = static_cast<float>(i) / (spine.points.size() - 1);
      parts.push_back(
          {spine.points[i], spine.points[i + 1], 3.5f * (1 - t) + 1, 3.5f * (1 - t) + 0.8f});
      if (i % 1 != 0 || t < 0.06f) continue;
      V2 dir = spine.points[i + 1] - spine.points[i];
      dir = dir * (1 / std::max(Length(dir), 1e-6f));
      // The leaflets are shortest at both ends of the spine, 0.35 of leaf, and have their full
      // length at t = 0.43, where the argument of the sine reaches half of pi.
      float len = leaf * (0.35f + 0.65f * std::sin(kPi * std::min(t * 1.15f, 1.f)));
      for (float side : {-1.f, 1.f}) {
        V2 out = Rotate(dir, side * 1.05f);
        // A leaflet is made of two tapered pieces. The extra y, 0.12 of its length at the joint
        // and 0.45 at the end, makes it droop more and more towards its tip.
        V2 p0 = spine.points[i], p1 = p0 + out * (len * 0.5f) + V2{0, len * 0.12f};
        V2 p2 = p0 + out * len + V2{0, len * 0.45f};
        parts.push_back({p0, p1, 3.2f, 2.2f});
        parts.push_back({p1, p2, 2.2f, 0.4f});
      }
    }
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (const auto& t : parts) {
      lx = std::min({lx, t.a.x, t.b.x}), hx = std::max({hx, t.a.x, t.b.x});
      ly = std::min({ly, t.a.y, t.b.y}), hy = std::max({hy, t.a.y, t.b.y});
    }
    // The thickest part, the spine at its root, has a radius of 4.5, so a margin of 5 leaves room
    // for the soft edge as well.
    Paint(cv, static_cast<int>(lx - 5), static_cast<int>(ly - 5), static_cast<int>(hx + 5),
          static_cast<int>(hy + 5), [&](int x, int y, Rgb& p) {
            V2 q{x + 0.5f, y + 0.5f};
            float d = 1e9f;
            for (const auto& t : parts) {
              float u;
              float sd = SegmentDistance(q, t.a, t.b, &u);
              // Taking off the radius at the nearest place turns the bare line into a tapered
              // stroke. The smallest value over the parts is then the distance to the whole frond,
              // so overlapping leaflets leave no seams.
              d = std::min(d, sd - Mix(t.ra, t.rb, u));
            }
            p = Mix(p, Mix(Hex(0x0A140C), Hex(0x1C2C18), Clamp01((q.y - ly) / 300)), Cover(d));
          });
  };
  // The roots lie outside the canvas, left of 0 and right of 640, so the fronds seem to grow in
  // from beyond the picture.
  frond({-20, 250}, {190, 300}, 70, 70);
  frond({-30, 120}, {150, 150}, 40, 55);
  frond({660, 240}, {450, 300}, 70, 70);
  frond({670, 110}, {500, 150}, 40, 55);

  // Scales in a diamond lattice: 1 at a scale's middle, 0 on its rim.
  auto scales = [](float a, float b, float along, float around) {
    // s and t count along the two diagonals, and their whole values are the rims of the diamonds.
    // In the middle of a scale fs and ft are 0 and the result is 1; on a rim one of them is 0.5 in
    // size and the result is 0.
    float s = a / along + b / around, t = a / along - b / around;
    float fs = s - std::floor(s) - 0.5f, ft = t - std::floor(t) - 0.5f;
    return 1 - 2 * std::max(std::fabs(fs), std::fabs(ft));
  };
  // The serpent. Its coils lie on the terrace; nearer is lower on the screen.
  const std::vector<TubePoint> body = {
      {{700, 440}, 6, 440},  {{600, 452}, 16, 452}, {{470, 462}, 28, 462}, {{320, 458}, 36, 458},
      {{180, 430}, 40, 430}, {{130, 392}, 40, 392}, {{200, 352}, 40, 352}, {{360, 342}, 40, 342},
      {{490, 360}, 40, 360}, {{510, 398}, 40, 398}, {{420, 420}, 40, 420}, {{330, 400}, 38, 424},
      {{332, 330}, 36, 426}, {{332, 260}, 35, 428}, {{332, 200}, 34, 430}, {{332, 150}, 32, 432}};
  const V3 light = Normalise(V3{0.45f, -0.6f, 0.65f});
  const V3 halfway = Normalise(light + V3{0, 0, 1});
  auto scaly = [&](Rgb base, float scale, V3 n) {
    float diffuse = Clamp01(Dot(n, light));
    // The highlight keeps 0.3 of its strength in the grooves, where scale is 0, and all of it in
    // the middle of a scale. This makes the scales look domed although the normal is that of the
    // smooth body.
    float shine = std::pow(Clamp01(Dot(halfway, n)), 28) * (0.3f + 0.7f * scale);
    Rgb c = base * (0.35f + 0.65f * std::sqrt(Clamp01(scale * 1.6f)));
    return c * (0.22f + 1.0f * diffuse) + Rgb{1, 0.95f, 0.8f} * (shine * 0.45f);
  };
  // On the coils the depth of a control point equals its screen row. Along the neck it stays
  // between 424 and 432 while the row falls to 150, so the raised neck passes in front of the
  // coils behind it.
  Tube(cv, body, 500, [&](float t, float u, V3 n, V2) {
    // t is stretched to 2100 units, and the angle round the tube, asin(u), becomes an arc length
    // at radius 34. The edge, u = 1, is 53 units out, so the scales crowd together towards the
    // sides as they do on a round body. The clamp keeps asin within its domain.
    float along = t * 2100, around = std::asin(Clamp(u, -1, 1)) * 34;
    Rgb green =
        Mix(Hex(0x0E4A28), Hex(0x3CA85A), 0.5f + 0.5f * Noise(along / 70, around / 25, 212));
    float band = Smooth(0.55f, 0.95f, std::sin(along / 52));
    Rgb c = Mix(green, Hex(0xA89030), band * 0.45f);
    float scale = scales(along, around, 15, 11);
    // The raised neck turns its belly to us: pale plates across it.
    if (t > 0.78f && std::fabs(u) < 0.62f) {
      // Runs from 1 at the border of a belly plate to 0 in its middle and back, with one plate for
      // nine units of length. The fold between two plates is therefore where 1 - plate is 0.
      float plate = std::fabs(std::fmod(along / 9, 1.f) - 0.5f) * 2;
      c = Mix(Hex(0xA89058), Hex(0xE8D8A0), Smooth(0.f, 0.5f, 1 - plate));
      scale = 0.25f + 0.75f * Smooth(0.f, 0.35f, 1 - plate);
    }
    return scaly(c, scale, n);
  });
  // The hood, spread wide behind the head.
  auto hoodHalf = [](float y) {
    float t = Clamp01((y - 92) / 185);
    // At t = 1 the sine can round to slightly below 0, and pow would turn that into NaN; hence the
    // max. The half width is 30 at rows 92 and 277 and bulges out in between.
    return 30 + 66 * std::pow(std::max(0.f, std::sin(kPi * t)), 0.7f) * (1 - 0.35f * t);
  };
  Paint(cv, 220, 80, 444, 300, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float half = hoodHalf(q.y);
    float d = std::max(std::fabs(q.x - 332) - half, 92 - q.y);
    // Inked at the sides; at the bottom it runs into the neck.
    float fade = Smooth(296, 268, q.y);
    // fade goes from 1 at row 268 to 0 at row 296 and scales the ink here and the fill further
    // down, so the lower end of the hood leaves no line across the neck.
    p = Mix(p, Hex(0x060408), Cover(d - 2) * fade);
    if (d > 1) return;
    float u = Clamp((q.x - 332) / half, -1, 1);
    V3 n = Normalise(V3{u * 0.75f, (q.y - 190) / 400, std::sqrt(1 - u * u * 0.56f)});
    float scale = scales(q.x - 332, q.y, 14, 10);
    Rgb rim = Mix(Hex(0x0E4A28), Hex(0x36A058), 0.5f + 0.5f * Noise(q.x / 40, q.y / 40, 213));
    // The pale front of the hood and the serpent's mark on it: two rings joined by a bow.
    float front = Smooth(0.8f, 0.55f, std::fabs(u));
    float hx = (q.x - 332) / 64, hy = (q.y - 196) / 34;
    // Taking the absolute value of hx mirrors one ring to both sides: the centres lie 0.34 * 64 =
    // 21.8 pixels left and right of the middle. The radius of 0.2 is 12.8 pixels across and 6.8
    // down.
    float ring = std::exp(-std::pow((Length(V2{std::fabs(hx) - 0.34f, hy}) - 0.2f) / 0.07f, 2));
    float bow = std::exp(-std::pow((hy + 0.35f - 0.9f * hx * hx) / 0.08f, 2)) *
                Smooth(0.62f, 0.4f, std::fabs(hx));
    Rgb c = Mix(rim, Hex(0xD8C078), front);
    c = Mix(c, Hex(0x2A1808), Clamp01(ring + bow) * front);
    p = Mix(p, scaly(c, scale, n), Cover(d) * fade);
  });
  // The head, looking at us.
  const V2 head{332, 104};
  auto headDistance = [&](V2 q) {
    V2 d = q - head;
    // Below the middle of the head the half width shrinks from 44 to 32 at 36 rows down, which
    // gives it a chin. Above the middle it stays an ordinary ellipse.
    float rx = d.y > 0 ? 44 - 12 * (d.y / 36) : 44;
    return EllipseDistance(q, head, rx, 36);
  };
  Inked(cv, 280, 60, 384, 150, 2, headDistance, [&](V2 q) {
    V2 d{(q.x - head.x) / 44, (q.y - head.y) / 36};
    float z = std::sqrt(Clamp01(1 - Dot(d, d)));
    V3 n = Normalise(V3{d.x, d.y, z + 0.2f});
    Rgb c = Mix(Hex(0x0E5430), Hex(0x3AA860), 0.5f + 0.5f * Noise(q.x / 20, q.y / 20, 215));
    Rgb out = scaly(c, scales(q.x - 332, q.y, 11, 9), n);
    // A jewel of gold on the brow.
    if (Length(q - V2{332, 80}) < 7) {
      out = Mix(Hex(0xFFF4B0), Hex(0xC06A10), Clamp01(Length(q - V2{330, 78}) / 7));
    }
    return out;
  });
  Glow(cv, {332, 80}, 24, Hex(0xFFD060) * 0.45f, 2);
  for (float side : {-1.f, 1.f}) {
    V2 c{332 + side * 20, 100};
    Glow(cv, c, 26, Hex(0xFF9020) * 0.45f, 2);
    Inked(
        cv, static_cast<int>(c.x) - 14, static_cast<int>(c.y) - 10, static_cast<int>(c.x) + 14,
        static_cast<int>(c.y) + 10, 1.5f,
        [&](V2 q) {
          // Slanted almond eyes.
          V2 d = Rotate(q - c, side * 0.35f);
          // EllipseDistance subtracts the centre it is given, so c is added back to the turned
          // offset. side has opposite signs for the two eyes and mirrors their slant.
          return EllipseDistance(d + c, c, 11, 6);
        },
        [&](V2 q) {
          Rgb eye = Mix(Hex(0xFFF070), Hex(0xE06010), Clamp01(Length(q - c) / 10));
          if (std::fabs(q.x - c.x) < 1.7f) eye = Hex(0x100400);  // the slit
          return eye;
        });
  }
  // Nostrils, mouth and the forked tongue.
  Paint(cv, 296, 110, 368, 190, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float nostrils = std::min(Length(q - V2{325, 122}), Length(q - V2{339, 122})) - 1.8f;
    float mouth = std::fabs(q.y - (131 + 4 * std::pow((q.x - 332) / 22, 2))) - 0.9f;
    if (std::fabs(q.x - 332) > 26) mouth = 9;
    p = Mix(p, Hex(0x060408), Cover(std::min(nostrils, mouth)));
    float tongue = std::min({SegmentDistance(q, {332, 134}, {332, 160}),
                             SegmentDistance(q, {332, 160}, {324, 175}),
                             SegmentDistance(q, {332, 160}, {340, 175})}) -
                   1.8f;
    p = Mix(p, Hex(0xE02040), Cover(tongue));
  });
  (void)h;
}

// "Pain": a steel name in barbed wire over cracked, glowing rock.
void DrawPain(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  auto rockHeight = [](float x, float y) { return Fbm(x / 40, y / 40, 301, 5); };
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    // Shifts the lookup point by up to about 30 pixels, varying slowly from place to place. The
    // straight cell borders of Voronoi turn into wandering cracks this way.
    V2 warp{Fbm(q.x / 90, q.y / 90, 302, 3) * 30, Fbm(q.x / 90 + 5, q.y / 90, 303, 3) * 30};
    Cells c = Voronoi((q.x + warp.x) / 75, (q.y + warp.y) / 75, 304);
    float gap = c.f2 - c.f1;
    float e = 1.f;
    // The difference of the rock height over two pixels. The noise spans 40 pixels, so these
    // slopes are small, and the factor 18 below exaggerates them until the light picks out the
    // bumps.
    float gx = rockHeight(q.x + e, q.y) - rockHeight(q.x - e, q.y);
    float gy = rockHeight(q.x, q.y + e) - rockHeight(q.x, q.y - e);
    V3 n = Normalise(V3{-gx * 18, -gy * 18, 1});
    float light = Clamp01(Dot(n, Normalise(V3{-0.3f, -0.6f, 0.7f})));
    float grain = 0.5f + 0.5f * Fbm(q.x / 6, q.y / 6, 305, 3);
    Rgb rock = Mix(Hex(0x141010), Hex(0x3A3030), grain) * (0.3f + 0.9f * light);
    // The plates sink at their edges towards the cracks, where the heat shows through.
    rock = rock * Smooth(0.0f, 0.18f, gap);
    // Strongest on the crack itself, where gap is 0, and down to about 0.11 of that at gap = 0.1.
    // The first colour of the gradient is black, so adding it leaves cool rock as it is.
    float heat = std::exp(-gap * 22) * (0.7f + 0.3f * Noise(q.x / 20, q.y / 20, 306));
    static const Stop lava[] = {
        {0, 0x000000}, {0.3f, 0x600800}, {0.6f, 0xE03000}, {0.85f, 0xFFA020}, {1, 0xFFF0A0}};
    p = rock + Ramp(lava, heat);
    // A red haze deepening towards the bottom.
    p = p + Hex(0x400800) * (0.5f * y / h);
  });
  // Embers rising.
  Dice dice{311};
  for (int i = 0; i < 160; ++i) {
    V2 a{dice.Range(0, w), dice.Range(0, h)};
    float len = dice.Range(4, 20), size = dice.Range(0.8f, 2.2f);
    Rgb c = Mix(Hex(0xFF4010), Hex(0xFFD060), dice.Next());
    for (int k = 0; k < 12; ++k) {
      float t = k / 11.f;
      // y grows downwards, so the trail hangs below the ember: t = 0 is the bright head at the
      // top. The light has faded to 0 by the last of the twelve dots.
      Glow(cv, a + V2{std::sin(t * 3 + a.x) * 2, t * len}, size * (1 - t * 0.7f) + 1,
           c * (0.8f * (1 - t)), 1.5f);
    }
  }
  // The name: heavy bevelled steel that mirrors the fire below.
  auto name = CentredText("PAIN", w / 2.f, 150, 23, 2.1f, 0.1f);
  auto steel = [&](V2 q, V3 n, float depth) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    // The tilt of the reflection moves the lookup: bevels facing down get a larger t and take the
    // red and orange of the lower stops, those facing up the greys of the upper ones. The sharp
    // drop between 0.42 and 0.48 is the mirrored horizon.
    float t = (q.y - 140) / 150 + r.y * 0.6f;
    static const Stop metal[] = {{0, 0x303848},     {0.2f, 0x8890A8},  {0.42f, 0xE8ECF4},
                                 {0.48f, 0x202020}, {0.62f, 0x801808}, {0.82f, 0xFF6018},
                                 {1, 0xFFD080}};
    Rgb c = Ramp(metal, t);
    float shine = std::pow(Clamp01(Dot(n, Normalise(V3{-0.4f, -0.6f, 1}))), 30);
    // Scratches and dents in the steel.
    float wear = Fbm(q.x / 5, q.y / 30, 312, 3);
    c = c * (0.85f + 0.15f * wear) * (0.7f + 0.3f * depth);
    return c + Rgb{1, 1, 1} * shine * 0.8f;
  };
  Letters(cv, name, 14.5f, 12, 4, Hex(0x080404), {8, 10}, 0.75f, steel);
  Glow(cv, {w / 2.f, 360}, 300, Hex(0x300800), 1.2f);

  // Barbed wire: two strands twisted around each other along a sagging line.
  std::vector<V2> line = {{-20, 250}, {120, 196}, {300, 262}, {480, 200}, {660, 246}};
  Path wire = SamplePath(line, 400);
  struct Barb {
    V2 at;
    float angle;
  };
  std::vector<Barb> barbs;
  // s is a length along the wire, so the barbs stand 52 pixels apart however the line bends. It
  // stays below the whole length, so the search for its segment stops while i + 1 is still inside
  // the list.
  for (float s = 30; s < wire.length.back(); s += 52) {
    size_t i = 0;
    while (i + 1 < wire.length.size() && wire.length[i + 1] < s) ++i;
    V2 dir = wire.points[i + 1] - wire.points[i];
    barbs.push_back({wire.points[i], std::atan2(dir.y, dir.x)});
  }
  // Both live outside the lambda to carry over from pixel to pixel, since the segment nearest to
  // one pixel is a good first guess for the next. The shadow looks up a point 6 to the left and 8
  // up, so it keeps a guess of its own.
  size_t near = 0, shadowNear = 0;
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    if (q.y < 150 || q.y > 320) return;
    PathHit hit = NearestOnPath(wire, q, &near);
    float along = hit.t * wire.length.back();
    float best = 1e9f, bestU = 0;
    // Each strand wanders about the line as a helix; its depth decides which one is in front.
    float bestZ = -9;
    for (int k = 0; k < 2; ++k) {
      // The strands are half a turn apart: while one is 3.2 pixels to one side, the other is as
      // far to the opposite one. Where they cross, the sines are 0 and the cosines 1 and -1, which
      // settles which strand lies on top.
      float phase = along / 9 + k * kPi;
      float offset = 3.2f * std::sin(phase), z = std::cos(phase);
      float d = std::fabs(hit.distance * hit.side - offset) - 1.9f;
      // bestZ starts at -9, below any cosine, so the first strand within a pixel is taken, and the
      // second replaces it when it lies nearer to the viewer.
      if (d < 1 && z > bestZ)
        best = d, bestZ = z, bestU = (hit.distance * hit.side - offset) / 1.9f;
    }
    // Barbs: short spikes crossing the wire.
    float spike = 1e9f;
    for (const auto& b : barbs) {
      // The spikes reach 10 pixels from the wire, so a barb more than 14 away in x or y cannot
      // touch this pixel.
      if (std::fabs(q.x - b.at.x) > 14 || std::fabs(q.y - b.at.y) > 14) continue;
      for (float a : {0.9f, -0.9f}) {
        // The two spikes cross the wire at 0.9 radians to either side. Each thins out from 1.3
        // pixels at the middle to about 0.2 at its ends, 10 pixels away.
        V2 d = Rotate(V2{10, 0}, b.angle + a);
        spike = std::min(
            spike, SegmentDistance(q, b.at - d, b.at + d) - 1.3f * (1 - Length(q - b.at) / 12));
      }
      spike = std::min(spike, Length(q - b.at) - 3.2f);
    }
    // Shadow on what lies behind.
    float shadowD = std::fabs(NearestOnPath(wire, q - V2{6, 8}, &shadowNear).distance) - 4;
    // The shadow has to be laid down before the wire is drawn and before the return below, because
    // it also falls on pixels that the wire itself does not reach.
    p = p * (1 - 0.5f * Cover(shadowD / 2));
    float d = std::min(best, spike);
    if (d > 1.5f) return;
    // min hands back one of its two arguments unchanged, so the exact comparison tells whether a
    // strand or a barb is seen here. A barb has no position across a strand and gets a fixed 0.3.
    float u = Clamp(d == best ? bestU : 0.3f, -1, 1);
    float lightness = 0.35f + 0.65f * Clamp01(0.6f - u * 0.7f);
    Rgb c =
        Mix(Hex(0x404048), Hex(0xD8D8E0), lightness) * (d == best ? 0.75f + 0.25f * bestZ : 1.f);
    c = c + Hex(0xFF5010) * (0.25f * Clamp01(u));  // fire reflected from below
    p = Mix(p, Hex(0x080404), Cover(d - 1));
    p = Mix(p, c, Cover(d));
  });
  for (auto spot : {V2{160, 168}, V2{452, 176}, V2{520, 300}})
    Sparkle(cv, spot, 22, Hex(0xFFE0C0) * 0.8f);
}

// A closed outline whose straight runs from `scallops` onwards bow inwards, as the trailing
// edge of a bat's wing does between its fingers.
std::vector<V2> Scalloped(const std::vector<V2>& corners, size_t scallops, V2 towards,
                          float depth) {
  std::vector<V2> out;
  for (size_t i = 0; i < corners.size(); ++i) {
    V2 a = corners[i], b = corners[(i + 1) % corners.size()];
    out.push_back(a);
    // The edges before index scallops stay straight, and so does the closing edge from the last
    // corner back to the first.
    if (i < scallops || i + 1 >= corners.size()) continue;
    for (int k = 1; k < 10; ++k) {
      float t = k / 10.f;
      V2 m = a + (b - a) * t;
      V2 pull = towards - m;
      // 4 * t * (1 - t) is 0 at the corners and 1 half way, and the pull is brought to unit length
      // before it is scaled by 40. A depth of 0.5 thus moves the middle of an edge by 20 pixels.
      // The max avoids a division by zero where m meets towards.
      out.push_back(m + pull * (depth * 4 * t * (1 - t) / std::max(Length(pull), 1.f) * 40));
    }
  }
  return out;
}

// "Smok": a dragon breathing fire over a castle in the mountains at sunset.
void DrawDragon(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  const V2 sun{150, 262};
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    static const Stop sky[] = {
        {0, 0x140A28}, {0.35f, 0x4A1840}, {0.6f, 0xB03A30}, {0.8f, 0xF08A30}, {1, 0xFFE0A0}};
    float t = y / 320.f;
    p = Ramp(sky, t);
    // Long bands of cloud, lit from below.
    float cloud = Fbm(x / 200.f, y / 26.f, 401, 6);
    float lit = Clamp01(1 - Length(V2{x + 0.5f, y + 0.5f} - sun) / 500);
    Rgb cloudColour = Mix(Hex(0x2A1030), Hex(0xFFB060), lit * lit);
    p = Mix(p, cloudColour, Smooth(0.05f, 0.55f, cloud) * 0.7f);
  });
  Glow(cv, sun, 320, Hex(0x804020), 2);
  Glow(cv, sun, 60, Hex(0xFFE8B0), 1.2f);
  Paint(cv, 100, 210, 200, 310, [&](int x, int y, Rgb& p) {
    p = Mix(p, Hex(0xFFF4D0), Cover(Length(V2{x + 0.5f, y + 0.5f} - sun) - 34));
  });
  // Mountain ranges, farther ones paler in the haze.
  struct Range {
    float base, height, scale;
    uint32_t seed;
    uint32_t colour;
    float haze;
  };
  const Range ranges[] = {{292, 120, 210, 411, 0x6A3050, 0.5f},
                          {332, 130, 160, 412, 0x40203E, 0.25f},
                          {384, 140, 120, 413, 0x261430, 0.05f}};
  // The table lists the ranges from far to near, and each is painted over the one before, so its
  // order must be kept.
  for (const auto& r : ranges) {
    // Reads one fixed row of the noise, so the ridge is a height per column. Ridged stays between
    // 0 and 1, which keeps the crest between base - height and base.
    auto ridge = [&](float x) { return r.base - r.height * Ridged(x / r.scale, 0.5f, r.seed, 4); };
    PaintAll(cv, [&](int x, int y, Rgb& p) {
      float top = ridge(x + 0.5f);
      // Rows past 400 are left out because the lake is painted there afterwards. The pixel above
      // the crest is still visited for its soft edge.
      if (y + 0.5f < top - 1 || y > 400) return;
      // Rock faces and gullies; the slopes facing the sun catch its light.
      float slope = (ridge(x - 2.f) - ridge(x + 2.f)) / 4;
      float gully = Ridged(x / 34.f, y / 22.f, r.seed + 2, 4);
      float below = Clamp01((y - top) / 90);
      Rgb c = Hex(r.colour) * (0.75f + 0.6f * gully * (1 - 0.6f * below));
      c = c + Hex(0xFF8040) *
                  (Clamp01(-slope * 0.8f) * 0.3f * Clamp01(1 - (y - top) / 10) * (1 - r.haze));
      // The haze goes on after the light, so it dulls both rock and highlights. The farthest range
      // is half haze at its crest and the nearest a twentieth.
      c = Mix(c, Hex(0xD06860), r.haze * (1 - below * 0.3f));
      p = Mix(p, c, Cover(top - y - 0.5f));
    });
  }
  // The castle on its crag, lit by the fire.
  Paint(cv, 470, 230, 639, 400, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    // Before the noise is added, the top of the crag is at row 330 below the castle's middle and
    // 30 rows lower 70 pixels to either side. It flares out faster the farther it goes.
    float crag =
        330 + 30 * std::pow(std::fabs(q.x - 570) / 70, 1.5f) + 8 * Fbm(q.x / 14, 2, 431, 3);
    bool rock = q.y > crag && std::fabs(q.x - 570) < 110;
    bool keep = std::fabs(q.x - 560) < 22 && q.y > 268 && q.y < 335;
    bool towerA = std::fabs(q.x - 526) < 10 && q.y > 290 && q.y < 335;
    bool towerB = std::fabs(q.x - 604) < 11 && q.y > 282 && q.y < 335;
    bool wall = q.x > 520 && q.x < 610 && q.y > 306 && q.y < 335;
    bool merlons = std::fmod(q.x, 7.f) < 3.5f &&
                   ((keep && q.y < 274) || (towerA && q.y < 296) || (towerB && q.y < 288) ||
                    (wall && q.y < 312 && !keep && !towerA && !towerB));
    float roofL = std::fabs(q.x - 526) - (q.y - 268) / 2.2f,
          roofR = std::fabs(q.x - 604) - (q.y - 258) / 2.2f;
    bool roofs = (roofL < 0 && q.y > 268 && q.y < 292) || (roofR < 0 && q.y > 258 && q.y < 284);
    // Leaves the pixel as it was, so sky and mountains show through: the pixels selected above
    // become the gaps in the battlements, 3.5 wide in a period of 7.
    if (merlons) return;
    if (rock || keep || towerA || towerB || wall || roofs) {
      float fireLight = Clamp01((q.x - 500) / 140) * Clamp01(1 - (q.y - 260) / 160);
      Rgb c = Mix(Hex(0x140A12), Hex(0x7A3018), fireLight);
      if (rock) c = c + Hex(0xFF7030) * (0.5f * Clamp01(1 - (q.y - crag) / 6) * fireLight);
      if (rock) c = c * (0.8f + 0.3f * Fbm(q.x / 6, q.y / 6, 432, 3));
      p = c;
      bool window = (std::fabs(q.x - 560) < 2.5f && std::fabs(q.y - 290) < 5) ||
                    (std::fabs(q.x - 604) < 2 && std::fabs(q.y - 300) < 4) ||
                    (std::fabs(q.x - 526) < 2 && std::fabs(q.y - 306) < 4);
      if (window) p = Hex(0xFFD060);
    }
  });

  // A lake in the valley mirrors the mountains and the sky, rippled, with the sun's path on it.
  const int shore = 400;
  // A copy of the picture as it stands now. The sky, the sun, the mountains and the castle are
  // mirrored; the dragon and its fire are painted later and do not appear in the water.
  std::vector<Rgb> above(cv.pixels);
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    if (y < shore) return;
    float depth = (y - shore) / 80.f;
    float ripple = Noise(x / 30.f, (y - shore) * (y - shore) / 90.f, 421) * (2 + 10 * depth);
    int mx = std::clamp(static_cast<int>(x + ripple), 0, w - 1);
    // Mirrors the rows at the shore: row 400 shows row 398, and the last row, 479, shows row 319.
    // The ripple moves the column instead, and both are clamped to the canvas.
    int my = std::clamp(2 * shore - y - 2, 0, h - 1);
    Rgb c = above[static_cast<size_t>(my) * w + mx] * (0.75f - 0.2f * depth);
    // The sun's path on the water widens towards the viewer, from 14 pixels at the shore to about
    // 63 on the last row, measured to where it has fallen to 1/e.
    float path = std::exp(-std::pow((x - sun.x) / (14 + 50 * depth), 2));
    float glitter = Smooth(0.3f, 0.8f, Noise(x / 3.f, y * 1.3f, 422));
    c = c + Hex(0xFFD090) * (path * glitter * 0.8f);
    p = c;
  });
  // The near shore, dark.
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    float edge = 462 + 10 * Fbm(x / 60.f, 1, 424, 3) + 24 * Smooth(200, 0, x);
    if (y + 0.5f > edge) p = Mix(p, Hex(0x0C0610), Cover(edge - y - 0.5f));
  });
  // The dragon, dark against the sky with the sunset on its edges.
  const V3 sunDir = Normalise(V3{-0.8f, 0.3f, 0.35f});
  auto hide = [&](V3 n, float belly) {
    float rim = std::pow(Clamp01(Dot(n, sunDir)), 2);
    Rgb base = Mix(Hex(0x3A1010), Hex(0x7A4A20), belly);
    return base * (0.35f + 0.5f * n.z) + Hex(0xFFA050) * (rim * 0.9f);
  };
  // The far wing, behind the body.
  auto wing = [&](V2 shoulder, V2 elbow, V2 wrist, std::vector<V2> tips, float shade) {
    std::vector<V2> corners = {shoulder, elbow, wrist};
    corners.insert(corners.end(), tips.begin(), tips.end());
    // The outline ends a little to the right of the shoulder and below it, so the wing meets the
    // body along a short edge and not in a single point.
    corners.push_back(shoulder + V2{30, 18});
    // With 3 the first three edges, shoulder to elbow, elbow to wrist and wrist to the first tip,
    // stay straight, as they run along bones. The bows begin between the first two tips and are
    // drawn towards the shoulder.
    std::vector<V2> outline = Scalloped(corners, 3, shoulder, 0.5f);
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (auto v : outline)
      lx = std::min(lx, v.x), hx = std::max(hx, v.x), ly = std::min(ly, v.y),
      hy = std::max(hy, v.y);
    std::vector<Segment> bones = {{shoulder, elbow}, {elbow, wrist}};
    for (auto t : tips) bones.push_back({wrist, t});
    Paint(cv, static_cast<int>(lx - 4), static_cast<int>(ly - 4), static_cast<int>(hx + 4),
          static_cast<int>(hy + 4), [&](int x, int y, Rgb& p) {
            V2 q{x + 0.5f, y + 0.5f};
            float d = PolygonDistance(q, outline);
            if (d > 2) return;
            // The membrane lets the sunset through, redder where it is thicker near the bones.
            float bone = StrokesDistance(bones, q);
            Rgb membrane = Mix(Hex(0xA02810), Hex(0x3A0C10), Clamp01(1 - bone / 30)) * shade;
            membrane = membrane + Hex(0xFF8040) * (0.25f * shade * Clamp01(bone / 40));
            p = Mix(p, Hex(0x0C0408), Cover(d - 1.2f));
            p = Mix(p, membrane, Cover(d));
            // The bones thin out with the distance from the shoulder, from 3.2 pixels to 0.8 at
            // 260 pixels and beyond.
            float boneWidth = 3.2f - 2.4f * Clamp01(Length(q - shoulder) / 260);
            p = Mix(p, Hex(0x1A0808), Cover(bone - boneWidth));
          });
  };
  // Drawn before the body, so the body hides the root of this wing, and darkened by the shade of
  // 0.6. The near wing comes at the very end with a shade of 1.
  wing({330, 182}, {382, 92}, {420, 40}, {{530, 20}, {520, 96}, {480, 150}, {430, 190}}, 0.6f);
  // Body, neck and tail.
  const std::vector<TubePoint> body = {
      {{40, 320}, 1.5f, 0}, {{90, 300}, 5, 0},   {{150, 250}, 9, 0},  {{200, 236}, 14, 0},
      {{250, 222}, 24, 0},  {{310, 196}, 30, 0}, {{360, 186}, 26, 0}, {{398, 168}, 16, 0},
      {{418, 140}, 12, 0},  {{438, 124}, 12, 0}, {{466, 124}, 11, 0}};
  // Spines along its back.
  Path spine = SamplePath({{90, 300},
                           {150, 250},
                           {200, 236},
                           {250, 222},
                           {310, 196},
                           {360, 186},
                           {398, 168},
                           {418, 140}},
                          200);
  for (float s = 14; s < spine.length.back(); s += 17) {
    size_t i = 0;
    while (i + 1 < spine.length.size() && spine.length[i + 1] < s) ++i;
    V2 at = spine.points[i], dir = spine.points[i + 1] - spine.points[i];
    dir = dir * (1 / std::max(Length(dir), 1e-6f));
    // Square to the spine: for a piece running right, {1, 0}, this is {0, -1}, up on the screen.
    // The next line turns it round if a bend would make it point down.
    V2 up{dir.y, -dir.x};
    if (up.y > 0) up = up * -1;
    float t = s / spine.length.back();
    // A rough copy of the body's thickness along the back, as the real radii belong to the tube
    // drawn later. The spines start 2 pixels inside this radius, so the body covers their feet.
    float r = Mix(6, 26, Smooth(0.f, 0.6f, t)) * (t > 0.8f ? 0.6f : 1.f);
    float len = 8 + 10 * std::sin(kPi * t);
    std::vector<V2> tri = {at + up * (r - 2) - dir * 6, at + up * (r + len) - dir * 7,
                           at + up * (r - 2) + dir * 5};
    Inked(
        cv, static_cast<int>(at.x - 50), static_cast<int>(at.y - 60), static_cast<int>(at.x + 50),
        static_cast<int>(at.y + 50), 1.2f, [&](V2 q) { return PolygonDistance(q, tri); },
        [&](V2) { return Hex(0x240A0A); });
  }
  // Legs tucked under the body.
  for (auto [hip, knee, foot] : {std::tuple{V2{300, 212}, V2{320, 242}, V2{296, 256}},
                                 std::tuple{V2{240, 232}, V2{258, 262}, V2{236, 276}}}) {
    Tube(cv, {{hip, 11, 0}, {knee, 8, 0}, {foot, 5, 0}}, 30,
         [&](float, float, V3 n, V2) { return hide(n, 0.1f); });
    for (float a : {-0.5f, 0.f, 0.5f}) {
      // Three claws spread from one foot: the same short vector {-9, 4}, turned by -0.5, 0 and 0.5
      // radians.
      V2 c = foot + Rotate(V2{-9, 4}, a);
      Inked(
          cv, static_cast<int>(foot.x - 16), static_cast<int>(foot.y - 12),
          static_cast<int>(foot.x + 10), static_cast<int>(foot.y + 16), 1,
          [&](V2 q) { return SegmentDistance(q, foot, c) - 1.6f; },
          [&](V2) { return Hex(0xD0C0A0); });
    }
  }
  // The body's points run from the tail on the left to the head on the right, so u is positive on
  // its lower side. That is why a positive u selects the belly in the shader.
  Tube(
      cv, body, 300,
      [&](float t, float u, V3 n, V2) {
        // A paler belly on the underside, and rows of scales.
        float belly = Smooth(0.2f, 0.7f, u) * Smooth(0.05f, 0.2f, t);
        float rows = 0.85f + 0.15f * std::sin(t * 600 + u * 3);
        return hide(n, belly) * rows;
      },
      1.5f);
  // The head: a long snout, a horn swept back, a jaw open for the fire.
  const std::vector<V2> skull = {{436, 108}, {462, 104}, {500, 114}, {512, 124},
                                 {500, 130}, {470, 132}, {446, 140}, {430, 128}};
  const std::vector<V2> jaw = {{448, 138}, {474, 136}, {508, 148},
                               {502, 154}, {470, 150}, {444, 146}};
  // The jaw is painted first and the skull over it, so the skull's ink closes the mouth's upper
  // edge. Subtracting 2 grows both polygons and rounds their corners.
  for (const auto* part : {&jaw, &skull}) {
    Inked(
        cv, 410, 70, 530, 170, 1.5f, [&](V2 q) { return PolygonDistance(q, *part) - 2; },
        [&](V2 q) {
          float rim = Clamp01((470 - q.x) / 40) * Clamp01((130 - q.y) / 20);
          return Mix(Hex(0x501810), Hex(0x7A3018), Clamp01((q.y - 104) / 40)) +
                 Hex(0xFFA050) * (rim * 0.6f);
        });
  }
  for (auto horn : {std::vector<V2>{{440, 110}, {452, 104}, {420, 76}, {396, 66}, {414, 84}},
                    std::vector<V2>{{456, 106}, {464, 104}, {448, 82}, {436, 76}, {446, 92}}}) {
    Inked(
        cv, 380, 56, 480, 120, 1.2f, [&](V2 q) { return PolygonDistance(q, horn); },
        [&](V2 q) { return Mix(Hex(0xE0D0B0), Hex(0x806040), Clamp01((q.y - 70) / 40)); });
  }
  // Teeth and a burning eye.
  Paint(cv, 440, 100, 515, 160, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    // Four teeth, starting at 476, 484, 492 and 500, each 4 pixels wide at the gum and 6 long,
    // pointing down.
    for (float tx = 476; tx < 508; tx += 8) {
      std::vector<V2> tooth = {{tx, 131}, {tx + 4, 131}, {tx + 2, 137}};
      p = Mix(p, Hex(0xFFF8E0), Cover(PolygonDistance(q, tooth)));
    }
  });
  Glow(cv, {466, 114}, 16, Hex(0xFFC040) * 0.8f, 2);
  Paint(cv, 456, 106, 476, 122, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    p = Mix(p, Hex(0xFFF080), Cover(EllipseDistance(q, {466, 114}, 5, 2.6f)));
  });

  // Fire: a widening plume of turbulent flame from the jaws towards the castle.
  const V2 mouth{506, 140};
  const V2 target{620, 300};
  V2 axis = target - mouth;
  float reach = Length(axis);
  axis = axis * (1 / reach);
  Paint(cv, 480, 110, w - 1, 340, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    V2 d = q - mouth;
    // axis has unit length by now, so the dot product is the distance travelled towards the castle
    // in pixels and the cross product the offset to the side. The whole way, reach, is about 196
    // pixels.
    float along = Dot(d, axis), across = d.x * -axis.y + d.y * axis.x;
    if (along < -6 || along > reach * 1.15f) return;
    float t = Clamp01(along / reach);
    float width = 6 + 46 * t;
    float turbulence = Fbm(along / 22 - 3.f, across / 18, 441, 5);
    // 1 on the centre of the plume and 0 at its border. The turbulence shifts the centre by up to
    // about 0.7 of the width, which tears the flame into tongues.
    float core = 1 - std::fabs(across + turbulence * width * 0.7f) / width;
    float flame = Clamp01(core * 1.6f) * Smooth(1.15f, 0.7f, t) * Smooth(-6, 6, along);
    flame *= 0.7f + 0.5f * Fbm(along / 9, across / 9, 442, 3);
    static const Stop fire[] = {
        {0, 0x000000}, {0.25f, 0x801000}, {0.5f, 0xF04000}, {0.75f, 0xFFA020}, {1, 0xFFFFD0}};
    // The factor falls from 1.3 at the jaws to 0.8 at the target, so the flame cools from white
    // towards red on its way. The first stop is black, so adding the result changes nothing
    // outside the plume.
    Rgb c = Ramp(fire, Clamp01(flame * (1.3f - t * 0.5f)));
    p = p + c * 1.1f;
  });
  Glow(cv, {560, 220}, 150, Hex(0x803010) * 0.5f, 1.5f);
  // The near wing, over everything of the dragon.
  wing({300, 190}, {236, 80}, {280, 24}, {{120, 40}, {130, 120}, {180, 176}, {240, 206}}, 1.0f);
  (void)h;
}

// Points of a Catmull-Rom curve through `controls`.
std::vector<V2> Curve(const std::vector<V2>& controls, int steps) {
  // The result has steps + 1 points, both ends included, which the joining of outlines in
  // DrawRiptide relies on.
  std::vector<V2> out;
  for (int i = 0; i <= steps; ++i)
    out.push_back(CurvePoint(controls, static_cast<float>(i) / steps));
  return out;
}

// "Riptide": a great wave curling over, lit through from behind by the setting sun.
void DrawRiptide(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  const V2 sun{118, 132};
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    static const Stop sky[] = {
        {0, 0x10183A}, {0.4f, 0x4A3870}, {0.7f, 0xD06A60}, {0.88f, 0xFFB070}, {1, 0xFFE0B0}};
    p = Ramp(sky, y / 330.f);
    float cloud = Fbm(x / 170.f, y / 34.f, 501, 6);
    float lit = Clamp01(1 - Length(V2{x + 0.5f, y + 0.5f} - sun) / 420);
    p = Mix(p, Mix(Hex(0x302848), Hex(0xFFC080), lit), Smooth(0.1f, 0.6f, cloud) * 0.6f);
  });
  Glow(cv, sun, 260, Hex(0x905030), 2);
  Paint(cv, 60, 80, 180, 190, [&](int x, int y, Rgb& p) {
    p = Mix(p, Hex(0xFFF6D8), Cover(Length(V2{x + 0.5f, y + 0.5f} - sun) - 30));
  });
  // The far sea behind the wave.
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    if (y < 300) return;
    float dy = y - 300 + 0.5f;
    Rgb sea = Mix(Hex(0x6A4A68), Hex(0x102A48), Clamp01(dy / 60));
    // The sun's track on the sea is 20 pixels wide at the horizon and one pixel wider for each row
    // nearer to us. The noise breaks it up into separate glints.
    float glint = std::exp(-std::pow((x - sun.x) / (20 + dy), 2)) *
                  Smooth(0.2f, 0.7f, Noise(x / 4.f, dy * dy / 8, 502));
    p = sea + Hex(0xFFC080) * glint * 0.8f;
  });

  // The wave: its back, the crest, the lip thrown forward and down; the tube under it.
  const std::vector<V2> outer = {{-10, 300}, {100, 246}, {200, 158}, {290, 96},
                                 {380, 68},  {470, 78},  {540, 124}, {576, 196},
                                 {574, 268}, {548, 322}, {532, 334}};
  std::vector<V2> back = Curve(outer, 100);
  std::vector<V2> underLip =
      Curve({{532, 334}, {540, 292}, {538, 232}, {512, 172}, {462, 140}, {412, 142}}, 40);
  std::vector<V2> tubeWall = Curve({{412, 142},
                                    {374, 172},
                                    {354, 232},
                                    {362, 300},
                                    {400, 350},
                                    {470, 380},
                                    {560, 394},
                                    {650, 398}},
                                   60);
  std::vector<V2> wave = back;
  // The three curves share their end points, {532, 334} and {412, 142}, and the + 1 leaves out the
  // repeated one. Two corners at row 490, below the canvas, then close the outline.
  wave.insert(wave.end(), underLip.begin() + 1, underLip.end());
  wave.insert(wave.end(), tubeWall.begin() + 1, tubeWall.end());
  wave.push_back({650, 490});
  wave.push_back({-10, 490});
  std::vector<V2> tube = underLip;
  // Takes the first 42 steps of the wall's 60, which end just short of {470, 380}. One further
  // corner closes the opening below the lip. The counts depend on the 60 given to Curve above.
  tube.insert(tube.end(), tubeWall.begin() + 1, tubeWall.begin() + 43);
  tube.push_back({548, 390});
  Path crest = SamplePath(outer, 240);
  size_t nearCrest = 0;
  // The inside of the tube: dark, lit from its mouth and through the lip.
  Paint(cv, 340, 130, 560, 400, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = PolygonDistance(q, tube);
    if (d > 1) return;
    // Runs from 0 at the upper left of the tube to 1 at x = 540 and row 360, where the daylight
    // comes in. Both factors have to be high, so the light stays in that corner.
    float toMouth = Clamp01((q.x - 360) / 180) * Clamp01((q.y - 140) / 220);
    Rgb c = Mix(Hex(0x031018), Hex(0x2A7A84), std::pow(toMouth, 1.5f));
    // Curtains of water running round the inside.
    float sheet = Fbm(q.x / 14, q.y / 40, 503, 4);
    c = c * (0.75f + 0.5f * Smooth(-0.2f, 0.5f, sheet));
    p = Mix(p, c, Cover(d));
  });
  Paint(cv, 0, 60, w - 1, h - 1, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = PolygonDistance(q, wave);
    if (d > 1) return;
    // top.t is the position along the crest, from the left edge of the picture to the tip of the
    // falling lip, and top.distance how far the pixel is from it. Streaks and foam are both laid
    // out in these terms.
    PathHit top = NearestOnPath(crest, q, &nearCrest);
    // Thin water near any edge of the wave glows with the light that comes through it.
    float thin = std::exp(d / 26);
    float height = Clamp01((400 - q.y) / 330);
    // Right of 330 and past 0.55 of the crest the water stands up as a face, and its streaks run
    // upright. Elsewhere they are laid along the crest by top.t and top.distance, so they bend
    // with the wave's back.
    bool face = q.x > 330 && q.y > 140 && top.t > 0.55f;
    // Water runs up the face and along the back.
    float streak =
        face ? Fbm(q.x / 7, q.y / 70, 504, 4) : Fbm(top.t * 45, top.distance / 16, 504, 4);
    static const Stop water[] = {
        {0, 0x041A30}, {0.35f, 0x0A4A66}, {0.65f, 0x1E9A9A}, {0.85f, 0x70E0C0}, {1, 0xD8FFE8}};
    // The colour starts at 0.2, the deep blue, and climbs with height by up to 0.35 and with
    // thinness by about 0.55 at the edges. A thin crest thus reaches the pale end of the gradient.
    float tone = 0.2f + 0.35f * height + 0.55f * thin;
    Rgb c = Ramp(water, Clamp01(tone + 0.12f * streak));
    // The low sun shining through the top of the wave.
    c = c + Hex(0xFFA050) * (0.45f * thin * Clamp01(1 - Length(q - sun) / 380));
    // Foam along the crest, thickening as the lip falls.
    float foamLine = Smooth(6 + 20 * top.t, 0, top.distance) * Smooth(0.3f, 0.55f, top.t);
    float foamNoise = Smooth(-0.1f, 0.5f, Fbm(q.x / 7, q.y / 7, 505, 4) + 0.2f);
    c = Mix(c, Hex(0xF0FAFF), Clamp01(foamLine * foamNoise * 1.5f));
    // White lace at the foot of the wave.
    Cells lace = Voronoi(q.x / 14, q.y / 7, 507);
    float laceMask = Smooth(0.1f, 0.5f, Fbm(q.x / 30, q.y / 12, 509, 3));
    // The difference of the two distances is 0 on the borders between cells, so the foam forms a
    // net of lines round open water. It comes in gradually between rows 340 and 392.
    float laceLines = Smooth(0.1f, 0.0f, lace.f2 - lace.f1) * Smooth(340, 392, q.y) * laceMask;
    c = Mix(c, Hex(0xD8F4F8), laceLines * 0.5f);
    // The sea in front, streaked with foam, catching the sky.
    if (q.y > 392) {
      float dy = q.y - 392;
      float swell = Noise(q.x / 90, dy * dy / 300 + dy / 8, 508);
      Rgb sea = Mix(Hex(0x1A6A80), Hex(0x082A44), Clamp01(dy / 90));
      sea = sea + Hex(0xFF9060) * (0.15f * Smooth(0.2f, 0.8f, swell));
      float lanes = Fbm(q.x / 60, dy / 5, 506, 5);
      sea = Mix(sea, Hex(0xD8F0F4), Smooth(0.2f, 0.6f, lanes) * 0.75f);
      // Blends over the twelve rows from 392 to 404, so the foot of the wave runs into the sea
      // without a straight line across the picture.
      c = Mix(c, sea, Smooth(392, 404, q.y));
    }
    p = Mix(p, c, Cover(d));
  });
  // Where the lip comes down: a boiling cloud of white water, then fine spray.
  Paint(cv, 400, 260, 639, 440, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    V2 d{(q.x - 556) / 120, (q.y - 384) / 46};
    float r = Length(d);
    float n = Fbm(q.x / 16, q.y / 16, 512, 5);
    // The noise moves the rim of the cloud in and out. Where n is 0 the cloud is solid up to r =
    // 0.65, since 0.9 - 0.65 is the upper limit of 0.25, and gone at 0.85.
    float cloud = Smooth(0.05f, 0.25f, 0.9f - r + n * 0.6f);
    float shade = 0.7f + 0.3f * Clamp01(-d.y + n);
    p = Mix(p, Hex(0xF4FCFF) * shade + Hex(0x406070) * (1 - shade), cloud);
  });
  Dice dice{511};
  for (int i = 0; i < 900; ++i) {
    // Negative angles point up on the screen, so the spray fans out above the place where the lip
    // lands. The power 0.6 pushes the drops outwards: a draw of 0.5 gives a radius of about 99 and
    // not 75.
    float a = dice.Range(-0.8f * kPi, -0.05f), r = std::pow(dice.Next(), 0.6f) * 150;
    V2 q = V2{560, 376} + V2{std::cos(a) * r * 1.2f, std::sin(a) * r * 0.9f};
    Glow(cv, q, dice.Range(0.8f, 2.6f), Hex(0xE8F8FF) * dice.Range(0.3f, 0.9f), 1);
  }
  Glow(cv, {548, 350}, 130, Hex(0x80A0A8) * 0.25f, 1.5f);
  // Spray blown back off the crest.
  for (int i = 0; i < 600; ++i) {
    float t = dice.Range(0.3f, 0.8f);
    V2 base = CurvePoint(outer, t);
    V2 q = base + V2{dice.Range(-50, 6), dice.Range(-36, 3)} * dice.Next();
    Glow(cv, q, dice.Range(0.7f, 2.2f), Hex(0xF0FCFF) * dice.Range(0.3f, 0.8f), 1);
  }
  // The title, wet and glassy.
  auto title = CentredText("RIPTIDE", 520, 24, 5.2f, 1.8f, 0.15f);
  Letters(cv, title, 3.4f, 3.2f, 1.8f, Hex(0x041018), {3, 4}, 0.5f, [&](V2 q, V3 n, float depth) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    float t = (q.y - 20) / 40 + r.y * 0.5f;
    static const Stop glass[] = {
        {0, 0xE0FFFF}, {0.4f, 0x40C0D0}, {0.55f, 0x083048}, {0.8f, 0x2090B0}, {1, 0xC0FFF0}};
    return Ramp(glass, t) * (0.8f + 0.2f * depth);
  });
  (void)h;
}
}  // namespace

namespace {

// ---------------------------------------------------------------- to 256 colours

using Palette = std::vector<std::array<uint8_t, 3>>;  // 6-bit levels

int Level6(float v) {
  // Zero, negative values and NaN fail the test and become 0, and values above 1 are capped. The
  // added half rounds to the nearest level: 0.5 gives 31.5 + 0.5 = 32.
  return v > 0 ? static_cast<int>(std::min(v, 1.f) * 63 + 0.5f) : 0;
}
uint32_t Key6(int r, int g, int b) {
  // Six bits for each channel with red on top, so keys run from 0 to 2^18 - 1 and can index the
  // tables in Quantise directly. The levels must already lie within 0..63.
  return static_cast<uint32_t>(r << 12 | g << 6 | b);
}

struct Bucket {
  uint32_t key;
  uint32_t count;
};

// Median cut over the picture's 6-bit colours; entry 0 is black.
Palette MedianCut(const std::vector<Bucket>& colours) {
  auto channel = [](uint32_t key, int c) { return static_cast<int>(key >> (12 - 6 * c) & 63); };
  struct Box {
    // A half-open range of items. The boxes divide the list among them without gaps or overlaps,
    // and sorting stays within one box, so the ranges of the others remain valid.
    size_t begin, end;
    double score;
  };
  std::vector<Bucket> items(colours);
  auto score = [&](size_t b, size_t e) {
    // Weighted spread: how much error the box would leave as one colour.
    double n = 0, sum[3] = {}, sq[3] = {};
    for (size_t i = b; i < e; ++i) {
      for (int c = 0; c < 3; ++c) {
        double v = channel(items[i].key, c);
        sum[c] += v * items[i].count;
        sq[c] += v * v * items[i].count;
      }
      n += items[i].count;
    }
    // A box with one colour cannot be split. Returning an exact 0, where the formula might leave a
    // rounding remainder, keeps the loop below from picking it.
    if (e - b < 2) return 0.0;
    double err = 0;
    // The sum of squared distances from the mean, weighted by the pixel counts. Levels 10 and 20,
    // one pixel each, give 500 - 30 * 30 / 2 = 50 for their channel.
    for (int c = 0; c < 3; ++c) err += sq[c] - sum[c] * sum[c] / n;
    return err;
  };
  std::vector<Box> boxes = {{0, items.size(), score(0, items.size())}};
  // 255 and not 256, because entry 0 of the palette is kept for black.
  while (boxes.size() < 255) {
    size_t pick = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
      if (boxes[i].score > boxes[pick].score) pick = i;
    }
    Box box = boxes[pick];
    // The largest spread is 0, so each box holds a single colour and there is nothing left to
    // divide. This happens when the picture has no more than 255 colours.
    if (box.score <= 0) break;
    int lo[3] = {63, 63, 63}, hi[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], channel(items[i].key, c));
        hi[c] = std::max(hi[c], channel(items[i].key, c));
      }
    }
    int axis = 0;
    for (int c = 1; c < 3; ++c) {
      // Picks the channel with the widest range of levels. On a tie the earlier one stays, red
      // before green before blue.
      if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
    }
    std::sort(items.begin() + box.begin, items.begin() + box.end,
              [&](const Bucket& a, const Bucket& b) {
                int va = channel(a.key, axis), vb = channel(b.key, axis);
                // The keys are distinct, so comparing them breaks ties completely. std::sort is
                // not stable, and without this the order of equal levels, and with it the palette,
                // could differ between libraries.
                return va != vb ? va < vb : a.key < b.key;
              });
    uint64_t total = 0, half = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += items[i].count;
    size_t cut = box.begin + 1;
    // Cuts where half of the pixels, not half of the colours, have been passed. With counts 5, 1
    // and 1 the first colour holds 5 of 7 and gets a box to itself. The loop stops before the last
    // item, so neither part can be empty.
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      half += items[i].count;
      cut = i + 1;
      if (half * 2 >= total) break;
    }
    boxes[pick] = {box.begin, cut, score(box.begin, cut)};
    boxes.push_back({cut, box.end, score(cut, box.end)});
  }
  // Means of the boxes, refined by a few rounds of k-means over the colours.
  std::vector<std::array<double, 3>> centres;
  for (const auto& b : boxes) {
    double n = 0, s[3] = {};
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c) s[c] += channel(items[i].key, c) * double(items[i].count);
      n += items[i].count;
    }
    centres.push_back({s[0] / n, s[1] / n, s[2] / n});
  }
  // In each round the colours go to their nearest centre, and the centres then move to the mean of
  // what they received. A colour near the border of its box may change sides this way, which the
  // cuts along one channel could not do.
  for (int round = 0; round < 4; ++round) {
    std::vector<std::array<double, 4>> acc(centres.size(), {0, 0, 0, 0});
    for (const auto& it : items) {
      double v[3] = {double(channel(it.key, 0)), double(channel(it.key, 1)),
                     double(channel(it.key, 2))};
      size_t best = 0;
      double bestD = 1e30;
      for (size_t k = 0; k < centres.size(); ++k) {
        double d = 0;
        for (int c = 0; c < 3; ++c) d += (v[c] - centres[k][c]) * (v[c] - centres[k][c]);
        if (d < bestD) bestD = d, best = k;
      }
      for (int c = 0; c < 3; ++c) acc[best][c] += v[c] * it.count;
      acc[best][3] += it.count;
    }
    for (size_t k = 0; k < centres.size(); ++k) {
      // A centre that attracted no colour stays where it was; its mean would be 0 / 0.
      if (acc[k][3] > 0) {
        for (int c = 0; c < 3; ++c) centres[k][c] = acc[k][c] / acc[k][3];
      }
    }
  }
  Palette palette = {{0, 0, 0}};
  for (const auto& c : centres) {
    palette.push_back({static_cast<uint8_t>(std::lround(c[0])),
                       static_cast<uint8_t>(std::lround(c[1])),
                       static_cast<uint8_t>(std::lround(c[2]))});
  }
  // Darkest first, so neighbouring indices are neighbouring shades.
  std::stable_sort(palette.begin() + 1, palette.end(), [](const auto& a, const auto& b) {
    // Orders by a rough brightness in which green counts most. The sort starts at the second
    // entry, so black keeps index 0 whatever the other colours are.
    return 3 * a[0] + 6 * a[1] + a[2] < 3 * b[0] + 6 * b[1] + b[2];
  });
  while (palette.size() < 256) palette.push_back({0, 0, 0});
  // At most 255 centres were added to the black entry, and a shorter list has been filled up with
  // black, so the result has exactly 256 entries.
  return palette;
}

pngio::Image Quantise(const Canvas& cv) {
  std::vector<uint32_t> counts(1 << 18, 0);
  for (const Rgb& p : cv.pixels) ++counts[Key6(Level6(p.r), Level6(p.g), Level6(p.b))];
  std::vector<Bucket> colours;
  // Goes through the keys in ascending order, so the list given to MedianCut does not depend on
  // where in the picture a colour first appears.
  for (uint32_t k = 0; k < counts.size(); ++k) {
    if (counts[k]) colours.push_back({k, counts[k]});
  }
  Palette palette = MedianCut(colours);
  std::vector<int16_t> nearest(1 << 18, -1);
  auto lookup = [&](int r, int g, int b) {
    // -1 marks a colour that has not been looked up yet. The search through the palette then runs
    // once for each 6-bit colour that turns up, and the reference stores its answer for the next
    // time.
    int16_t& slot = nearest[Key6(r, g, b)];
    if (slot < 0) {
      int best = 0, bestD = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        int dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // The strict comparison leaves ties with the lower index. The black entries that fill up a
        // short palette are equal to entry 0 and so are not chosen.
        if (d < bestD) bestD = d, best = i;
      }
      slot = static_cast<int16_t>(best);
    }
    return slot;
  };
  // Floyd-Steinberg, damped, in 6-bit units, alternating direction by row.
  pngio::Image image;
  image.width = cv.width;
  image.height = cv.height;
  image.pixels.assign(cv.pixels.size(), 0);
  // Two rows of errors, used in turn, with a spare cell at each end. here and below point at the
  // second cell of their row, so that x - 1 at the left edge and x + 1 at the right one still land
  // in the buffer.
  std::vector<std::array<float, 3>> error(static_cast<size_t>(cv.width + 2) * 2, {0, 0, 0});
  for (int y = 0; y < cv.height; ++y) {
    auto* here = &error[static_cast<size_t>(y % 2) * (cv.width + 2) + 1];
    auto* below = &error[static_cast<size_t>((y + 1) % 2) * (cv.width + 2) + 1];
    // This buffer was the current row one line earlier and still holds the errors already used
    // there. It has to be emptied before this row adds to it, spare cells included.
    for (int x = -1; x <= cv.width; ++x) below[x] = {0, 0, 0};
    bool forward = y % 2 == 0;
    for (int i = 0; i < cv.width; ++i) {
      // Even rows run to the right and odd ones back to the left, and step turns the pattern of
      // the neighbours round with them. The errors are then not carried to the same side on every
      // row.
      int x = forward ? i : cv.width - 1 - i, step = forward ? 1 : -1;
      const Rgb& p = cv.pixels[static_cast<size_t>(y) * cv.width + x];
      float want[3] = {Clamp(p.r, 0, 1) * 63 + here[x][0], Clamp(p.g, 0, 1) * 63 + here[x][1],
                       Clamp(p.b, 0, 1) * 63 + here[x][2]};
      int q[3];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<int>(Clamp(std::round(want[c]), 0, 63));
      int index = lookup(q[0], q[1], q[2]);
      image.pixels[static_cast<size_t>(y) * cv.width + x] = static_cast<uint8_t>(index);
      for (int c = 0; c < 3; ++c) {
        // Passes on 0.8 of the error and at most 6 levels of it, so it cannot pile up where the
        // palette has no close colour. A wanted 30 drawn with an entry of 28 leaves 1.6, of which
        // 0.7 goes to the next pixel. The four shares below add up to 16 / 16.
        float e = Clamp((want[c] - palette[index][c]) * 0.8f, -6, 6);
        here[x + step][c] += e * 7 / 16;
        below[x - step][c] += e * 3 / 16;
        below[x][c] += e * 5 / 16;
        below[x + step][c] += e * 1 / 16;
      }
    }
  }
  for (const auto& c : palette) {
    image.palette.push_back({DacLevel(c[0]), DacLevel(c[1]), DacLevel(c[2])});
  }
  return image;
}

struct Picture {
  // Serves both as the name given on the command line and as the file name without its extension,
  // so it must be unique in the table.
  const char* name;
  // The draw functions place much of their content at fixed pixel positions, so a change of size
  // here needs changes there too.
  int width, height;
  void (*draw)(Canvas&);
};

const Picture kPictures[] = {
    {"totalagr", 320, 256, DrawTotalAggressive},
    {"eyeunivr", 640, 480, DrawEyeUniverse},
    {"metal", 320, 200, DrawMetal},
    {"evildick", 640, 256, DrawEvilDice},
    {"naga", 640, 480, DrawNaga},
    {"painupgr", 640, 480, DrawPain},
    {"smok", 640, 480, DrawDragon},
    {"riptide", 640, 480, DrawRiptide},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkscene OUTDIR [NAME...]\n");
    return 2;
  }
  std::string dir = argv[1];
  for (const auto& picture : kPictures) {
    // With no names after the directory all pictures are drawn. Otherwise a picture is drawn when
    // one of the names equals its own, and a name given twice still draws it once.
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], picture.name) == 0;
    if (!wanted) continue;
    Canvas cv(picture.width, picture.height);
    picture.draw(cv);
    // Checked before the reduction to 256 colours, because Level6 would quietly turn a NaN into
    // black. Pictures finished earlier in the run stay on disk.
    for (const Rgb& p : cv.pixels) {
      if (!std::isfinite(p.r) || !std::isfinite(p.g) || !std::isfinite(p.b)) {
        std::fprintf(stderr, "mkscene: %s: a pixel is not a number\n", picture.name);
        return 1;
      }
    }
    // The result is a message, empty when the file was written. A failure ends the run with status
    // 1, and the pictures after it are not drawn.
    std::string error = pngio::WriteIndexedPng(dir + "/" + picture.name + ".png", Quantise(cv));
    if (!error.empty()) {
      std::fprintf(stderr, "mkscene: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
