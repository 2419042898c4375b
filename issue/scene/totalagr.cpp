// totalagr
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// "Total Aggressive": a chrome logo over a burning horizon and a racing grid.
void DrawTotalAggressive(Canvas& cv) {
  const int w = cv.w, h = cv.h;
  const float horizon = 150;
  // Layers go down back to front, each blending with the pixels already there, so the order of the
  // steps below decides what hides what.
  cv.PaintAll([&](int x, int y, Rgb& p) {
    if (y < horizon) {
      static const Ramp sky{
          {0, 0x05020C}, {0.45f, 0x1A0630}, {0.8f, 0x6A0E2E}, {0.95f, 0xD04010}, {1, 0xFFB040}};
      p = sky.At(y / horizon);
      // Dividing x by 70 but y by 18 stretches the noise sideways into flat bands of cloud.
      float cloud = Fbm(x / 70.f, y / 18.f, 11, 5);
      p = p + Hex(0x501020) * (Smooth(0.1f, 0.7f, cloud) * Smooth(40, 140, y) * 0.6f);
    } else {
      // A floor that rushes towards the viewer, its grid lines glowing.
      float dy = y + 0.5f - horizon;
      // Perspective depth: the half pixel in dy keeps the divisor above zero. The first floor row
      // has dy 0.5 and z 5200; the bottom row, 255, has dy 105.5 and z about 25.
      float z = 2600 / dy;
      float u = (x + 0.5f - w / 2.f) * z / 260;
      float v = z;
      float lx = std::fabs(u - std::round(u)), lz = std::fabs(v / 3 - std::round(v / 3));
      // Lines widen with depth, so near the horizon they merge into an even glow instead of
      // flickering between pixels; fade then dims that glow to a quarter.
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
  // Stopping one row above the horizon clips the disc, which would otherwise reach down to row
  // 214.
  cv.Paint(0, 40, w - 1, static_cast<int>(horizon) - 1, [&](int x, int y, Rgb& p) {
    float d = Length(V2{x + 0.5f, y + 0.5f} - sun);
    float t = (y - (sun.y - 70)) / 70;
    // Bars start below t = 0.45. From t = 0.5 to t = 1 the cut grows from 1.75 to 3.5 rows while
    // the modulus shrinks from 12 to 9.
    bool bar = t > 0.45f && std::fmod(y - 40.f, 9.f + 6 * (1 - t)) < 3.5f * t;
    if (d < 70 && !bar) {
      static const Ramp sunColours{{0, 0xFFF080}, {0.5f, 0xFF9020}, {1, 0xE02050}};
      p = Mix(p, sunColours.At(Clamp01(t)), Cover(d - 70 + 0.5f));
    }
    // The halo is constant inside the disc, so the bars are tinted too, and fades outside the rim.
    p = p + Hex(0xFF5020) * (0.35f * std::exp(-std::max(0.f, d - 70) / 25));
  });
  Starfield(cv, 7, 120, 0.7f);
  // Spikes behind the logo, like shards of a blast.
  Rng dice(42);
  V2 centre{w / 2.f, 96};
  for (int i = 0; i < 22; ++i) {
    // The seed is fixed, so adding or reordering draws changes the later shards.
    float a = i * 2 * kPi / 22 + dice.Range(-0.1f, 0.1f);
    float len = dice.Range(80, 150);
    float spread = dice.Range(0.05f, 0.09f);
    std::vector<V2> shard = {centre + V2{std::cos(a - spread), std::sin(a - spread)} * 30,
                             centre + V2{std::cos(a), std::sin(a)} * len,
                             centre + V2{std::cos(a + spread), std::sin(a + spread)} * 30};
    cv.Paint(0, 0, w - 1, h - 1, [&](int x, int y, Rgb& p) {
      V2 q{x + 0.5f, y + 0.5f};
      // Skips the costly polygon test for far pixels; the margin of 2 leaves room for the soft
      // edge.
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
    // A bevel facing up reflects upwards, making r.y negative and moving t towards the sky
    // colours; a flat face uses height alone.
    float t = (q.y - top) / height + r.y * 0.55f;
    static const Ramp metal{{0, 0x2040A0},    {0.25f, 0x80B8FF}, {0.47f, 0xF4F8FF},
                            {0.5f, 0x302018}, {0.62f, 0x805028}, {0.85f, 0xF0C060},
                            {1, 0xFFF0C0}};
    Rgb c = metal.At(t);
    float shine = std::pow(Clamp01(Dot(n, Normalise(V3{-0.5f, -0.6f, 1}))), 24);
    c = c + Rgb{1, 1, 1} * shine * 0.7f;
    return c * (0.75f + 0.25f * depth);
  };
  // The 2.5 here is repeated in the Letters call, as is 1.5 for the second word.
  Field total = CentredCapitals(cv, "TOTAL", w / 2.f, 34, 9.5f, 1.9f, 0.18f, 7.5f, 2.5f + 4);
  Letters(cv, total, 6.5f, 2.5f, Hex(0x100408), {4, 5}, 0.7f,
          [&](V2 q, V3 n, float depth) { return chrome(q, n, depth, 28, 70); });
  Field aggressive =
      CentredCapitals(cv, "AGGRESSIVE", w / 2.f, 116, 4.6f, 1.9f, 0.18f, 3.2f, 1.5f + 4);
  Letters(cv, aggressive, 3, 1.5f, Hex(0x100408), {3, 3}, 0.7f, [&](V2 q, V3 n, float depth) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    float t = (q.y - 118) / 38 + r.y * 0.5f;
    static const Ramp fire{
        {0, 0xFFF8D0}, {0.4f, 0xFFB030}, {0.55f, 0xB01010}, {0.8f, 0xFF6020}, {1, 0xFFE080}};
    return fire.At(t) * (0.8f + 0.2f * depth);
  });
  // Sparkles come last so that no lettering covers them.
  Sparkle(cv, {92, 42}, 26, Hex(0xC0E0FF));
  Sparkle(cv, {258, 125}, 18, Hex(0xFFE0A0));
  Sparkle(cv, {183, 108}, 12, Hex(0xFFFFFF));
}

std::string Draw(const std::string& dir) {
  // The scene's fixed coordinates are laid out for this size.
  Canvas cv(320, 256);
  DrawTotalAggressive(cv);
  return WriteScene(dir, "totalagr", cv);
}

}  // namespace

// Const at namespace scope gives internal linkage, so other picture files can reuse the name
// kPicture.
const Picture kPicture("totalagr", Draw);

}  // namespace paint
