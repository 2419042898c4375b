// "Eyeunivr": an eye opening in deep space, a spiral galaxy for its iris.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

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
  const int w = cv.w, h = cv.h;
  const V2 eye{320, 240};
  const float halfWidth = 270, upper = 125, lower = 105;
  cv.PaintAll([&](int x, int y, Rgb& p) {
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
    std::vector<V2> ctl = {base, base + dir * (len * 0.5f), base + Rotate(dir, u * 0.6f) * len};
    for (int k = 0; k < 60; ++k) {
      float t = k / 59.f;
      V2 q = CurvePoint(ctl, t);
      Glow(cv, q, 3.2f - 2.4f * t, Hex(0xC8A0FF) * (0.6f * (1 - t)), 1.2f);
    }
  }
  cv.PaintAll([&](int x, int y, Rgb& p) {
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
  cv.PaintAll([&](int x, int y, Rgb& p) {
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
  cv.Paint(520, 38, 600, 118, [&](int x, int y, Rgb& p) {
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

std::string Draw(const std::string& dir) {
  Canvas cv(640, 480);
  DrawEyeUniverse(cv);
  return WriteScene(dir, "eyeunivr", cv);
}

}  // namespace

const Picture kPicture("eyeunivr", Draw);

}  // namespace paint
