// "Smok": a dragon breathing fire over a castle in the mountains at sunset.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// A closed outline whose straight runs from `scallops` onwards bow inwards, as the trailing
// edge of a bat's wing does between its fingers.
std::vector<V2> Scalloped(const std::vector<V2>& corners, size_t scallops, V2 towards,
                          float depth) {
  std::vector<V2> out;
  for (size_t i = 0; i < corners.size(); ++i) {
    V2 a = corners[i], b = corners[(i + 1) % corners.size()];
    out.push_back(a);
    if (i < scallops || i + 1 >= corners.size()) continue;
    for (int k = 1; k < 10; ++k) {
      float t = k / 10.f;
      V2 m = a + (b - a) * t;
      V2 pull = towards - m;
      out.push_back(m + pull * (depth * 4 * t * (1 - t) / std::max(Length(pull), 1.f) * 40));
    }
  }
  return out;
}

// "Smok": a dragon breathing fire over a castle in the mountains at sunset.
void DrawDragon(Canvas& cv) {
  const int w = cv.w, h = cv.h;
  const V2 sun{150, 262};
  cv.PaintAll([&](int x, int y, Rgb& p) {
    static const Ramp sky{
        {0, 0x140A28}, {0.35f, 0x4A1840}, {0.6f, 0xB03A30}, {0.8f, 0xF08A30}, {1, 0xFFE0A0}};
    float t = y / 320.f;
    p = sky.At(t);
    // Long bands of cloud, lit from below.
    float cloud = Fbm(x / 200.f, y / 26.f, 401, 6);
    float lit = Clamp01(1 - Length(V2{x + 0.5f, y + 0.5f} - sun) / 500);
    Rgb cloudColour = Mix(Hex(0x2A1030), Hex(0xFFB060), lit * lit);
    p = Mix(p, cloudColour, Smooth(0.05f, 0.55f, cloud) * 0.7f);
  });
  Glow(cv, sun, 320, Hex(0x804020), 2);
  Glow(cv, sun, 60, Hex(0xFFE8B0), 1.2f);
  cv.Paint(100, 210, 200, 310, [&](int x, int y, Rgb& p) {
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
  for (const auto& r : ranges) {
    auto ridge = [&](float x) { return r.base - r.height * Ridged(x / r.scale, 0.5f, r.seed, 4); };
    cv.PaintAll([&](int x, int y, Rgb& p) {
      float top = ridge(x + 0.5f);
      if (y + 0.5f < top - 1 || y > 400) return;
      // Rock faces and gullies; the slopes facing the sun catch its light.
      float slope = (ridge(x - 2.f) - ridge(x + 2.f)) / 4;
      float gully = Ridged(x / 34.f, y / 22.f, r.seed + 2, 4);
      float below = Clamp01((y - top) / 90);
      Rgb c = Hex(r.colour) * (0.75f + 0.6f * gully * (1 - 0.6f * below));
      c = c + Hex(0xFF8040) *
                  (Clamp01(-slope * 0.8f) * 0.3f * Clamp01(1 - (y - top) / 10) * (1 - r.haze));
      c = Mix(c, Hex(0xD06860), r.haze * (1 - below * 0.3f));
      p = Mix(p, c, Cover(top - y - 0.5f));
    });
  }
  // The castle on its crag, lit by the fire.
  cv.Paint(470, 230, 639, 400, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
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
  std::vector<Rgb> above(cv.px);
  cv.PaintAll([&](int x, int y, Rgb& p) {
    if (y < shore) return;
    float depth = (y - shore) / 80.f;
    float ripple = Noise(x / 30.f, (y - shore) * (y - shore) / 90.f, 421) * (2 + 10 * depth);
    int mx = std::clamp(static_cast<int>(x + ripple), 0, w - 1);
    int my = std::clamp(2 * shore - y - 2, 0, h - 1);
    Rgb c = above[static_cast<size_t>(my) * w + mx] * (0.75f - 0.2f * depth);
    float path = std::exp(-std::pow((x - sun.x) / (14 + 50 * depth), 2));
    float glitter = Smooth(0.3f, 0.8f, Noise(x / 3.f, y * 1.3f, 422));
    c = c + Hex(0xFFD090) * (path * glitter * 0.8f);
    p = c;
  });
  // The near shore, dark.
  cv.PaintAll([&](int x, int y, Rgb& p) {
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
    corners.push_back(shoulder + V2{30, 18});
    std::vector<V2> outline = Scalloped(corners, 3, shoulder, 0.5f);
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (auto v : outline)
      lx = std::min(lx, v.x), hx = std::max(hx, v.x), ly = std::min(ly, v.y),
      hy = std::max(hy, v.y);
    std::vector<Segment> bones = {{shoulder, elbow}, {elbow, wrist}};
    for (auto t : tips) bones.push_back({wrist, t});
    cv.Paint(static_cast<int>(lx - 4), static_cast<int>(ly - 4), static_cast<int>(hx + 4),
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
               float boneWidth = 3.2f - 2.4f * Clamp01(Length(q - shoulder) / 260);
               p = Mix(p, Hex(0x1A0808), Cover(bone - boneWidth));
             });
  };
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
    V2 up{dir.y, -dir.x};
    if (up.y > 0) up = up * -1;
    float t = s / spine.length.back();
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
      V2 c = foot + Rotate(V2{-9, 4}, a);
      Inked(
          cv, static_cast<int>(foot.x - 16), static_cast<int>(foot.y - 12),
          static_cast<int>(foot.x + 10), static_cast<int>(foot.y + 16), 1,
          [&, foot = foot](V2 q) { return SegmentDistance(q, foot, c) - 1.6f; },
          [](V2) { return Hex(0xD0C0A0); });
    }
  }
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
  cv.Paint(440, 100, 515, 160, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    for (float tx = 476; tx < 508; tx += 8) {
      std::vector<V2> tooth = {{tx, 131}, {tx + 4, 131}, {tx + 2, 137}};
      p = Mix(p, Hex(0xFFF8E0), Cover(PolygonDistance(q, tooth)));
    }
  });
  Glow(cv, {466, 114}, 16, Hex(0xFFC040) * 0.8f, 2);
  cv.Paint(456, 106, 476, 122, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    p = Mix(p, Hex(0xFFF080), Cover(EllipseDistance(q, {466, 114}, 5, 2.6f)));
  });

  // Fire: a widening plume of turbulent flame from the jaws towards the castle.
  const V2 mouth{506, 140};
  const V2 target{620, 300};
  V2 axis = target - mouth;
  float reach = Length(axis);
  axis = axis * (1 / reach);
  cv.Paint(480, 110, w - 1, 340, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    V2 d = q - mouth;
    float along = Dot(d, axis), across = d.x * -axis.y + d.y * axis.x;
    if (along < -6 || along > reach * 1.15f) return;
    float t = Clamp01(along / reach);
    float width = 6 + 46 * t;
    float turbulence = Fbm(along / 22 - 3.f, across / 18, 441, 5);
    float core = 1 - std::fabs(across + turbulence * width * 0.7f) / width;
    float flame = Clamp01(core * 1.6f) * Smooth(1.15f, 0.7f, t) * Smooth(-6, 6, along);
    flame *= 0.7f + 0.5f * Fbm(along / 9, across / 9, 442, 3);
    static const Ramp fire{
        {0, 0x000000}, {0.25f, 0x801000}, {0.5f, 0xF04000}, {0.75f, 0xFFA020}, {1, 0xFFFFD0}};
    Rgb c = fire.At(Clamp01(flame * (1.3f - t * 0.5f)));
    p = p + c * 1.1f;
  });
  Glow(cv, {560, 220}, 150, Hex(0x803010) * 0.5f, 1.5f);
  // The near wing, over everything of the dragon.
  wing({300, 190}, {236, 80}, {280, 24}, {{120, 40}, {130, 120}, {180, 176}, {240, 206}}, 1.0f);
  (void)h;
}

std::string Draw(const std::string& dir) {
  Canvas cv(640, 480);
  DrawDragon(cv);
  return WriteScene(dir, "smok", cv);
}

}  // namespace

const Picture kPicture("smok", Draw);

}  // namespace paint
