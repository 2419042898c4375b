// "Metal": a steel plate with tread-plate borders, rivets and an embossed name.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// A relief to be lit: heights in pixels and a material number per pixel.
struct HeightMap {
  int width, height;
  std::vector<float> h;
  std::vector<uint8_t> material;
  HeightMap(int w, int ht)
      : width(w),
        height(ht),
        h(static_cast<size_t>(w) * ht, 0),
        material(static_cast<size_t>(w) * ht, 0) {}
  float& H(int x, int y) { return h[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const {
    // Clamping lets Normal ask for neighbours outside the picture: at x = 0 the left neighbour is
    // the pixel itself, so the slope there is halved instead of being read from before the row. H
    // has no such check.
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
  const int w = cv.w, h = cv.h;
  HeightMap relief(w, h);
  enum : uint8_t { kBrushed, kTread, kRivet, kLetters, kGroove };
  const int stripTop = 34, stripBottom = h - 35;
  Field letters = CentredCapitals(cv, "METAL", w / 2.f, 74, 8.2f, 1.7f, 0.12f, 6.2f, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      V2 q{x + 0.5f, y + 0.5f};
      float& height = relief.H(x, y);
      // height and m refer straight into relief, so a later branch replaces what an earlier one
      // wrote: letters win over rivets, and the seams win over everything.
      uint8_t& m = relief.material[static_cast<size_t>(y) * w + x];
      if (y < stripTop || y > stripBottom) {
        // Tread plate: raised lozenges, alternating their slant cell by cell.
        m = kTread;
        const float cell = 16;
        int cx = static_cast<int>(std::floor(q.x / cell)),
            cy = static_cast<int>(std::floor(q.y / cell));
        V2 c{(cx + 0.5f) * cell, (cy + 0.5f) * cell};
        V2 d = Rotate(q - c, ((cx + cy) % 2 == 0 ? 1 : -1) * kPi / 4);
        float e = std::sqrt(d.x * d.x / 36 + d.y * d.y / 2.2f);
        height = 2.2f * Smooth(1.05f, 0.6f, e) + Noise(q.x / 3, q.y / 3, 7) * 0.05f;
      } else {
        m = kBrushed;
        height = Noise(q.x / 90, q.y / 0.9f, 3) * 0.08f;
        // Rivets along the plate's edges.
        float ry = q.y < (stripTop + stripBottom) / 2.f ? stripTop + 11 : stripBottom - 10;
        // Rivets stand 37 pixels apart starting at x = 12, and this picks the nearest: q.x = 60
        // gives 48 / 37 = 1.3, which rounds to 1 and lands on 49.
        float rx = std::round((q.x - 12) / 37) * 37 + 12;
        float rd = Length(q - V2{rx, ry});
        if (rd < 5) {
          m = kRivet;
          // rd below 5 keeps the root real. The dome is 3.2 high in the middle and comes down to 0
          // at its rim.
          height = 3.2f * std::sqrt(1 - rd * rd / 25);
        }
        // letters.d is indexed with the canvas width as its row length, so the field must be as
        // wide as the canvas. Values below 0.5 are letter, and the groove takes the next two
        // pixels outside.
        float ld = letters.d[size_t(y) * w + x];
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
  cv.PaintAll([&](int x, int y, Rgb& p) {
    // Lighting is a second pass because Normal reads the heights on four sides, and those below
    // and to the right must have been written by then.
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
  Rng dice(91);
  for (int i = 0; i < 26; ++i) {
    V2 a{dice.Range(0, w), dice.Range(stripTop + 3, stripBottom - 3)};
    V2 b = a + Rotate(V2{dice.Range(8, 40), 0}, dice.Range(-0.5f, 0.5f));
    float bright = dice.Range(0.04f, 0.1f);
    for (int k = 0; k < 60; ++k) {
      V2 q = a + (b - a) * (k / 59.f);
      int px = static_cast<int>(q.x), py = static_cast<int>(q.y);
      // The material test keeps scratches on the brushed steel, so they seem to pass under letters
      // and rivets. The bounds have to be tested before it, because they protect the index.
      if (px >= 0 && px < w && py > stripTop + 2 && py < stripBottom - 2 &&
          relief.material[static_cast<size_t>(py) * w + px] == kBrushed) {
        cv.Add(px, py, Rgb{1, 1, 1} * bright);
      }
    }
  }
  Sparkle(cv, {68, 84}, 14, Hex(0xFFF0D0) * 0.8f);
  Sparkle(cv, {250, 112}, 10, Hex(0xFFFFFF) * 0.6f);
}

std::string Draw(const std::string& dir) {
  Canvas cv(320, 200);
  DrawMetal(cv);
  return WriteScene(dir, "metal", cv);
}

}  // namespace

const Picture kPicture("metal", Draw);

}  // namespace paint
