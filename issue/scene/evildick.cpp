// "Evildick": an evil die in a wizard's hat casting sparkles at a frightened little die, under
// a haunted moon.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// "Evildick": an evil die in a wizard's hat casting sparkles at a frightened little die, under
// a haunted moon.
void DrawEvildick(Canvas& cv) {
  const int h = cv.h;
  cv.PaintAll([&](int x, int y, Rgb& p) {
    static const Ramp sky{{0, 0x0A0418}, {0.6f, 0x2A0C44}, {1, 0x4A1A50}};
    p = sky.At(y / float(h));
    p = p + Hex(0x301048) * (Smooth(0.2f, 0.8f, Fbm(x / 120.f, y / 40.f, 71, 5)) * 0.5f);
  });
  Starfield(cv, 73, 260, 0.6f);
  // The moon with a bat across it.
  V2 moon{92, 78};
  Glow(cv, moon, 120, Hex(0x504070), 1.6f);
  cv.Paint(30, 16, 154, 140, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float d = Length(q - moon) - 56;
    float spots = Smooth(0.15f, 0.45f, Voronoi(q.x / 14, q.y / 14, 74).f1);
    Rgb c =
        Mix(Hex(0xD8C890), Hex(0xFFF4C8), spots) * (0.85f + 0.15f * Fbm(q.x / 20, q.y / 20, 75, 3));
    p = Mix(p, c, Cover(d));
  });
  auto bat = [&](V2 c, float s) {
    cv.Paint(static_cast<int>(c.x - 30 * s), static_cast<int>(c.y - 16 * s),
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
               if (wing || body < 0 || ears < 0) p = Hex(0x0A0610);
             });
  };
  bat({104, 70}, 1.1f);
  bat({196, 34}, 0.6f);
  bat({560, 96}, 0.5f);
  // Hills, and a castle on the far one.
  cv.PaintAll([&](int x, int y, Rgb& p) {
    float far = 196 - 30 * std::exp(-std::pow((x - 560) / 90.f, 2)) + 6 * Fbm(x / 50.f, 0, 81, 3);
    float nearHill = 228 + 10 * std::sin(x / 70.f) + 4 * Fbm(x / 30.f, 5, 82, 3);
    if (y > far) p = Mix(p, Hex(0x1A0A26), Cover(far - y + 0.5f));
    if (y > nearHill) p = Mix(p, Hex(0x0E0616), Cover(nearHill - y + 0.5f));
  });
  cv.Paint(500, 90, 630, 200, [&](int x, int y, Rgb& p) {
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
  cv.Paint(180, 215, 460, 256, [&](int x, int y, Rgb& p) {
    V2 d{(x + 0.5f - 312) / 130, (y + 0.5f - 238) / 16};
    float r = Length(d);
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
        [hip = hip, foot = foot](V2 q) { return SegmentDistance(q, hip, foot) - 4; },
        [](V2) { return Hex(0x2A1040); });
    Inked(
        cv, static_cast<int>(foot.x) - 30, static_cast<int>(foot.y) - 14,
        static_cast<int>(foot.x) + 30, static_cast<int>(foot.y) + 14, 2.5f,
        [foot = foot](V2 q) {
          return EllipseDistance(q, foot + V2{6, 2}, 15, 7);
        },
        [&, foot = foot](V2 q) {
          return Mix(shoe * 1.6f, shoe, Clamp01((q.y - foot.y + 6) / 12));
        });
  }
  // The die: front, top and side faces, rounded and inked.
  const std::vector<V2> front = {{232, 108}, {350, 108}, {350, 228}, {232, 228}};
  const std::vector<V2> topFace = {{232, 108}, {350, 108}, {392, 78}, {274, 78}};
  const std::vector<V2> side = {{350, 108}, {392, 78}, {392, 196}, {350, 228}};
  const std::vector<V2> outline = {{232, 108}, {274, 78},  {392, 78},
                                   {392, 196}, {350, 228}, {232, 228}};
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
  cv.Paint(228, 74, 396, 232, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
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
    Glow(cv, c, rx * 3, Hex(0xFF2020) * 0.35f, 2);
    cv.Paint(static_cast<int>(c.x - rx - 2), static_cast<int>(c.y - ry - 2),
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
  cv.Paint(236, 118, 346, 146, [&](int x, int y, Rgb& p) {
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
        return std::max(top - q.y, q.y - bottom);
      },
      [&](V2 q) {
        Rgb c = Mix(Hex(0x801020), Hex(0x300010), Clamp01((q.y - 184) / 20));
        for (float fx : {272.f, 310.f}) {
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
  Rng dice(301);
  for (int i = 0; i < 70; ++i) {
    float t = dice.Next();
    // Along an arc from the wand over the die to the right.
    V2 q = CurvePoint({tip, {260, 20}, {430, 40}, {520, 150}}, t);
    q = q + V2{dice.Range(-14, 14), dice.Range(-14, 14)} * (0.4f + t);
    Rgb c = Mix(Hex(0x80FFC0), Hex(0xE090FF), dice.Next());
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
  const float half = 2.8f;
  std::vector<std::vector<V2>> strokes;
  LayoutText("EVILDICK", 400 - half, 20, CapitalStyle(4.6f, 1.8f, 0.1f, half), &strokes);
  Field title(cv.w, cv.h, 6);
  for (const auto& s : strokes) Polyline(title, s, half);
  // Drips hang from the strokes along the baseline.
  Rng drip(555);
  const float baseline = 20 + 6 * 4.6f;
  for (const auto& s : strokes) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      V2 a = s[i], b = s[i + 1];
      if (std::fabs(a.y - baseline) > 0.1f || std::fabs(b.y - baseline) > 0.1f) continue;
      for (int k = 0; k < 2; ++k) {
        if (drip.Next() < 0.35f) continue;
        float x = Mix(a.x, b.x, drip.Range(0.15f, 0.85f));
        Capsule(title, {x, baseline}, {x, baseline + drip.Range(5, 18)}, half);
      }
    }
  }
  Letters(cv, title, 2.5f, 2, Hex(0x0A0610), {3, 3}, 0.5f, [&](V2, V3 n, float depth) {
    float l = Clamp01(Dot(n, Normalise(V3{-0.5f, -0.7f, 0.6f})));
    return Mix(Hex(0x108020), Hex(0xA0FF60), l) * (0.8f + 0.2f * depth) +
           Rgb{1, 1, 1} * std::pow(l, 20.f) * 0.5f;
  });
}

std::string Draw(const std::string& dir) {
  Canvas cv(640, 256);
  DrawEvildick(cv);
  return WriteScene(dir, "evildick", cv);
}

}  // namespace

const Picture kPicture("evildick", Draw);

}  // namespace paint
