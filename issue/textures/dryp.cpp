// "Dryp": glossy paint in running colours, dripping down in streaks with round drops.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/paint/noise.h"
#include "issue/paint/palette.h"
#include "issue/paint/picture.h"
#include "issue/paint/shapes.h"
#include "issue/textures/tile.h"

namespace paint {

namespace {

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

std::string Draw(const std::string& dir) {
  return WriteRgb(dir + "/Dryp256.png", Supersampled(DrypAt));
}

}  // namespace

const Picture kPicture("Dryp256", Draw);

}  // namespace paint
