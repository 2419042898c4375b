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
#include <vector>

#include "tools/pngio.h"

namespace {

// ---------------------------------------------------------------- arithmetic

constexpr float kPi = 3.14159265f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0, 1); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Smooth(float e0, float e1, float v) {
  float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct V2 {
  float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Length(V2 a) { return std::sqrt(Dot(a, a)); }
V2 Rotate(V2 p, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalise(V3 a) {
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1 / l) : V3{0, 0, 1};
}
V3 Reflect(V3 d, V3 n) { return d - n * (2 * Dot(d, n)); }

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb Mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
Rgb Hex(uint32_t v) {
  return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f};
}
float Luma(Rgb c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// A gradient through colour stops at positions 0..1.
struct Stop {
  float at;
  uint32_t colour;
};
template <size_t N>
Rgb Ramp(const Stop (&stops)[N], float t) {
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

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}
uint32_t Hash(int x, int y, uint32_t seed) {
  return Hash(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Hash(static_cast<uint32_t>(y) + seed));
}
float Random01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) >> 8) / 16777216.f; }

// A small deterministic generator for scattering things.
struct Dice {
  uint32_t state;
  float Next() {
    state = Hash(state + 0x68E31DA4u);
    return (state >> 8) / 16777216.f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Gradient noise, about -1..1.
float Noise(float x, float y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  auto grad = [&](int cx, int cy, float dx, float dy) {
    float a = (Hash(cx, cy, seed) & 0xFFFF) * (2 * kPi / 65536.f);
    return std::cos(a) * dx + std::sin(a) * dy;
  };
  float ux = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
  float uy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
  float n00 = grad(ix, iy, fx, fy), n10 = grad(ix + 1, iy, fx - 1, fy);
  float n01 = grad(ix, iy + 1, fx, fy - 1), n11 = grad(ix + 1, iy + 1, fx - 1, fy - 1);
  return 1.4f * Mix(Mix(n00, n10, ux), Mix(n01, n11, ux), uy);
}

float Fbm(float x, float y, uint32_t seed, int octaves = 5, float gain = 0.5f) {
  float sum = 0, amplitude = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + 101 * i);
    norm += amplitude;
    amplitude *= gain;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f - 9.7f;
  }
  return sum / norm;
}

// Sharp crests: 0 in the valleys, 1 on the ridges.
float Ridged(float x, float y, uint32_t seed, int octaves = 5) {
  float sum = 0, amplitude = 0.5f, weight = 1;
  for (int i = 0; i < octaves; ++i) {
    float n = 1 - std::fabs(Noise(x, y, seed + 77 * i));
    n *= n * weight;
    weight = Clamp01(n * 2);
    sum += n * amplitude;
    amplitude *= 0.5f;
    x = x * 2.1f + 5.3f;
    y = y * 2.1f + 1.7f;
  }
  return sum;
}

// Distances to the nearest and second-nearest of jittered cell points.
struct Cells {
  float f1, f2;
  uint32_t id;
};
Cells Voronoi(float x, float y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  Cells c{9, 9, 0};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      uint32_t h = Hash(ix + dx, iy + dy, seed);
      float px = ix + dx + (h & 0xFFFF) / 65536.f, py = iy + dy + (h >> 16) / 65536.f;
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < c.f1) {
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
  float t = Clamp01(Dot(p - a, ab) / std::max(Dot(ab, ab), 1e-9f));
  if (along) *along = t;
  return Length(p - (a + ab * t));
}

// Signed distance to a closed polygon: negative inside.
float PolygonDistance(V2 p, const std::vector<V2>& v) {
  float d = 1e9f;
  bool inside = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    d = std::min(d, SegmentDistance(p, v[j], v[i]));
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
      inside = !inside;
    }
  }
  return inside ? -d : d;
}

// Coverage of a pixel by a shape whose signed distance (in pixels) is d.
float Cover(float d) { return Clamp01(0.5f - d); }

float SmoothMin(float a, float b, float k) {
  float h = Clamp01(0.5f + 0.5f * (b - a) / k);
  return Mix(b, a, h) - k * h * (1 - h);
}

// A point on a Catmull-Rom curve through `p`, t from 0 to 1 over the whole curve.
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

// A curve sampled into short segments, with its running length.
struct Path {
  std::vector<V2> points;
  std::vector<float> length;  // from the start to each point
};
Path SamplePath(const std::vector<V2>& controls, int steps) {
  Path path;
  for (int i = 0; i <= steps; ++i) {
    V2 q = CurvePoint(controls, static_cast<float>(i) / steps);
    path.length.push_back(path.points.empty() ? 0 : path.length.back() +
                                                        Length(q - path.points.back()));
    path.points.push_back(q);
  }
  return path;
}

// The nearest point of a path: distance, position along it (0..1) and the side (+1 / -1).
struct PathHit {
  float distance = 1e9f, t = 0, side = 1;
  V2 tangent{1, 0};
};
PathHit NearestOnPath(const Path& path, V2 p) {
  PathHit hit;
  for (size_t i = 0; i + 1 < path.points.size(); ++i) {
    float u;
    float d = SegmentDistance(p, path.points[i], path.points[i + 1], &u);
    if (d < hit.distance) {
      V2 ab = path.points[i + 1] - path.points[i];
      hit.distance = d;
      hit.t = Mix(path.length[i], path.length[i + 1], u) / path.length.back();
      hit.tangent = ab * (1 / std::max(Length(ab), 1e-6f));
      hit.side = (ab.x * (p.y - path.points[i].y) - ab.y * (p.x - path.points[i].x)) < 0 ? -1 : 1;
    }
  }
  return hit;
}

// ---------------------------------------------------------------- canvas

struct Canvas {
  int width, height;
  std::vector<Rgb> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    Rgb& p = At(x, y);
    p = Mix(p, c, std::min(alpha, 1.f));
  }
  void Add(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    At(x, y) = At(x, y) + c;
  }
};

// Runs `paint(x, y, pixel)` over the canvas rows y0..y1 and columns x0..x1 (clipped).
template <typename F>
void Paint(Canvas& cv, int x0, int y0, int x1, int y1, F paint) {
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
        static_cast<int>(c.x + radius), static_cast<int>(c.y + radius),
        [&](int x, int y, Rgb& p) {
          float d = Length(V2{x + 0.5f, y + 0.5f} - c) / radius;
          if (d < 1) p = p + colour * std::pow(1 - d, power);
        });
}

// A four-pointed sparkle with a hot core.
void Sparkle(Canvas& cv, V2 c, float size, Rgb colour) {
  Paint(cv, static_cast<int>(c.x - size), static_cast<int>(c.y - size),
        static_cast<int>(c.x + size), static_cast<int>(c.y + size), [&](int x, int y, Rgb& p) {
          float dx = std::fabs(x + 0.5f - c.x) / size, dy = std::fabs(y + 0.5f - c.y) / size;
          float ray = std::max(0.f, 1 - dx) * std::max(0.f, 1 - dy * 14) +
                      std::max(0.f, 1 - dy) * std::max(0.f, 1 - dx * 14);
          float core = std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy) * 3);
          p = p + colour * (ray * ray + core * core * 1.5f);
        });
}

// ---------------------------------------------------------------- lettering

// Angular capitals on a 4 x 6 grid, y downwards: polylines separated by '|'.
struct Glyph {
  char c;
  const char* strokes;
  float width;
};
constexpr Glyph kGlyphs[] = {
    {'A', "0,6 0,2 2,0 4,2 4,6|0,3.6 4,3.6", 4},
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
    if (!g) continue;
    std::vector<V2> line;
    auto flush = [&] {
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
      float gx = std::strtof(s, &end);
      float gy = std::strtof(end + 1, &end);
      s = end;
      while (*s == ' ') ++s;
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
  return x - spacing;
}

// The strokes of a line centred on x = `centre`, its top at `top`.
std::vector<Segment> CentredText(const char* text, float centre, float top, float scale,
                                 float spacing, float slant = 0) {
  float w = (TextWidth(text, spacing) + slant * 6) * scale;
  return TextStrokes(text, {centre - w / 2, top}, scale, spacing, slant);
}

float StrokesDistance(const std::vector<Segment>& strokes, V2 p) {
  float d = 1e9f;
  for (const auto& s : strokes) d = std::min(d, SegmentDistance(p, s.a, s.b));
  return d;
}

// Bounds of strokes, grown by `margin`.
void StrokeBounds(const std::vector<Segment>& s, float margin, int* x0, int* y0, int* x1,
                  int* y1) {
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
  StrokeBounds(strokes, half + outline + bevel + std::max(std::fabs(shadowOffset.x),
                                                            std::fabs(shadowOffset.y)) + 3,
               &x0, &y0, &x1, &y1);
  Paint(cv, x0, y0, x1, y1, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float ds = StrokesDistance(strokes, q - shadowOffset) - half - outline;
    if (shadowAlpha > 0) p = Mix(p, Rgb{0, 0, 0}, shadowAlpha * Clamp01(0.5f - ds / 3));
    float d = StrokesDistance(strokes, q) - half;
    if (d - outline > 1) return;
    p = Mix(p, edge, Cover(d - outline));
    if (d > 1) return;
    // The slope of the bevel: the gradient of the distance, steeper near the edge.
    float e = 0.7f;
    float gx = StrokesDistance(strokes, q + V2{e, 0}) - StrokesDistance(strokes, q - V2{e, 0});
    float gy = StrokesDistance(strokes, q + V2{0, e}) - StrokesDistance(strokes, q - V2{0, e});
    float depth = Clamp01(-d / bevel);
    float slope = (1 - depth) * 1.6f;
    V3 n = Normalise(V3{gx / (2 * e) * slope, gy / (2 * e) * slope, 1});
    p = Mix(p, shade(q, n, depth), Cover(d));
  });
}

// ---------------------------------------------------------------- sky things

void Starfield(Canvas& cv, uint32_t seed, int count, float brightness) {
  Dice dice{seed};
  for (int i = 0; i < count; ++i) {
    float x = dice.Range(0, cv.width), y = dice.Range(0, cv.height);
    float m = dice.Next();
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
      float z = 2600 / dy;
      float u = (x + 0.5f - w / 2.f) * z / 260;
      float v = z;
      float lx = std::fabs(u - std::round(u)), lz = std::fabs(v / 3 - std::round(v / 3));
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
    std::vector<V2> shard = {centre + V2{std::cos(a - spread), std::sin(a - spread)} * 30,
                             centre + V2{std::cos(a), std::sin(a)} * len,
                             centre + V2{std::cos(a + spread), std::sin(a + spread)} * 30};
    Paint(cv, 0, 0, w - 1, h - 1, [&](int x, int y, Rgb& p) {
      V2 q{x + 0.5f, y + 0.5f};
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
    float t = (q.y - top) / height + r.y * 0.55f;
    static const Stop metal[] = {{0, 0x2040A0}, {0.25f, 0x80B8FF}, {0.47f, 0xF4F8FF},
                                 {0.5f, 0x302018}, {0.62f, 0x805028}, {0.85f, 0xF0C060},
                                 {1, 0xFFF0C0}};
    Rgb c = Ramp(metal, t);
    float spec = std::pow(Clamp01(Dot(n, Normalise(V3{-0.5f, -0.6f, 1}))), 24);
    c = c + Rgb{1, 1, 1} * spec * 0.7f;
    return c * (0.75f + 0.25f * depth);
  };
  auto total = CentredText("TOTAL", w / 2.f, 34, 9.5f, 1.9f, 0.18f);
  Letters(cv, total, 7.5f, 6.5f, 2.5f, Hex(0x100408), {4, 5}, 0.7f,
          [&](V2 q, V3 n, float depth) { return chrome(q, n, depth, 28, 70); });
  auto aggressive = CentredText("AGGRESSIVE", w / 2.f, 116, 4.6f, 1.9f, 0.18f);
  Letters(cv, aggressive, 3.2f, 3, 1.5f, Hex(0x100408), {3, 3}, 0.7f,
          [&](V2 q, V3 n, float depth) {
            V3 r = Reflect(V3{0, 0, -1}, n);
            float t = (q.y - 118) / 38 + r.y * 0.5f;
            static const Stop fire[] = {{0, 0xFFF8D0}, {0.4f, 0xFFB030}, {0.55f, 0xB01010},
                                        {0.8f, 0xFF6020}, {1, 0xFFE080}};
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
    V2 dir = Rotate(V2{0, -1}, u * 1.1f);
    float len = 70 + 40 * (1 - u * u);
    std::vector<V2> ctl = {base, base + dir * (len * 0.5f),
                           base + Rotate(dir, u * 0.6f) * len};
    for (int k = 0; k < 60; ++k) {
      float t = k / 59.f;
      V2 q = CurvePoint(ctl, t);
      Glow(cv, q, 3.2f - 2.4f * t, Hex(0xC8A0FF) * (0.6f * (1 - t)), 1.2f);
    }
  }
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float t = top(q.x), b = bottom(q.x);
    float inside = std::min(q.y - t, b - q.y);  // pixels into the opening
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
        float phase = 2 * a - 3.4f * std::log(std::max(rr, 1.f) / 20);
        float warp = Fbm(q.x / 25, q.y / 25, 44, 4) * 1.2f;
        float arm = Clamp01(std::cos(phase + warp) * 0.5f + 0.5f);
        float lane = Clamp01(std::cos(phase + warp - 0.9f) * 0.5f + 0.5f);
        float clumps = Smooth(0.15f, 0.8f, Fbm(q.x / 7, q.y / 7, 41, 4));
        float inner = std::exp(-(rr - pupil) / 22);
        Rgb galaxy = Hex(0x070A22) + Hex(0x5078FF) * (std::pow(arm, 2.5f) * 0.95f) +
                     Hex(0xC0D8FF) * (std::pow(arm, 8.f) * 0.6f) +
                     Hex(0xFF5AA8) * (std::pow(arm, 3.f) * clumps * clumps * 0.8f) +
                     Hex(0xFFD890) * (inner * 1.2f);
        galaxy = galaxy * (1 - 0.55f * std::pow(lane, 6.f) * (1 - inner));
        if (Random01(x, y, 45) > 0.992f) galaxy = galaxy + Hex(0xFFFFFF) * 0.6f;
        // A dark ring at the edge of the iris.
        galaxy = galaxy * (0.35f + 0.65f * Smooth(iris, iris - 16, rr));
        c = Mix(c, galaxy, Cover(rr - iris));
        if (rr < pupil + 14) {
          // The pupil, a black hole ringed by its glowing disc.
          float ring = std::exp(-std::pow((rr - pupil - 3) / 4.5f, 2));
          c = c + Hex(0xFFB060) * (ring * 1.3f);
          c = Mix(c, Rgb{0, 0, 0}, Cover(rr - pupil));
        }
      }
      // The window of light on the cornea.
      V2 hl = (q - (eye + V2{-52, -48})) * (1 / 1.f);
      float spot = std::exp(-(hl.x * hl.x / 900 + hl.y * hl.y / 260));
      c = c + Rgb{1, 1, 1} * (spot * 0.7f);
      p = Mix(p, c, Cover(-inside + 0.5f));
    }
    p = p + Hex(0xFF60C0) * (rim * 0.8f) + Hex(0xFFD0A0) * (rim * rim * 0.5f);
  });
  // A ringed planet in the foreground and a small moon.
  V2 planet{108, 392};
  const float pr = 70;
  auto ringAt = [&](V2 q, bool front) {
    V2 d = Rotate(q - planet, -0.35f);
    float e = std::sqrt(d.x * d.x + d.y * d.y * 16);
    float band = Smooth(95, 100, e) * Smooth(150, 140, e) * (0.6f + 0.4f * std::sin(e * 0.9f));
    return (front == (d.y > 0)) ? band : 0.f;
  };
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    p = Mix(p, Hex(0xE0C8A0), ringAt(q, false) * 0.8f);
    V2 d = q - planet;
    float r = Length(d);
    if (r < pr + 1) {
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
  Relief(int w, int ht) : width(w), height(ht), h(static_cast<size_t>(w) * ht, 0),
                          material(static_cast<size_t>(w) * ht, 0) {}
  float& H(int x, int y) { return h[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const {
    x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
    return h[static_cast<size_t>(y) * width + x];
  }
  // The surface normal from the slopes of the heights.
  V3 Normal(int x, int y) const {
    float gx = (At(x + 1, y) - At(x - 1, y)) * 0.5f, gy = (At(x, y + 1) - At(x, y - 1)) * 0.5f;
    return Normalise(V3{-gx, -gy, 1});
  }
};

// "Metal": a steel plate with tread-plate borders, rivets and an embossed name.
void DrawMetal(Canvas& cv) {
  const int w = cv.width, h = cv.height;
  Relief relief(w, h);
  enum : uint8_t { kBrushed, kTread, kRivet, kLetters, kGroove };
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
        int cx = static_cast<int>(std::floor(q.x / cell)), cy = static_cast<int>(std::floor(q.y / cell));
        V2 c{(cx + 0.5f) * cell, (cy + 0.5f) * cell};
        V2 d = Rotate(q - c, ((cx + cy) % 2 == 0 ? 1 : -1) * kPi / 4);
        float e = std::sqrt(d.x * d.x / 36 + d.y * d.y / 2.2f);
        height = 2.2f * Smooth(1.05f, 0.6f, e) + Noise(q.x / 3, q.y / 3, 7) * 0.05f;
      } else {
        m = kBrushed;
        height = Noise(q.x / 90, q.y / 0.9f, 3) * 0.08f;
        // Rivets along the plate's edges.
        float ry = q.y < (stripTop + stripBottom) / 2.f ? stripTop + 11 : stripBottom - 10;
        float rx = std::round((q.x - 12) / 37) * 37 + 12;
        float rd = Length(q - V2{rx, ry});
        if (rd < 5) {
          m = kRivet;
          height = 3.2f * std::sqrt(1 - rd * rd / 25);
        }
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
        height = -2 * (1 - seam / 2);
      }
    }
  }
  const V3 light = Normalise(V3{-0.55f, -0.7f, 0.75f});
  const V3 half = Normalise(light + V3{0, 0, 1});
  PaintAll(cv, [&](int x, int y, Rgb& p) {
    V3 n = relief.Normal(x, y);
    uint8_t m = relief.material[static_cast<size_t>(y) * w + x];
    float diffuse = Clamp01(Dot(n, light));
    float spec = std::pow(Clamp01(Dot(n, half)), m == kBrushed ? 12.f : 40.f);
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
    p = base * (0.45f + 0.75f * diffuse) + Rgb{1, 0.97f, 0.9f} * (spec * 0.55f);
    if (m == kGroove) p = p * 0.6f;
  });
  // Fine scratches across the plate.
  Dice dice{91};
  for (int i = 0; i < 40; ++i) {
    V2 a{dice.Range(0, w), dice.Range(stripTop + 3, stripBottom - 3)};
    V2 b = a + Rotate(V2{dice.Range(8, 40), 0}, dice.Range(-0.5f, 0.5f));
    float bright = dice.Range(0.05f, 0.16f);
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
}  // namespace

namespace {

// ---------------------------------------------------------------- to 256 colours

using Palette = std::vector<std::array<uint8_t, 3>>;  // 6-bit levels

int Level6(float v) { return static_cast<int>(Clamp(v, 0, 1) * 63 + 0.5f); }
uint32_t Key6(int r, int g, int b) { return static_cast<uint32_t>(r << 12 | g << 6 | b); }

struct Bucket {
  uint32_t key;
  uint32_t count;
};

// Median cut over the picture's 6-bit colours; entry 0 is black.
Palette MedianCut(const std::vector<Bucket>& colours) {
  auto channel = [](uint32_t key, int c) { return static_cast<int>(key >> (12 - 6 * c) & 63); };
  struct Box {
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
    if (e - b < 2) return 0.0;
    double err = 0;
    for (int c = 0; c < 3; ++c) err += sq[c] - sum[c] * sum[c] / n;
    return err;
  };
  std::vector<Box> boxes = {{0, items.size(), score(0, items.size())}};
  while (boxes.size() < 255) {
    size_t pick = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
      if (boxes[i].score > boxes[pick].score) pick = i;
    }
    Box box = boxes[pick];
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
      if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
    }
    std::sort(items.begin() + box.begin, items.begin() + box.end,
              [&](const Bucket& a, const Bucket& b) {
                int va = channel(a.key, axis), vb = channel(b.key, axis);
                return va != vb ? va < vb : a.key < b.key;
              });
    uint64_t total = 0, half = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += items[i].count;
    size_t cut = box.begin + 1;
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
    return 3 * a[0] + 6 * a[1] + a[2] < 3 * b[0] + 6 * b[1] + b[2];
  });
  while (palette.size() < 256) palette.push_back({0, 0, 0});
  return palette;
}

pngio::Image Quantise(const Canvas& cv) {
  std::vector<uint32_t> counts(1 << 18, 0);
  for (const Rgb& p : cv.pixels) ++counts[Key6(Level6(p.r), Level6(p.g), Level6(p.b))];
  std::vector<Bucket> colours;
  for (uint32_t k = 0; k < counts.size(); ++k) {
    if (counts[k]) colours.push_back({k, counts[k]});
  }
  Palette palette = MedianCut(colours);
  std::vector<int16_t> nearest(1 << 18, -1);
  auto lookup = [&](int r, int g, int b) {
    int16_t& slot = nearest[Key6(r, g, b)];
    if (slot < 0) {
      int best = 0, bestD = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        int dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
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
  std::vector<std::array<float, 3>> error(static_cast<size_t>(cv.width + 2) * 2, {0, 0, 0});
  for (int y = 0; y < cv.height; ++y) {
    auto* here = &error[static_cast<size_t>(y % 2) * (cv.width + 2) + 1];
    auto* below = &error[static_cast<size_t>((y + 1) % 2) * (cv.width + 2) + 1];
    for (int x = -1; x <= cv.width; ++x) below[x] = {0, 0, 0};
    bool forward = y % 2 == 0;
    for (int i = 0; i < cv.width; ++i) {
      int x = forward ? i : cv.width - 1 - i, step = forward ? 1 : -1;
      const Rgb& p = cv.pixels[static_cast<size_t>(y) * cv.width + x];
      float want[3] = {Clamp(p.r, 0, 1) * 63 + here[x][0], Clamp(p.g, 0, 1) * 63 + here[x][1],
                       Clamp(p.b, 0, 1) * 63 + here[x][2]};
      int q[3];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<int>(Clamp(std::round(want[c]), 0, 63));
      int index = lookup(q[0], q[1], q[2]);
      image.pixels[static_cast<size_t>(y) * cv.width + x] = static_cast<uint8_t>(index);
      for (int c = 0; c < 3; ++c) {
        float e = Clamp((want[c] - palette[index][c]) * 0.8f, -6, 6);
        here[x + step][c] += e * 7 / 16;
        below[x - step][c] += e * 3 / 16;
        below[x][c] += e * 5 / 16;
        below[x + step][c] += e * 1 / 16;
      }
    }
  }
  for (const auto& c : palette) {
    image.palette.push_back({static_cast<uint8_t>((c[0] * 255 + 31) / 63),
                             static_cast<uint8_t>((c[1] * 255 + 31) / 63),
                             static_cast<uint8_t>((c[2] * 255 + 31) / 63)});
  }
  return image;
}

struct Picture {
  const char* name;
  int width, height;
  void (*draw)(Canvas&);
};

const Picture kPictures[] = {
    {"totalagr", 320, 256, DrawTotalAggressive},
    {"eyeunivr", 640, 480, DrawEyeUniverse},
    {"metal", 320, 200, DrawMetal},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkscene OUTDIR [NAME...]\n");
    return 2;
  }
  std::string dir = argv[1];
  for (const auto& picture : kPictures) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], picture.name) == 0;
    if (!wanted) continue;
    Canvas cv(picture.width, picture.height);
    picture.draw(cv);
    std::string error = pngio::WriteIndexedPng(dir + "/" + picture.name + ".png", Quantise(cv));
    if (!error.empty()) {
      std::fprintf(stderr, "mkscene: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
