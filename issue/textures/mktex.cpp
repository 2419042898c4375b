// mktex: draws the rotozoom demo's two textures as 256 x 256 true-colour PNGs.
//
//   mktex OUTDIR      writes OUTDIR/Dryp256.png and OUTDIR/Cicl256.png
//
// Both tile without a seam: everything is drawn on a torus (coordinates wrap at 256, waves have
// whole numbers of periods across the tile), because the demo repeats the texture endlessly.
// "Dryp": glossy paint in running colours, dripping down in streaks with round drops.
// "Cicl": a ginger cat's face on a striped wallpaper with paw prints; the tip of its nose is
// the texel the demo turns about.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "issue/paint.h"
#include "pngio/pngio.h"

namespace {

constexpr int kSide = 256;
constexpr float kTau = 2 * kPi;
constexpr int kSamples = 4;  // per axis, for edges without stairs

// The shortest difference between two coordinates on the wrapping tile.
float Wrap(float d) {
  d = std::fmod(d, static_cast<float>(kSide));
  if (d > kSide / 2) d -= kSide;
  if (d < -kSide / 2) d += kSide;
  return d;
}
V2 WrapDelta(V2 p, V2 centre) {
  return {Wrap(p.x - centre.x), Wrap(p.y - centre.y)};
}

// Value noise with a period of the whole tile: `cells` lattice cells across.
float TileNoise(float x, float y, int cells, uint32_t seed) {
  float fx = x * cells / kSide, fy = y * cells / kSide;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - ix, ty = fy - iy;
  auto at = [&](int i, int j) {
    i = ((i % cells) + cells) % cells;
    j = ((j % cells) + cells) % cells;
    return (Hash(seed ^ Hash(static_cast<uint32_t>(i * 7919 + j * 104729))) & 0xFFFF) / 65535.f;
  };
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  return Mix(Mix(at(ix, iy), at(ix + 1, iy), tx), Mix(at(ix, iy + 1), at(ix + 1, iy + 1), tx), ty);
}

uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
}

template <typename Shade>
pngio::RgbImage Paint(Shade shade) {
  pngio::RgbImage image;
  image.width = image.height = kSide;
  image.rgb.resize(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      Rgb sum;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          sum = sum + shade(V2{x + (i + 0.5f) / kSamples, y + (j + 0.5f) / kSamples});
        }
      }
      sum = sum * (1.f / (kSamples * kSamples));
      uint8_t* out = &image.rgb[(y * kSide + x) * 3];
      out[0] = Byte(sum.r);
      out[1] = Byte(sum.g);
      out[2] = Byte(sum.b);
    }
  }
  return image;
}

// --- Dryp: dripping paint -------------------------------------------------------------------

// A rainbow that runs round: magenta, orange, yellow, green, cyan, blue.
Rgb Rainbow(float t) {
  static const Rgb kStops[] = {Hex(0xE0207A), Hex(0xFF7A1A), Hex(0xFFD23A), Hex(0x3FD05A),
                               Hex(0x1FC8D8), Hex(0x3050E0), Hex(0x8A2BD0), Hex(0xE0207A)};
  constexpr int n = sizeof kStops / sizeof kStops[0] - 1;
  t -= std::floor(t);
  float f = t * n;
  int i = static_cast<int>(f);
  if (i >= n) i = n - 1;
  return Mix(kStops[i], kStops[i + 1], Smooth(0, 1, f - i));
}

// The paint's colour phase: swirling waves of whole periods across the tile.
float PaintPhase(V2 p) {
  float t = p.x / kSide * kTau, s = p.y / kSide * kTau;
  float v = 0.45f * std::sin(2 * t + 1.4f * std::sin(s + 0.5f)) +
            0.35f * std::sin(3 * s + 1.2f * std::cos(t)) +
            0.25f * std::sin(t + 2 * s + 0.9f * std::sin(2 * t - s)) +
            0.5f * TileNoise(p.x, p.y, 8, 11);
  return v * 0.5f;
}

struct Drip {
  float x, top, length, width;
};

std::vector<Drip> Drips() {
  std::vector<Drip> drips;
  for (uint32_t i = 0; i < 17; ++i) {
    uint32_t h = Hash(i * 2654435761u + 17);
    Drip d;
    d.x = (i * 256.f / 17) + (h & 7);
    d.top = static_cast<float>((h >> 3) & 255);
    d.length = 16 + ((h >> 11) & 127) * 0.8f;
    d.width = 2.5f + ((h >> 18) & 7) * 0.55f;
    drips.push_back(d);
  }
  return drips;
}

// How far p lies inside a drip (0 outside, 1 on its middle line), where across it (-1 to 1),
// and how far it has come out of the paint above (0 to 1).
float InDrip(const Drip& d, V2 p, float* across, float* emerged) {
  float dx = Wrap(p.x - d.x);
  float along = Wrap(p.y - d.top);
  float bulb = d.width * 1.45f;
  if (along < -2 || along > d.length + bulb) return 0;
  // The streak narrows as it runs and swells into a round drop at its end.
  float streakWidth = d.width * (0.8f + 0.2f * (1 - Clamp01(along / d.length)));
  float streak = along <= d.length ? 1 - std::fabs(dx) / streakWidth : 0;
  float r = std::sqrt(dx * dx + (along - d.length) * (along - d.length));
  float drop = 1 - r / bulb;
  *emerged = Smooth(-2, 16, along);
  if (drop > streak) {
    *across = dx / bulb;
    return drop;
  }
  *across = dx / streakWidth;
  return streak;
}

Rgb DrypAt(V2 p) {
  static const std::vector<Drip> drips = Drips();
  float phase = PaintPhase(p);
  // Glossy paint: light from the upper left on the waves of the colour phase.
  float e = 0.75f;
  float gx = (PaintPhase({p.x + e, p.y}) - PaintPhase({p.x - e, p.y})) / (2 * e);
  float gy = (PaintPhase({p.x, p.y + e}) - PaintPhase({p.x, p.y - e})) / (2 * e);
  float light = Clamp(0.5f - 18 * (gx + gy), 0, 1);
  Rgb colour = Rainbow(phase) * (0.72f + 0.4f * light);
  colour = Mix(colour, Rgb{1, 1, 1}, 0.5f * std::pow(light, 6.f));
  for (const Drip& d : drips) {
    float across = 0, emerged = 0;
    float inside = InDrip(d, p, &across, &emerged);
    if (inside <= 0) continue;
    // The drip carries the colour where it started, rounded like a tube of liquid.
    Rgb c = Rainbow(PaintPhase({d.x, d.top}) + 0.08f);
    float edge = Smooth(0, 0.18f, inside) * emerged;
    float shade = 0.55f + 0.45f * std::sqrt(Clamp01(1 - across * across));
    Rgb drip = c * shade;
    float highlight = std::exp(-std::pow((across + 0.35f) * 4.5f, 2.f));
    drip = Mix(drip, Rgb{1, 1, 1}, 0.7f * highlight);
    // A dark rim where the drip lies on the paint.
    colour = Mix(colour * (1 - 0.4f * emerged * Smooth(0, 0.1f, inside)), drip, edge);
  }
  return colour;
}

// --- Cicl: the cat ----------------------------------------------------------------------------

// Signed distance to an ellipse, good enough near its edge.
float Ellipse(V2 p, V2 c, float rx, float ry) {
  V2 d = p - c;
  float k = std::sqrt((d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry));
  return (k - 1) * std::min(rx, ry);
}

float Segment(V2 p, V2 a, V2 b) {
  V2 pa = p - a, ba = b - a;
  float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
  return Length(pa - ba * h);
}

// Signed distance to a triangle (negative inside).
float Triangle(V2 p, V2 a, V2 b, V2 c) {
  auto side = [&](V2 u, V2 v) {
    V2 e = v - u, w = p - u;
    return (e.x * w.y - e.y * w.x) / Length(e);
  };
  float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
  bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  float d = std::min({Segment(p, a, b), Segment(p, b, c), Segment(p, c, a)});
  return inside ? -d : d;
}

// Coverage of a shape from its signed distance, a pixel wide.
float Fill(float distance) {
  return Clamp01(0.5f - distance);
}

Rgb Wallpaper(V2 p) {
  // Diagonal stripes, three periods across the tile each way.
  float stripe = std::sin((p.x + p.y) / kSide * kTau * 3);
  Rgb base = Mix(Hex(0x3B2A5C), Hex(0x4A3A78), Smooth(-0.2f, 0.2f, stripe));
  // Paw prints on a staggered lattice of 64 pixels, each turned its own way.
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      V2 centre{i * 64.f + (j % 2) * 32.f + 16, j * 64.f + 20};
      V2 d = WrapDelta(p, centre);
      if (std::fabs(d.x) > 20 || std::fabs(d.y) > 20) continue;
      float turn = ((Hash(static_cast<uint32_t>(i * 4 + j)) & 255) / 255.f - 0.5f) * 1.6f;
      V2 q = Rotate(d, turn);
      float pad = Ellipse(q, {0, 4}, 7.5f, 6.2f);
      float toes = std::min({Ellipse(q, {-8, -5}, 3.2f, 3.8f), Ellipse(q, {-3, -10}, 3.2f, 3.8f),
                             Ellipse(q, {3, -10}, 3.2f, 3.8f), Ellipse(q, {8, -5}, 3.2f, 3.8f)});
      base = Mix(base, Hex(0xD98FB8), 0.85f * Fill(std::min(pad, toes)));
    }
  }
  return base;
}

Rgb CiclAt(V2 p) {
  Rgb c = Wallpaper(p);
  const V2 nose{128, 128};
  V2 head{128, 124};
  // Ears, then the head over them.
  V2 earL[3] = {{64, 96}, {76, 38}, {112, 72}}, earR[3] = {{192, 96}, {180, 38}, {144, 72}};
  float ears =
      std::min(Triangle(p, earL[0], earL[1], earL[2]), Triangle(p, earR[0], earR[1], earR[2]));
  float innerEars = std::min(Triangle(p, {74, 88}, {79, 52}, {102, 74}),
                             Triangle(p, {182, 88}, {177, 52}, {154, 74}));
  float face = Ellipse(p, head, 72, 58);
  Rgb ginger = Hex(0xF08A2C), dark = Hex(0xB85A14), cream = Hex(0xFFE7C4);
  float outline = std::min(ears, face);
  c = Mix(c, Hex(0x2A1606), Fill(outline - 2.2f));
  c = Mix(c, ginger, Fill(ears));
  c = Mix(c, Hex(0xF7A8B8), Fill(innerEars));
  // Fur shading: lighter towards the top left.
  float fur = Clamp01(0.85f + (head.y - p.y) / 260 + (head.x - p.x) / 600);
  Rgb headColour = ginger * fur;
  // Tabby stripes on the forehead and the cheeks.
  V2 d = p - head;
  float forehead = 1 - Smooth(0, 1, Clamp01((d.y + 58) / 34));
  float stripes = Smooth(0.55f, 0.8f, std::sin(d.x * 0.19f) * 0.5f + 0.5f) * forehead *
                  (1 - Smooth(20, 34, std::fabs(d.x)));
  float cheeks = Smooth(0.6f, 0.85f, std::sin(d.y * 0.28f + 1) * 0.5f + 0.5f) *
                 Smooth(48, 62, std::fabs(d.x)) * (1 - Smooth(8, 30, std::fabs(d.y)));
  headColour = Mix(headColour, dark, 0.8f * std::max(stripes, cheeks));
  c = Mix(c, headColour, Fill(face));
  // The muzzle: two cream puffs under the nose and a cream chin.
  float muzzle = std::min({Ellipse(p, {114, 142}, 19, 14), Ellipse(p, {142, 142}, 19, 14),
                           Ellipse(p, {128, 160}, 16, 10)});
  c = Mix(c, cream, Fill(muzzle));
  // Eyes: green with a slit pupil and a glint.
  for (float ex : {98.f, 158.f}) {
    V2 e{ex, 110};
    float eye = Ellipse(p, e, 15, 13);
    c = Mix(c, Hex(0x2A1606), Fill(eye - 1.8f));
    Rgb iris = Mix(Hex(0x9BE23A), Hex(0x3A9A20), Clamp01((p.y - e.y + 13) / 26));
    c = Mix(c, iris, Fill(eye));
    c = Mix(c, Hex(0x120A04), Fill(Ellipse(p, e, 3.4f, 11.5f)));
    c = Mix(c, Rgb{1, 1, 1}, Fill(Ellipse(p, {ex - 5, 105}, 3.2f, 3.2f)));
  }
  // Nose, its tip at the centre of the tile.
  float noseShape = Triangle(p, {119, 121}, {137, 121}, nose);
  c = Mix(c, Hex(0x7A2A30), Fill(noseShape - 1.2f));
  c = Mix(c, Hex(0xF27A92), Fill(noseShape));
  // Mouth: two arcs from the nose.
  float mouth = std::min(std::fabs(Length(p - V2{120, 134}) - 8) + (p.y < 134 ? 10 : 0),
                         std::fabs(Length(p - V2{136, 134}) - 8) + (p.y < 134 ? 10 : 0));
  mouth = std::min(mouth, Segment(p, nose, {128, 136}));
  c = Mix(c, Hex(0x4A2410), Fill(mouth - 0.9f));
  // Whiskers reach over the edge of the face.
  for (int side : {-1, 1}) {
    for (int k = 0; k < 3; ++k) {
      V2 a{128 + side * 24.f, 142.f + k * 5};
      V2 b{128 + side * 98.f, 126.f + k * 14};
      c = Mix(c, Rgb{0.98f, 0.97f, 0.92f}, 0.95f * Fill(Segment(p, a, b) - 0.45f));
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktex OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  const struct {
    const char* name;
    Rgb (*shade)(V2);
  } kTextures[] = {{"Dryp256.png", DrypAt}, {"Cicl256.png", CiclAt}};
  for (const auto& t : kTextures) {
    std::string error = pngio::WriteRgbPng(dir + "/" + t.name, Paint(t.shade));
    if (!error.empty()) {
      std::fprintf(stderr, "mktex: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
