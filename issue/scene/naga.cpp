// "Naga": a great serpent rising from its coils before a jungle temple at dusk.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/scene/scene.h"

namespace paint {

namespace {

// "Naga": a great serpent rising from its coils before a jungle temple at dusk.
void DrawNaga(Canvas& cv) {
  const int w = cv.w, h = cv.h;
  const float horizon = 300;
  // Layers go down back to front, and the callbacks blend into p as earlier calls left it, so
  // moving a call changes what hides what.
  cv.PaintAll([&](int x, int y, Rgb& p) {
    static const Ramp sky{
        {0, 0x081428}, {0.45f, 0x2C1E52}, {0.75f, 0x9A3A50}, {0.92f, 0xF08840}, {1, 0xFFD080}};
    p = sky.At(y / horizon);
    // Dividing x by 150 but y by 30 stretches the noise five times wider than tall, which gives
    // flat bands of cloud.
    float cloud = Fbm(x / 150.f, y / 30.f, 201, 5);
    p = Mix(p, Mix(Hex(0x40204A), Hex(0xF09060), y / horizon), Smooth(0.1f, 0.6f, cloud) * 0.45f);
  });
  Glow(cv, {470, horizon - 20}, 260, Hex(0x905030), 1.8f);
  Starfield(cv, 203, 120, 0.5f);
  // Temple towers: tiers narrowing to a rounded top, dark against the sky.
  auto tower = [&](float cx, float base, float height, float width, Rgb colour) {
    cv.Paint(static_cast<int>(cx - width), static_cast<int>(base - height - 4),
             static_cast<int>(cx + width), static_cast<int>(base), [&](int x, int y, Rgb& p) {
               float t = (base - (y + 0.5f)) / height;  // 0 at the base, 1 at the top
               float tiers = std::fmod(t * 9, 1.f);
               // Width shrinks with height, and each of the nine tiers starts at 82% and swells to
               // full over its first quarter. At t = 0.5 the tier phase is 0.5, so half is width *
               // 0.5 * sqrt(0.6), about 21 for a width of 54.
               float half = width * (1 - t) * (0.82f + 0.18f * Smooth(0.f, 0.25f, tiers)) *
                            std::sqrt(1.1f - t);
               if (t > 0 && t < 1 && std::fabs(x + 0.5f - cx) < half) {
                 p = Mix(p, colour, 1);
               }
             });
  };
  tower(110, horizon + 10, 170, 54, Hex(0x24142A));
  tower(190, horizon + 10, 120, 40, Hex(0x24142A));
  tower(540, horizon + 10, 190, 58, Hex(0x24142A));
  tower(455, horizon + 10, 110, 36, Hex(0x24142A));
  // The jungle below them, and the stone terrace in front.
  cv.PaintAll([&](int x, int y, Rgb& p) {
    // The treeline depends on x alone, so each column has one height; it is drawn after the towers
    // and hides their feet.
    float trees =
        horizon - 10 - 22 * Fbm(x / 40.f, 0, 207, 4) - 14 * std::fabs(Noise(x / 14.f, 3, 208));
    if (y > trees) p = Mix(p, Hex(0x10101A), Cover(trees - y + 0.5f));
    if (y > horizon + 6) {
      float dy = y + 0.5f - horizon - 6;
      // Perspective: depth is inverse to the rows below the terrace edge. The first row painted is
      // 307, where dy is 1.5, so the division never meets zero. At dy = 150, z is 20 and one unit
      // of u spans 15 pixels; at dy = 60 it spans only 6.
      float z = 3000 / dy;
      float u = (x + 0.5f - w / 2.f) * z / 300, v = z / 1.2f;
      // Distance to the nearest slab edge: joints fall at whole numbers of u and at multiples of 3
      // in v. The final * 3 brings the second distance back to v units.
      float joint =
          std::min(std::fabs(u - std::round(u)), std::fabs(v / 3 - std::round(v / 3)) * 3);
      float stone = 0.5f + 0.5f * Fbm(u * 1.7f, v * 0.6f, 209, 4);
      Rgb c = Mix(Hex(0x2A2030), Hex(0x584050), stone) * (0.5f + 0.5f * Smooth(0, 180, dy));
      c = c * (0.6f + 0.4f * Smooth(0.f, 0.05f + 1.f / (z + 1), joint));
      // The warm light of the sunset on the near stones.
      c = c + Hex(0x502010) * (0.5f * std::exp(-dy / 60));
      p = c;
      // Mist lying on the terrace.
      float mist = Smooth(0.0f, 0.7f, Fbm(x / 120.f, y / 25.f, 210, 4)) * std::exp(-dy / 90);
      p = Mix(p, Hex(0xA07890), mist * 0.5f);
    }
  });
  // Palm fronds framing the picture.
  auto frond = [&](V2 root, V2 tip, float sag, float leaf) {
    // y grows downwards, so the negative sag lifts the middle of the spine into an arch.
    Path spine = SamplePath({root, root + (tip - root) * 0.5f + V2{0, -sag}, tip}, 30);
    struct Taper {
      V2 a, b;
      float ra, rb;
    };
    std::vector<Taper> parts;
    for (size_t i = 0; i + 1 < spine.points.size(); ++i) {
      float t = static_cast<float>(i) / (spine.points.size() - 1);
      parts.push_back(
          {spine.points[i], spine.points[i + 1], 3.5f * (1 - t) + 1, 3.5f * (1 - t) + 0.8f});
      if (i % 1 != 0 || t < 0.06f) continue;
      V2 dir = spine.points[i + 1] - spine.points[i];
      // The floor on the length avoids dividing by zero when two samples coincide.
      dir = dir * (1 / std::max(Length(dir), 1e-6f));
      // Leaflets are longest near t = 0.43 and shrink to 35% from about t = 0.87, where the capped
      // sine reaches zero. With leaf = 70 that is 70 down to 24.5.
      float len = leaf * (0.35f + 0.65f * std::sin(kPi * std::min(t * 1.15f, 1.f)));
      for (float side : {-1.f, 1.f}) {
        V2 out = Rotate(dir, side * 1.05f);
        // Each leaflet is two segments; the tip drops by 0.45 of its length but the middle by only
        // 0.12, so it bends down.
        V2 p0 = spine.points[i], p1 = p0 + out * (len * 0.5f) + V2{0, len * 0.12f};
        V2 p2 = p0 + out * len + V2{0, len * 0.45f};
        parts.push_back({p0, p1, 3.2f, 2.2f});
        parts.push_back({p1, p2, 2.2f, 0.4f});
      }
    }
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (const auto& t : parts) {
      lx = std::min({lx, t.a.x, t.b.x}), hx = std::max({hx, t.a.x, t.b.x});
      ly = std::min({ly, t.a.y, t.b.y}), hy = std::max({hy, t.a.y, t.b.y});
    }
    // The margin of 5 covers the thickest radius, 4.5 at the root, plus the soft edge.
    cv.Paint(static_cast<int>(lx - 5), static_cast<int>(ly - 5), static_cast<int>(hx + 5),
             static_cast<int>(hy + 5), [&](int x, int y, Rgb& p) {
               V2 q{x + 0.5f, y + 0.5f};
               float d = 1e9f;
               for (const auto& t : parts) {
                 float u;
                 float sd = SegmentDistance(q, t.a, t.b, &u);
                 // Subtracting the interpolated radius makes each segment a tapered capsule, and
                 // the minimum joins them, so overlapping leaflets are blended once as a single
                 // silhouette.
                 d = std::min(d, sd - Mix(t.ra, t.rb, u));
               }
               p = Mix(p, Mix(Hex(0x0A140C), Hex(0x1C2C18), Clamp01((q.y - ly) / 300)), Cover(d));
             });
  };
  // The roots lie beyond the canvas sides, which keeps the cut ends of the spines out of view.
  frond({-20, 250}, {190, 300}, 70, 70);
  frond({-30, 120}, {150, 150}, 40, 55);
  frond({660, 240}, {450, 300}, 70, 70);
  frond({670, 110}, {500, 150}, 40, 55);

  // Scales in a diamond lattice: 1 at a scale's middle, 0 on its rim.
  auto scales = [](float a, float b, float along, float around) {
    float s = a / along + b / around, t = a / along - b / around;
    // floor, unlike fmod, keeps the fraction in 0 to 1 for negative input, which the hood and head
    // pass left of x = 332. With along = 15, a = 7.5 and b = 0 give s = t = 0.5 and a result of 1;
    // a = 0 gives 0.
    float fs = s - std::floor(s) - 0.5f, ft = t - std::floor(t) - 0.5f;
    return 1 - 2 * std::max(std::fabs(fs), std::fabs(ft));
  };
  // The serpent. Its coils lie on the terrace; nearer is lower on the screen.
  const std::vector<TubePoint> body = {
      {{700, 440}, 6, 440},  {{600, 452}, 16, 452}, {{470, 462}, 28, 462}, {{320, 458}, 36, 458},
      {{180, 430}, 40, 430}, {{130, 392}, 40, 392}, {{200, 352}, 40, 352}, {{360, 342}, 40, 342},
      {{490, 360}, 40, 360}, {{510, 398}, 40, 398}, {{420, 420}, 40, 420}, {{330, 400}, 38, 424},
      {{332, 330}, 36, 426}, {{332, 260}, 35, 428}, {{332, 200}, 34, 430}, {{332, 150}, 32, 432}};
  const V3 light = Normalise(V3{0.45f, -0.6f, 0.65f});
  // Half vector between the light and a viewer looking straight along z, used for the highlight in
  // scaly.
  const V3 halfway = Normalise(light + V3{0, 0, 1});
  auto scaly = [&](Rgb base, float scale, V3 n) {
    float diffuse = Clamp01(Dot(n, light));
    float shine = std::pow(Clamp01(Dot(halfway, n)), 28) * (0.3f + 0.7f * scale);
    // Rims keep 35% of the base colour, and full colour is reached at scale = 0.625.
    Rgb c = base * (0.35f + 0.65f * std::sqrt(Clamp01(scale * 1.6f)));
    return c * (0.22f + 1.0f * diffuse) + Rgb{1, 0.95f, 0.8f} * (shine * 0.45f);
  };
  Tube(cv, body, 500, [&](float t, float u, V3 n, V2) {
    // asin turns the position across the tube into an arc around it, so scales crowd together
    // towards the edges. The clamp keeps asin within its domain.
    float along = t * 2100, around = std::asin(Clamp(u, -1, 1)) * 34;
    Rgb green =
        Mix(Hex(0x0E4A28), Hex(0x3CA85A), 0.5f + 0.5f * Noise(along / 70, around / 25, 212));
    float band = Smooth(0.55f, 0.95f, std::sin(along / 52));
    Rgb c = Mix(green, Hex(0xA89030), band * 0.45f);
    float scale = scales(along, around, 15, 11);
    // The raised neck turns its belly to us: pale plates across it.
    if (t > 0.78f && std::fabs(u) < 0.62f) {
      // plate is 1 at the border between plates and 0 in the middle, repeating every 9 units of
      // along. Replacing scale as well keeps the lattice off the belly and darkens the grooves in
      // scaly.
      float plate = std::fabs(std::fmod(along / 9, 1.f) - 0.5f) * 2;
      c = Mix(Hex(0xA89058), Hex(0xE8D8A0), Smooth(0.f, 0.5f, 1 - plate));
      scale = 0.25f + 0.75f * Smooth(0.f, 0.35f, 1 - plate);
    }
    return scaly(c, scale, n);
  });
  // The hood, spread wide behind the head.
  auto hoodHalf = [](float y) {
    float t = Clamp01((y - 92) / 185);
    // Half-width is 30 at both ends and about 84 at y = 184.5. The max stops a slightly negative
    // sine from making pow return NaN.
    return 30 + 66 * std::pow(std::max(0.f, std::sin(kPi * t)), 0.7f) * (1 - 0.35f * t);
  };
  cv.Paint(220, 80, 444, 300, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float half = hoodHalf(q.y);
    float d = std::max(std::fabs(q.x - 332) - half, 92 - q.y);
    // Inked at the sides; at the bottom it runs into the neck.
    float fade = Smooth(296, 268, q.y);
    // The ink reaches 2 pixels past the edge and must come first; the skin painted below covers
    // all but that rim.
    p = Mix(p, Hex(0x060408), Cover(d - 2) * fade);
    if (d > 1) return;
    float u = Clamp((q.x - 332) / half, -1, 1);
    V3 n = Normalise(V3{u * 0.75f, (q.y - 190) / 400, std::sqrt(1 - u * u * 0.56f)});
    float scale = scales(q.x - 332, q.y, 14, 10);
    Rgb rim = Mix(Hex(0x0E4A28), Hex(0x36A058), 0.5f + 0.5f * Noise(q.x / 40, q.y / 40, 213));
    // The pale front of the hood and the serpent's mark on it: two rings joined by a bow.
    float front = Smooth(0.8f, 0.55f, std::fabs(u));
    float hx = (q.x - 332) / 64, hy = (q.y - 196) / 34;
    // Taking fabs(hx) mirrors one ring into two, centred about 22 pixels either side of x = 332.
    float ring = std::exp(-std::pow((Length(V2{std::fabs(hx) - 0.34f, hy}) - 0.2f) / 0.07f, 2));
    float bow = std::exp(-std::pow((hy + 0.35f - 0.9f * hx * hx) / 0.08f, 2)) *
                Smooth(0.62f, 0.4f, std::fabs(hx));
    Rgb c = Mix(rim, Hex(0xD8C078), front);
    c = Mix(c, Hex(0x2A1808), Clamp01(ring + bow) * front);
    p = Mix(p, scaly(c, scale, n), Cover(d) * fade);
  });
  // The head, looking at us.
  const V2 head{332, 104};
  auto headDistance = [&](V2 q) {
    V2 d = q - head;
    // Below its centre the head narrows from 44 to 32 at the chin.
    float rx = d.y > 0 ? 44 - 12 * (d.y / 36) : 44;
    return EllipseDistance(q, head, rx, 36);
  };
  Inked(cv, 280, 60, 384, 150, 2, headDistance, [&](V2 q) {
    V2 d{(q.x - head.x) / 44, (q.y - head.y) / 36};
    float z = std::sqrt(Clamp01(1 - Dot(d, d)));
    V3 n = Normalise(V3{d.x, d.y, z + 0.2f});
    Rgb c = Mix(Hex(0x0E5430), Hex(0x3AA860), 0.5f + 0.5f * Noise(q.x / 20, q.y / 20, 215));
    Rgb out = scaly(c, scales(q.x - 332, q.y, 11, 9), n);
    // A jewel of gold on the brow.
    if (Length(q - V2{332, 80}) < 7) {
      // The gradient is centred 2 pixels up and left of the jewel, which sets its bright spot off
      // centre.
      out = Mix(Hex(0xFFF4B0), Hex(0xC06A10), Clamp01(Length(q - V2{330, 78}) / 7));
    }
    return out;
  });
  Glow(cv, {332, 80}, 24, Hex(0xFFD060) * 0.45f, 2);
  for (float side : {-1.f, 1.f}) {
    V2 c{332 + side * 20, 100};
    Glow(cv, c, 26, Hex(0xFF9020) * 0.45f, 2);
    Inked(
        cv, static_cast<int>(c.x) - 14, static_cast<int>(c.y) - 10, static_cast<int>(c.x) + 14,
        static_cast<int>(c.y) + 10, 1.5f,
        [&](V2 q) {
          // Slanted almond eyes.
          V2 d = Rotate(q - c, side * 0.35f);
          // The point is rotated about the eye's centre and then moved back; side flips the angle
          // so the two eyes mirror each other.
          return EllipseDistance(d + c, c, 11, 6);
        },
        [&](V2 q) {
          Rgb eye = Mix(Hex(0xFFF070), Hex(0xE06010), Clamp01(Length(q - c) / 10));
          // This tests the unrotated q, so the slit stays vertical in a slanted eye.
          if (std::fabs(q.x - c.x) < 1.7f) eye = Hex(0x100400);  // the slit
          return eye;
        });
  }
  // Nostrils, mouth and the forked tongue.
  cv.Paint(296, 110, 368, 190, [&](int x, int y, Rgb& p) {
    V2 q{x + 0.5f, y + 0.5f};
    float nostrils = std::min(Length(q - V2{325, 122}), Length(q - V2{339, 122})) - 1.8f;
    // A parabola with its corners lower than its middle: y is 131 at x = 332 and 135 at 22 pixels
    // either side.
    float mouth = std::fabs(q.y - (131 + 4 * std::pow((q.x - 332) / 22, 2))) - 0.9f;
    // Past 26 pixels the curve is cut off by a distance too large to leave ink.
    if (std::fabs(q.x - 332) > 26) mouth = 9;
    p = Mix(p, Hex(0x060408), Cover(std::min(nostrils, mouth)));
    float tongue = std::min({SegmentDistance(q, {332, 134}, {332, 160}),
                             SegmentDistance(q, {332, 160}, {324, 175}),
                             SegmentDistance(q, {332, 160}, {340, 175})}) -
                   1.8f;
    p = Mix(p, Hex(0xE02040), Cover(tongue));
  });
  (void)h;
}

std::string Draw(const std::string& dir) {
  // The scene's coordinates are mostly literal pixels laid out for this size, so changing it would
  // not rescale the picture.
  Canvas cv(640, 480);
  DrawNaga(cv);
  return WriteScene(dir, "naga", cv);
}

}  // namespace

// A namespace-scope object, so Draw is handed over during static initialisation.
const Picture kPicture("naga", Draw);

}  // namespace paint
