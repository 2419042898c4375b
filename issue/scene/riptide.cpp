// "Riptide": a great wave curling over, lit through from behind by the setting sun.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// "Riptide": a great wave curling over, lit through from behind by the setting sun.
void DrawRiptide(Canvas& cv) {
  const int w = cv.w, h = cv.h;
  const V2 sun{118, 132};
  cv.PaintAll([&](int x, int y, Rgb& p) {
    static const Ramp sky{
        {0, 0x10183A}, {0.4f, 0x4A3870}, {0.7f, 0xD06A60}, {0.88f, 0xFFB070}, {1, 0xFFE0B0}};
    p = sky.At(y / 330.f);
    float cloud = Fbm(x / 170.f, y / 34.f, 501, 6);
    float lit = Clamp01(1 - Length(V2{x + 0.5f, y + 0.5f} - sun) / 420);
    p = Mix(p, Mix(Hex(0x302848), Hex(0xFFC080), lit), Smooth(0.1f, 0.6f, cloud) * 0.6f);
  });
  Glow(cv, sun, 260, Hex(0x905030), 2);
  cv.Paint(60, 80, 180, 190, [&](int x, int y, Rgb& p) {
    p = Mix(p, Hex(0xFFF6D8), Cover(Length(V2{x + 0.5f, y + 0.5f} - sun) - 30));
  });
  // The far sea behind the wave.
  cv.PaintAll([&](int x, int y, Rgb& p) {
    if (y < 300) return;
    float dy = y - 300 + 0.5f;
    Rgb sea = Mix(Hex(0x6A4A68), Hex(0x102A48), Clamp01(dy / 60));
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
  wave.insert(wave.end(), underLip.begin() + 1, underLip.end());
  wave.insert(wave.end(), tubeWall.begin() + 1, tubeWall.end());
  wave.push_back({650, 490});
  wave.push_back({-10, 490});
  std::vector<V2> tube = underLip;
  tube.insert(tube.end(), tubeWall.begin() + 1, tubeWall.begin() + 43);
  tube.push_back({548, 390});
  Path crest = SamplePath(outer, 240);
  size_t nearCrest = 0;
  // The inside of the tube: the water curls round it, bright where the lip is thin and the
  // sun comes through, deep green further in, and at the far end the light of the open tube.
  Path lipEdge = SamplePath(underLip, 120);
  size_t nearLip = 0;
  const V2 curl{452, 262}, eye{492, 306};
  cv.Paint(340, 130, 560, 400, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = PolygonDistance(q, tube);
    if (d > 1) return;
    V2 rel = q - curl;
    float angle = std::atan2(rel.y, rel.x), radius = Length(rel) / 110;
    // Sheets of water running round the curl, following it.
    float sheets = Fbm(angle * 5 + radius * 3, radius * 9, 503, 4);
    static const Ramp inside{
        {0, 0x04222C}, {0.4f, 0x0C5460}, {0.7f, 0x1F8A8C}, {0.9f, 0x6ED8C4}, {1, 0xC8FFF0}};
    float tone = 0.25f + 0.35f * radius + 0.12f * sheets;
    // The back wall of the curl, turned away from the light, is the deepest.
    tone -= 0.3f * Clamp01((480 - q.x) / 120) * Clamp01((q.y - 170) / 120);
    // The lip's thin underside glows with the sun behind it.
    PathHit lip = NearestOnPath(lipEdge, q, &nearLip);
    float thin = std::exp(-lip.distance / 22);
    tone += 0.45f * thin;
    // Light at the far end of the tube.
    float open = std::exp(-std::pow(Length(V2{q.x - eye.x, (q.y - eye.y) * 1.4f}) / 46, 2));
    tone += 0.5f * open;
    Rgb c = inside.At(Clamp01(tone)) + Hex(0xFFA050) * (0.25f * thin);
    // Streaks of foam where the falling water tears.
    float tear =
        Smooth(0.35f, 0.6f, Fbm(angle * 12, radius * 20, 510, 3)) * Smooth(0.5f, 1, radius);
    c = Mix(c, Hex(0xE8FAFF), tear * 0.35f);
    p = Mix(p, c, Cover(d));
  });
  cv.Paint(0, 60, w - 1, h - 1, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = PolygonDistance(q, wave);
    if (d > 1) return;
    PathHit top = NearestOnPath(crest, q, &nearCrest);
    // Thin water near any edge of the wave glows with the light that comes through it.
    float thin = std::exp(d / 26);
    float height = Clamp01((400 - q.y) / 330);
    bool face = q.x > 330 && q.y > 140 && top.t > 0.55f;
    // Water runs up the face and along the back.
    float streak =
        face ? Fbm(q.x / 7, q.y / 70, 504, 4) : Fbm(top.t * 45, top.distance / 16, 504, 4);
    static const Ramp water{
        {0, 0x041A30}, {0.35f, 0x0A4A66}, {0.65f, 0x1E9A9A}, {0.85f, 0x70E0C0}, {1, 0xD8FFE8}};
    float tone = 0.2f + 0.35f * height + 0.55f * thin;
    Rgb c = water.At(Clamp01(tone + 0.12f * streak));
    // The low sun shining through the top of the wave.
    c = c + Hex(0xFFA050) * (0.45f * thin * Clamp01(1 - Length(q - sun) / 380));
    // Foam along the crest, thickening as the lip falls.
    float foamLine = Smooth(6 + 20 * top.t, 0, top.distance) * Smooth(0.3f, 0.55f, top.t);
    float foamNoise = Smooth(-0.1f, 0.5f, Fbm(q.x / 7, q.y / 7, 505, 4) + 0.2f);
    c = Mix(c, Hex(0xF0FAFF), Clamp01(foamLine * foamNoise * 1.5f));
    // White lace at the foot of the wave.
    Cells lace = Voronoi(q.x / 14, q.y / 7, 507);
    float laceMask = Smooth(0.1f, 0.5f, Fbm(q.x / 30, q.y / 12, 509, 3));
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
      c = Mix(c, sea, Smooth(392, 404, q.y));
    }
    p = Mix(p, c, Cover(d));
  });
  // Where the lip comes down: a boiling cloud of white water, then fine spray.
  cv.Paint(400, 260, 639, 440, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    V2 d{(q.x - 556) / 120, (q.y - 384) / 46};
    float r = Length(d);
    float n = Fbm(q.x / 16, q.y / 16, 512, 5);
    float cloud = Smooth(0.05f, 0.25f, 0.9f - r + n * 0.6f);
    float shade = 0.7f + 0.3f * Clamp01(-d.y + n);
    p = Mix(p, Hex(0xF4FCFF) * shade + Hex(0x406070) * (1 - shade), cloud);
  });
  Rng dice(511);
  for (int i = 0; i < 900; ++i) {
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
  Field title = CentredCapitals(cv, "RIPTIDE", 520, 24, 5.2f, 1.8f, 0.15f, 3.4f, 1.8f + 4);
  Letters(cv, title, 3.2f, 1.8f, Hex(0x041018), {3, 4}, 0.5f, [&](V2 q, V3 n, float depth) {
    V3 r = Reflect(V3{0, 0, -1}, n);
    float t = (q.y - 20) / 40 + r.y * 0.5f;
    static const Ramp glass{
        {0, 0xE0FFFF}, {0.4f, 0x40C0D0}, {0.55f, 0x083048}, {0.8f, 0x2090B0}, {1, 0xC0FFF0}};
    return glass.At(t) * (0.8f + 0.2f * depth);
  });
  (void)h;
}

std::string Draw(const std::string& dir) {
  Canvas cv(640, 480);
  DrawRiptide(cv);
  return WriteScene(dir, "riptide", cv);
}

}  // namespace

const Picture kPicture("riptide", Draw);

}  // namespace paint
