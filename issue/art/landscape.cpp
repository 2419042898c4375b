/*
 * Builds the 640 by 480 scene from back to front. Ridge functions give the height of each crest at
 * a column, and colour functions give the tint of sky and hills at a point. Sky, sun or moon,
 * clouds and lake go straight onto the final canvas. The land goes onto a separate layer in
 * daylight colours, which is then laid over the canvas, darkened if it is night. Lit windows and
 * fireflies must come after that step, or they would be darkened too.
 */
#include "issue/art/landscape.h"

#include <cmath>
#include <vector>

#include "issue/art/motifs.h"
#include "issue/paint/noise.h"

namespace paint {

namespace {

// The y of the far shore: the sky gradient ends here, and the lake mirrors around this row.
constexpr float kLake = 300;
float Sq(float v) {
  return v * v;
}
// Returns the y of the crest at column x, so subtracting raises the hill. Landscape starts filling
// at y = 240, which has to stay above the highest crest.
float FarRidge(float x) {
  return 278 - 9 * std::sin(x * 0.011f + 1.2f) - 6 * std::sin(x * 0.031f + 0.4f) -
         10 * Fbm01(x * 0.02f, 3.5f, 41, 4);
}
// The two bells lift the hill by 52 around x = 585 and by 40 around x = 90, the columns where the
// cottage and the tree stand. Moving a bell means moving what stands on it.
float MidRidge(float x) {
  return 340 - 52 * std::exp(-Sq((x - 585) / 120)) - 40 * std::exp(-Sq((x - 90) / 95)) -
         3 * std::sin(x * 0.05f);
}
// The sine and the bell keep the crest between 391 and 427, below the y = 380 at which the meadow
// loop starts.
float NearRidge(float x) {
  return 420 + 7 * std::sin(x * 0.017f + 0.5f) - 22 * std::exp(-Sq((x - 590) / 140));
}

// Shared centre of sun and moon; the sky glow and the glitter on the lake are placed from it as
// well.
constexpr V2 kSun{452, 72};

Rgb SkyColour(float x, float y, bool night) {
  static const Ramp day{
      {{0, Hex(0x1440a8)}, {0.45f, Hex(0x3c84d8)}, {0.8f, Hex(0x90c8f0)}, {1, Hex(0xd8eefc)}}};
  static const Ramp dark{
      {{0, Hex(0x010208)}, {0.55f, Hex(0x060c2a)}, {0.85f, Hex(0x0e1c48)}, {1, Hex(0x1c2c5a)}}};
  float t = Clamp01(y / kLake);
  float d = Length(V2{x, y} - kSun);
  // The glow fades with distance from the centre: by day, 90 pixels out, it is down from 0.45 to
  // about 0.17.
  if (night) return dark.At(t) + Hex(0x283858) * (0.6f * std::exp(-d / 70));
  return day.At(t) + Hex(0xfff0c0) * (0.45f * std::exp(-d / 90));
}

// Haze: bluer at y = 255 and greener down to the shore at y = 300. The lake calls this too, for
// its reflection.
Rgb FarHillColour(float x, float y) {
  float t = Clamp01((y - 255) / 45);
  Rgb c = Mix(Hex(0x6a98b8), Hex(0x4a8080), t);
  return c * (0.92f + 0.16f * Fbm01(x * 0.06f, y * 0.06f, 9, 3));
}

// Keeps a little of each channel and adds the brightness back mostly as blue: white becomes (0.16,
// 0.26, 0.54).
Rgb NightTone(Rgb c) {
  float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return Rgb{c.r * 0.1f + l * 0.06f, c.g * 0.14f + l * 0.12f, c.b * 0.2f + l * 0.34f};
}

// Puffy cloud of overlapping discs.
void Cloud(Canvas& cv, V2 c, float w, uint32_t seed, bool night) {
  Rng rng(seed);
  Field f(cv.w, cv.h, 6);
  int n = 9;
  for (int i = 0; i < n; ++i) {
    float t = i / float(n - 1) - 0.5f;
    // Discs are widest in the middle of the cloud: 0.23 w at t = 0 and 0.13 w at both ends, before
    // the random 20 percent either way.
    float r = w * (0.13f + 0.1f * (1 - std::fabs(t) * 2)) * rng.Range(0.8f, 1.2f);
    Disc(f, {c.x + t * w * 0.85f, c.y - r * 0.5f + rng.Range(-3, 3)}, r);
  }
  // A wide flat box closes the gaps between the discs and gives the cloud a level base.
  RoundBox(f, c.x - w * 0.48f, c.y - w * 0.05f, c.x + w * 0.48f, c.y + w * 0.09f, w * 0.07f);
  Shade(
      cv, f, w * 0.08f, Profile::kDome,
      [&](int, int y, const Lit& l) {
        float under = Clamp01((y - (c.y - w * 0.1f)) / (w * 0.2f));
        Rgb base = night ? Mix(Hex(0x2a3a5a), Hex(0x101830), under)
                         : Mix(Hex(0xffffff), Hex(0xa8b8d0), under);
        return base * (0.75f + 0.3f * l.diff);
      },
      0, 8);
}

// Declared ahead because Cottage calls it, and Landscape calls it again by itself to light the
// windows at night.
void CottageWindows(Canvas& cv, float x, float y, bool lit);

// (x, y) is the middle of the foot of the wall; the chimney reaches 60 pixels above it.
void Cottage(Canvas& cv, float x, float y, bool lit) {
  Field wall(cv.w, cv.h, 3);
  RoundBox(wall, x - 34, y - 26, x + 34, y, 1);
  Fill(cv, wall, [&](int xx, int yy) {
    Rgb c = Mix(Hex(0xf4eee0), Hex(0xc8c0b0), (xx - (x - 34)) / 68);
    return c * (0.95f + 0.05f * Random01(xx, yy, 3));
  });
  Field roof(cv.w, cv.h, 3);
  Poly(roof, {{x - 42, y - 24}, {x - 24, y - 50}, {x + 24, y - 50}, {x + 42, y - 24}});
  Fill(cv, roof, [&](int xx, int yy) {
    float row = std::fmod(yy - (y - 50) + 100, 5.f) < 1 ? 0.75f : 1.f;
    // Alternate courses move their joints by 3 pixels, half a tile. The added 100 here and above
    // keeps the argument of fmod positive, since its result takes the sign of that argument.
    float tile = std::fmod(xx + (int(yy / 5) % 2) * 3 + 100.f, 6.f) < 1 ? 0.85f : 1.f;
    return Mix(Hex(0xc85a34), Hex(0x8a3018), (yy - (y - 50)) / 26) * row * tile;
  });
  Field chim(cv.w, cv.h, 3);
  RoundBox(chim, x + 12, y - 60, x + 19, y - 44, 1);
  FillColour(cv, chim, Hex(0xb04828));
  Field door(cv.w, cv.h, 3);
  RoundBox(door, x - 4, y - 17, x + 5, y, 1);
  FillColour(cv, door, Hex(0x5a3018));
  CottageWindows(cv, x, y, lit);
}

void CottageWindows(Canvas& cv, float x, float y, bool lit) {
  for (float wx : {x - 22, x + 14}) {
    Field win(cv.w, cv.h, 3);
    RoundBox(win, wx, y - 19, wx + 9, y - 9, 1);
    // The pale frame goes down first and the pane covers its middle, so the order matters.
    FillColour(cv, win, Hex(0xf8f8f0), 1);
    FillColour(cv, win, lit ? Hex(0xffd060) : Hex(0x30486a));
    Field bar(cv.w, cv.h, 2);
    Capsule(bar, {wx + 4.5f, y - 19}, {wx + 4.5f, y - 9}, 0.5f);
    Capsule(bar, {wx, y - 14}, {wx + 9, y - 14}, 0.5f);
    FillColour(cv, bar, lit ? Hex(0x8a5a20) : Hex(0xf8f8f0));
  }
}

void Tree(Canvas& cv, float x, float y) {
  Field trunk(cv.w, cv.h, 3);
  Taper(trunk, {x, y + 4}, {x - 2, y - 40}, 5, 3);
  Taper(trunk, {x - 1, y - 28}, {x + 14, y - 48}, 2.5f, 1.5f);
  Shade(cv, trunk, 4, Profile::kTube,
        [](int, int, const Lit& l) { return Plastic(Hex(0x6a4a2a), l, 0.2f); });
  Field crown(cv.w, cv.h, 5);
  Rng rng(77);
  for (int i = 0; i < 14; ++i) {
    // Steps of 2.4 radians, close to the golden angle, with a square root radius spread the discs
    // evenly over the crown instead of lining them up in spokes.
    float a = i * 2.4f;
    float r = 8 + 20 * std::sqrt(i / 14.f);
    Disc(crown, {x + std::cos(a) * r * 1.3f, y - 62 + std::sin(a) * r * 0.9f}, rng.Range(13, 19));
  }
  Shade(cv, crown, 12, Profile::kDome, [&](int xx, int yy, const Lit& l) {
    float n = Fbm01(xx * 0.25f, yy * 0.25f, 5, 3);
    return Mix(Hex(0x2a6a20), Hex(0x6ab83a), Clamp01(l.diff * 1.1f - 0.1f + (n - 0.5f) * 0.8f));
  });
}

}  // namespace

Canvas Landscape(bool night) {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  cv.Paint(0, 0, W - 1, int(kLake),
           [&](int x, int y) { return SkyColour(x + 0.5f, y + 0.5f, night); });
  if (night) {
    Rng rng(1997);
    for (int i = 0; i < 260; ++i) {
      float x = rng.Range(0, W), y = rng.Range(0, 270);
      // Stars dim towards the horizon: the factor is 1 at the top and about 0.18 at y = 270.
      float b = rng.Range(0.15f, 1) * (1 - y / 330);
      if (rng.Next() < 0.05f) {
        Sparkle(cv, {x, y}, rng.Range(4, 7), Hex(0xe8f0ff) * b, 4);
      } else {
        cv.Add(int(x), int(y), Hex(0xe0e8ff) * b);
        if (b > 0.7f) {
          cv.Add(int(x) + 1, int(y), Hex(0xa0b0ff) * (b * 0.3f));
          cv.Add(int(x), int(y) + 1, Hex(0xa0b0ff) * (b * 0.3f));
        }
      }
    }
    Field moon(W, H, 30);
    Disc(moon, kSun, 26);
    // The halo is taken from the full disc, before the bite is cut, so the glow stays round behind
    // the crescent.
    Halo(cv, moon, Hex(0x304868), 14, 0.8f);
    Field bite(W, H, 4);
    // The bite sits about 13 pixels to the upper right, leaving a crescent at most 26 + 13 - 23 =
    // 16 pixels thick at the lower left.
    Disc(bite, kSun + V2{11, -7}, 23);
    moon.SubtractField(bite);
    Fill(cv, moon, [&](int x, int y) {
      float n = Fbm01(x * 0.15f, y * 0.15f, 21, 3);
      return Mix(Hex(0xfff4c8), Hex(0xd8c890), n * 0.6f);
    });
  } else {
    for (int y = 0; y < int(kLake); ++y)
      for (int x = 0; x < W; ++x) {
        V2 q = V2{x + 0.5f, y + 0.5f} - kSun;
        float d = Length(q);
        // Beyond 260 the factor 1 - d / 260 would turn negative and darken the sky; inside 30 the
        // disc covers the rays.
        if (d < 30 || d > 260) continue;
        float a = std::atan2(q.y, q.x);
        // The absolute cosine of 7a peaks 14 times per turn, and the high power narrows each peak
        // to a ray.
        float ray = std::pow(std::fabs(std::cos(a * 7)), 18.f);
        cv.At(x, y) = cv.At(x, y) + Hex(0xfff0b0) * (ray * 0.22f * (1 - d / 260));
      }
    Field sun(W, H, 40);
    Disc(sun, kSun, 30);
    Halo(cv, sun, Hex(0xfff0a0), 14, 0.8f);
    Fill(cv, sun, [&](int x, int y) {
      float d = Length(V2{x + 0.5f, y + 0.5f} - kSun) / 30;
      return Mix(Hex(0xffffe8), Hex(0xffd850), d * d);
    });
  }
  Cloud(cv, {110, 190}, 150, 3, night);
  Cloud(cv, {330, 230}, 110, 5, night);
  Cloud(cv, {590, 170}, 90, 8, night);

  // the lake mirrors the sky and the far hills, broken by ripples
  for (int y = int(kLake); y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float depth = (y - kLake) / 40;
      float rip = std::sin(y * 1.7f + 6 * Fbm01(x * 0.03f, y * 0.2f, 13, 3));
      // Ripples move the mirrored point sideways, by up to 1 pixel at the shore and 3 at y = 340.
      float rx = x + rip * (1 + depth * 2);
      // Row 300 reflects row 299, row 301 reflects 298, and so on upwards.
      float ry = 2 * kLake - y - 1;
      Rgb c;
      // The reflection is computed afresh, not copied from the canvas, so clouds, stars and the
      // disc itself are missing from it.
      if (ry >= FarRidge(rx))
        c = (night ? NightTone(FarHillColour(rx, ry)) : FarHillColour(rx, ry)) * 0.8f;
      else
        c = SkyColour(rx, ry, night) * 0.85f;
      Rgb water = night ? Hex(0x040c1c) : Hex(0x2a5a7a);
      c = Mix(c, water, Clamp01(depth * 0.5f));
      c = c * (0.92f + 0.1f * rip);
      // The band of glitter under the sun or moon widens from 6 at the shore to 20 at y = 340; the
      // Smooth below limits it to ripple crests.
      float glit = std::exp(-Sq((x - kSun.x) / (6 + depth * 14)));
      c = c + (night ? Hex(0xfff0c0) : Hex(0xffffff)) *
                  (glit * Smooth(0.3f, 0.9f, rip) * (night ? 0.8f : 0.5f));
      cv.At(x, y) = c;
    }

  // everything on the ground is drawn on a layer in daylight colours and
  // toned down for the night
  Canvas g = Canvas::Layer(W, H);
  for (int x = 0; x < W; ++x) {
    // Coverage is the part of the pixel below the crest: with r = 270.3, row 269 gets 0 and row
    // 270 gets 0.7, which smooths the edge.
    float r = FarRidge(x + 0.5f);
    for (int y = 240; y < int(kLake); ++y)
      g.Blend(x, y, FarHillColour(x, y), Clamp01(y + 0.5f - r + 0.5f));
  }
  for (int y = 240; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float r = MidRidge(x + 0.5f);
      float cov = Clamp01(y + 0.5f - r + 0.5f);
      if (cov <= 0) continue;
      float depth = (y - r) / 60;
      float n = Fbm01(x * 0.05f, y * 0.08f, 17, 4);
      Rgb c = Mix(Hex(0x7ab848), Hex(0x3a7a2a), Clamp01(depth * 0.6f + (n - 0.5f)));
      float vine = Smooth(360, 470, x) * Smooth(-0.05f, 0.1f, depth);
      if (vine > 0) {
        // Rows are measured from the crest, so they follow the slope; the pattern repeats about
        // every 7 pixels.
        float v = (y - r) * 0.28f;
        float row = std::pow(std::fabs(std::sin(v * kPi / 2)), 0.6f);
        Rgb rows = Mix(Hex(0x2a5a1a), Hex(0xa89a5a), row * 0.7f);
        c = Mix(c, rows, vine * 0.65f);
      }
      g.Blend(x, y, c, cov);
    }
  {  // a path down from the cottage
    Field f(W, H, 4);
    std::vector<V2> pts;
    for (int i = 0; i <= 20; ++i) {
      float t = i / 20.f;
      // Starts just below the crest near the cottage and ends at y = 440, where the meadow painted
      // later covers it.
      pts.push_back({560 - 90 * t + 30 * std::sin(t * 4), Mix(MidRidge(560) + 2, 440, t)});
    }
    TaperLine(f, pts, 2, 12);
    Fill(g, f,
         [](int x, int y) { return Mix(Hex(0xd8c08a), Hex(0xb09868), Random01(x, y, 5) * 0.5f); });
  }
  Tree(g, 92, MidRidge(92) + 6);
  // Windows stay unlit on this layer, as lamp colours would go through NightTone.
  Cottage(g, 585, MidRidge(585) + 8, false);
  for (int y = 380; y < H; ++y)  // meadow
    for (int x = 0; x < W; ++x) {
      float r = NearRidge(x + 0.5f);
      float cov = Clamp01(y + 0.5f - r + 0.5f);
      if (cov <= 0) continue;
      // Stretching the noise vertically turns it into streaks that look like grass.
      float blade = Noise01(x * 0.7f, y * 0.12f, 23);
      float n = Fbm01(x * 0.02f, y * 0.04f, 29, 3);
      Rgb c = Mix(Hex(0x84cc40), Hex(0x2e7a22), Clamp01((y - r) / 70 + (n - 0.5f) * 0.6f));
      c = c * (0.85f + 0.3f * blade);
      g.Blend(x, y, c, cov);
    }
  {
    Rng rng(52);
    static const uint32_t kCols[4] = {0xff3a2a, 0xffffff, 0xffe040, 0xc060ff};
    for (int i = 0; i < 140; ++i) {
      float x = rng.Range(0, W);
      float y = rng.Range(NearRidge(x) + 4, H + 4);
      // Flowers grow towards the viewer: radius 0.8 at y = 420 and 2.8 at y = 480.
      float sz = 0.8f + (y - 420) / 30;
      Field f(W, H, 3);
      Disc(f, {x, y}, sz);
      Rgb c = Hex(kCols[rng.Bits() % 4]);
      Shade(g, f, sz, Profile::kDome, [&](int, int, const Lit& l) { return Plastic(c, l, 0.3f); });
    }
  }
  FlowerSpray(g, Xf{{486, 392}, 1.05f});
  cv.Compose(g, [&](Rgb c) { return night ? NightTone(c) : c; });
  if (night) {
    // Must match the y given to Cottage above, or the lit windows land off the dark ones.
    float wy = MidRidge(585) + 8;
    CottageWindows(cv, 585, wy, true);
    // The middles of the two panes: 585 - 22 + 4.5 and 585 + 14 + 4.5.
    for (float wx : {567.5f, 603.5f}) {
      Field f(W, H, 20);
      Disc(f, {wx, wy - 14}, 4);
      Halo(cv, f, Hex(0xffb040), 6, 0.6f);
    }
    Rng rng(9);
    for (int i = 0; i < 26; ++i) {  // fireflies
      V2 p{rng.Range(300, 640), rng.Range(340, 470)};
      Field f(W, H, 14);
      Disc(f, p, 1.2f);
      Halo(cv, f, Hex(0xc0ff60), 3, 0.7f);
      cv.Add(int(p.x), int(p.y), Hex(0xf0ffc0));
    }
  }
  return cv;
}

}  // namespace paint
