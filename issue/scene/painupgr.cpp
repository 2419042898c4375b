// "Pain": a steel name in barbed wire over cracked, glowing rock.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// "Pain": a steel name in barbed wire over cracked, glowing rock.
void DrawPain(Canvas& cv) {
  const int w = cv.w, h = cv.h;
  auto rockHeight = [](float x, float y) { return Fbm(x / 40, y / 40, 301, 5); };
  cv.PaintAll([&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    V2 warp{Fbm(q.x / 90, q.y / 90, 302, 3) * 30, Fbm(q.x / 90 + 5, q.y / 90, 303, 3) * 30};
    Cells c = Voronoi((q.x + warp.x) / 75, (q.y + warp.y) / 75, 304);
    float gap = c.f2 - c.f1;
    float e = 1.f;
    float gx = rockHeight(q.x + e, q.y) - rockHeight(q.x - e, q.y);
    float gy = rockHeight(q.x, q.y + e) - rockHeight(q.x, q.y - e);
    V3 n = Normalise(V3{-gx * 18, -gy * 18, 1});
    float light = Clamp01(Dot(n, Normalise(V3{-0.3f, -0.6f, 0.7f})));
    float grain = 0.5f + 0.5f * Fbm(q.x / 6, q.y / 6, 305, 3);
    Rgb rock = Mix(Hex(0x141010), Hex(0x3A3030), grain) * (0.3f + 0.9f * light);
    // The plates sink at their edges towards the cracks, where the heat shows through.
    rock = rock * Smooth(0.0f, 0.18f, gap);
    float heat = std::exp(-gap * 22) * (0.7f + 0.3f * Noise(q.x / 20, q.y / 20, 306));
    static const Ramp lava{
        {0, 0x000000}, {0.3f, 0x600800}, {0.6f, 0xE03000}, {0.85f, 0xFFA020}, {1, 0xFFF0A0}};
    p = rock + lava.At(heat);
    // A red haze deepening towards the bottom.
    p = p + Hex(0x400800) * (0.5f * y / h);
  });
  // Embers rising.
  Rng dice(311);
  for (int i = 0; i < 160; ++i) {
    V2 a{dice.Range(0, w), dice.Range(0, h)};
    float len = dice.Range(4, 20), size = dice.Range(0.8f, 2.2f);
    Rgb c = Mix(Hex(0xFF4010), Hex(0xFFD060), dice.Next());
    for (int k = 0; k < 12; ++k) {
      float t = k / 11.f;
      Glow(cv, a + V2{std::sin(t * 3 + a.x) * 2, t * len}, size * (1 - t * 0.7f) + 1,
           c * (0.8f * (1 - t)), 1.5f);
    }
  }
  // The name: heavy bevelled steel that mirrors the fire below.
  Field name = CentredCapitals(cv, "PAIN", w / 2.f, 150, 23, 2.1f, 0.1f, 14.5f, 8);
  auto steel = [&](V2 q, V3 n, float depth) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    float t = (q.y - 140) / 150 + r.y * 0.6f;
    static const Ramp metal{{0, 0x303848},     {0.2f, 0x8890A8},  {0.42f, 0xE8ECF4},
                            {0.48f, 0x202020}, {0.62f, 0x801808}, {0.82f, 0xFF6018},
                            {1, 0xFFD080}};
    Rgb c = metal.At(t);
    float shine = std::pow(Clamp01(Dot(n, Normalise(V3{-0.4f, -0.6f, 1}))), 30);
    // Scratches and dents in the steel.
    float wear = Fbm(q.x / 5, q.y / 30, 312, 3);
    c = c * (0.85f + 0.15f * wear) * (0.7f + 0.3f * depth);
    return c + Rgb{1, 1, 1} * shine * 0.8f;
  };
  Letters(cv, name, 12, 4, Hex(0x080404), {8, 10}, 0.75f, steel);
  Glow(cv, {w / 2.f, 360}, 300, Hex(0x300800), 1.2f);

  // Barbed wire: two strands twisted around each other along a sagging line.
  std::vector<V2> line = {{-20, 250}, {120, 196}, {300, 262}, {480, 200}, {660, 246}};
  Path wire = SamplePath(line, 400);
  struct Barb {
    V2 at;
    float angle;
  };
  std::vector<Barb> barbs;
  for (float s = 30; s < wire.length.back(); s += 52) {
    size_t i = 0;
    while (i + 1 < wire.length.size() && wire.length[i + 1] < s) ++i;
    V2 dir = wire.points[i + 1] - wire.points[i];
    barbs.push_back({wire.points[i], std::atan2(dir.y, dir.x)});
  }
  size_t near = 0, shadowNear = 0;
  cv.PaintAll([&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    if (q.y < 150 || q.y > 320) return;
    PathHit hit = NearestOnPath(wire, q, &near);
    float along = hit.t * wire.length.back();
    float best = 1e9f, bestU = 0;
    // Each strand wanders about the line as a helix; its depth decides which one is in front.
    float bestZ = -9;
    for (int k = 0; k < 2; ++k) {
      float phase = along / 9 + k * kPi;
      float offset = 3.2f * std::sin(phase), z = std::cos(phase);
      float d = std::fabs(hit.distance * hit.side - offset) - 1.9f;
      if (d < 1 && z > bestZ)
        best = d, bestZ = z, bestU = (hit.distance * hit.side - offset) / 1.9f;
    }
    // Barbs: short spikes crossing the wire.
    float spike = 1e9f;
    for (const auto& b : barbs) {
      if (std::fabs(q.x - b.at.x) > 14 || std::fabs(q.y - b.at.y) > 14) continue;
      for (float a : {0.9f, -0.9f}) {
        V2 d = Rotate(V2{10, 0}, b.angle + a);
        spike = std::min(
            spike, SegmentDistance(q, b.at - d, b.at + d) - 1.3f * (1 - Length(q - b.at) / 12));
      }
      spike = std::min(spike, Length(q - b.at) - 3.2f);
    }
    // Shadow on what lies behind.
    float shadowD = std::fabs(NearestOnPath(wire, q - V2{6, 8}, &shadowNear).distance) - 4;
    p = p * (1 - 0.5f * Cover(shadowD / 2));
    float d = std::min(best, spike);
    if (d > 1.5f) return;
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

std::string Draw(const std::string& dir) {
  Canvas cv(640, 480);
  DrawPain(cv);
  return WriteScene(dir, "painupgr", cv);
}

}  // namespace

const Picture kPicture("painupgr", Draw);

}  // namespace paint
