#include "issue/art/motifs.h"

#include <cmath>

#include "issue/paint/noise.h"

namespace paint {

Rgb Plastic(Rgb base, const Lit& l, float gloss) {
  return base * (0.28f + 0.85f * l.diff) + Rgb{1, 1, 1} * (gloss * l.shine);
}
Rgb Chrome(const Lit& l, Rgb sky, Rgb ground) {
  float t = l.n.y;  // -1 facing up .. 1 facing down
  Rgb c;
  if (t < 0.05f)
    c = Mix(sky, Rgb{1, 1, 1}, Clamp01(-t * 1.4f) * 0.55f);
  else
    c = Mix(ground * 0.35f, ground, Clamp01((t - 0.05f) * 2.2f));
  return c * (0.55f + 0.5f * l.diff) + Rgb{1, 1, 1} * (0.9f * l.shine);
}
Rgb Gold(const Lit& l) {
  static const Ramp r{
      {{0, Hex(0x3a1a04)}, {0.35f, Hex(0x9a5a10)}, {0.7f, Hex(0xf0b030)}, {1, Hex(0xfff0b0)}}};
  float t = Clamp01(0.15f + 0.85f * l.diff + 0.2f * l.shine);
  return r.At(t) + Rgb{1, 1, 0.8f} * (0.6f * l.shine);
}

// Our hummingbird, facing right, about 150 x 150 units; the body's centre
// is the origin.
void Hummingbird(Canvas& cv, const Xf& xf, float wingLift) {
  const int W = cv.w, H = cv.h;
  auto P = [&](float x, float y) { return xf(x, y); };
  float s = xf.s;
  // A wing: a long blade from the shoulder with scalloped feather tips
  // along its trailing edge and faint vane lines.
  auto wing = [&](V2 root, float ang, float len, float dim) {
    V2 d{std::cos(ang), std::sin(ang)}, n{std::sin(ang), -std::cos(ang)};
    auto at = [&](float u, float v) {  // along, towards trailing edge
      V2 q = root + d * (u * len) + n * v;
      return P(q.x, q.y);
    };
    auto width = [](float u) {
      return (5 + 30 * u - 8 * u * u) * std::sqrt(std::max(0.f, 1 - u * u * u));
    };
    std::vector<V2> poly;
    for (int i = 0; i <= 24; ++i) {
      float u = i / 24.f;
      poly.push_back(at(u, -2 * std::sin(u * kPi)));
    }
    for (int i = 24; i >= 0; --i) {
      float u = i / 24.f;
      poly.push_back(at(u, width(u)));
    }
    Field f(W, H, 4);
    Poly(f, poly);
    for (int k = 0; k < 9; ++k) {  // feather tips
      float u = 0.28f + k * 0.085f;
      V2 c = at(u, width(u) * 0.8f);
      Ellipse(f, c, 9 * s, 4.2f * s, xf.A(ang + 0.5f));
    }
    V2 wr = P(root.x, root.y), wt = at(1, 0);
    V2 axis = wt - wr;
    float al = Dot(axis, axis);
    V2 wn = at(0, 1) - wr;
    float nl = Length(wn);
    static const Ramp ramp{{{0, Hex(0x261e30)}, {0.5f, Hex(0x5a4c6c)}, {1, Hex(0xa696bc)}}};
    Shade(cv, f, 2.5f * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
      V2 q = V2{x + 0.5f, y + 0.5f} - wr;
      float u = Clamp01(Dot(q, axis) / al);
      float v = Dot(q, wn) / (nl * s);
      // feather separations run from the notches of the trailing edge
      // towards the tip
      float vn = Clamp01(v / std::max(4.f, width(u)));
      float dmin = 1;
      for (int k = 0; k < 9; ++k) {
        float uk = 0.3225f + 0.085f * k;
        dmin = std::min(dmin, std::fabs(u - uk * (0.25f + 0.75f * vn)));
      }
      Rgb c = ramp.At(0.15f + 0.55f * u + 0.015f * v) * dim;
      float line = (1 - Smooth(0.003f, 0.012f, dmin)) * Smooth(0.15f, 0.4f, vn);
      c = c * (1 - 0.4f * line);
      c = Mix(c, Hex(0x8a7a50) * dim, 0.25f * Clamp01(v / 26));
      return Plastic(c, l, 0.3f);
    });
  };
  wing({8, -12}, -1.85f + wingLift, 86, 0.6f);  // far wing
  // tail feathers, the outer ones tipped white
  for (int k = 0; k < 5; ++k) {
    float a = 2.0f + k * 0.15f;
    V2 r{-16, 12};
    float len = k == 2 ? 44 : 40 - std::abs(k - 2) * 2;
    V2 tip = r + V2{std::cos(a), std::sin(a)} * len;
    V2 mid = (r + tip) * 0.5f;
    Field f(W, H, 4);
    Ellipse(f, P(mid.x, mid.y), len * 0.55f * s, 5 * s, xf.A(a));
    V2 wr = P(r.x, r.y), wt = P(tip.x, tip.y);
    V2 axis = wt - wr;
    float al = Dot(axis, axis);
    bool outer = k == 0 || k == 4;
    Shade(cv, f, 3 * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
      float u = Clamp01(Dot(V2{x + 0.5f, y + 0.5f} - wr, axis) / al);
      Rgb c = Mix(Hex(0x2a9868), Hex(0x1a2a26), Smooth(0.3f, 0.9f, u));
      if (outer) c = Mix(c, Hex(0xb8bcb4), Smooth(0.86f, 1.0f, u) * 0.7f);
      return Plastic(c, l, 0.4f);
    });
  }
  // body and head
  Field body(W, H, 6);
  Ellipse(body, P(0, 0), 30 * s, 16 * s, xf.A(-0.6f));
  EllipseSmooth(body, P(27, -24), 13 * s, 13 * s, 0, 8 * s);
  Shade(
      cv, body, 15 * s + 1, Profile::kTube,
      [&](int x, int y, const Lit& l) {
        V2 q = V2{x + 0.5f, y + 0.5f};
        // underside lighter: distance along the belly direction
        V2 rel = q - P(0, 0);
        V2 down = P(0, 1) - P(0, 0);
        float under = Dot(rel, down) / (s * s);
        float irid = 0.5f + 0.5f * std::sin(l.n.x * 3 + l.n.y * 2);
        Rgb back = Mix(Hex(0x0e8a50), Hex(0x3ad0a0), irid);
        back = Mix(back, Hex(0xb0c030), Clamp01(-l.n.y - 0.2f) * 0.5f);
        Rgb belly = Hex(0xd8dcd0);
        Rgb c = Mix(back, belly, Smooth(2, 12, under + 0.35f * (rel.x / s)));
        c = c * (0.9f + 0.14f * Noise01(x * 0.9f / s, y * 0.9f / s, 61));
        // ruby throat patch that glints where it faces the light
        float g = EllipseDistance(q, P(25, -13), 11 * s, 6.5f * s, xf.A(0.8f));
        Rgb ruby = Mix(Hex(0x7a0622), Hex(0xff3a6a), Clamp01(l.diff * 1.5f - 0.3f));
        c = Mix(c, ruby, Clamp01(0.5f - g / (1.5f * s)));
        return Plastic(c, l, 0.5f);
      },
      0, 30);
  // beak
  {
    Field f(W, H, 4);
    Taper(f, P(36, -27), P(84, -19), 2.8f * s, 0.7f * s);
    Shade(cv, f, 2 * s + 0.5f, Profile::kTube,
          [&](int, int, const Lit& l) { return Plastic(Hex(0x2a2020), l, 0.6f); });
  }
  // eye with a white spot behind it
  {
    Field f(W, H, 3);
    Ellipse(f, P(24, -26), 3.4f * s, 1.6f * s, xf.A(0.2f));
    FillColour(cv, f, Hex(0xe8e8e0), 0, 0.8f);
    Field e(W, H, 3);
    Disc(e, P(32, -27), 3 * s);
    FillColour(cv, e, Hex(0x080808));
    Field g(W, H, 3);
    Disc(g, P(32.8f, -28.2f), 1 * s);
    FillColour(cv, g, Hex(0xffffff), 0, 0.9f);
  }
  wing({2, -6}, -2.05f + wingLift, 96, 1.0f);  // near wing
}

namespace {

// A trumpet-shaped blossom seen from the side: a tube from the base that
// flares into a five-lobed mouth.  Local units: the tube is 60 long.
void Trumpet(Canvas& cv, const Xf& xf, Rgb petal, Rgb deep) {
  const int W = cv.w, H = cv.h;
  const float s = xf.s;
  auto half = [](float t) {
    return Mix(3.2f, 6.5f, t * t) + 15 * std::pow(Smooth(0.6f, 1.0f, t), 1.6f);
  };
  std::vector<V2> poly;
  for (int i = 0; i <= 30; ++i) {
    float t = i / 30.f;
    poly.push_back(xf(t * 60, -half(t)));
  }
  for (int i = 30; i >= 0; --i) {
    float t = i / 30.f;
    poly.push_back(xf(t * 60, half(t)));
  }
  Field tube(W, H, 4);
  Poly(tube, poly);
  V2 b0 = xf(0, 0), b1 = xf(60, 0);
  V2 axis = b1 - b0;
  float al = Dot(axis, axis);
  Shade(cv, tube, 6 * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
    float t = Clamp01(Dot(V2{x + 0.5f, y + 0.5f} - b0, axis) / al);
    Rgb c = Mix(deep, petal, Smooth(0.0f, 0.8f, t));
    return Plastic(c, l, 0.5f);
  });
  // the open mouth: a flat, scalloped limb seen nearly edge-on
  std::vector<V2> limb;
  for (int i = 0; i < 90; ++i) {
    float a = i * 2 * kPi / 90;
    float r = 1 - 0.16f * std::pow(std::fabs(std::cos(a * 2.5f + 0.785f)), 3.f);
    limb.push_back(xf(63 + std::cos(a) * 13 * r, std::sin(a) * 23 * r));
  }
  Field mouth(W, H, 4);
  Poly(mouth, limb);
  V2 mc = xf(63, 0);
  V2 ux = xf(64, 0) - mc, uy = xf(63, 1) - mc;
  Shade(cv, mouth, 3 * s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
    V2 q = V2{x + 0.5f, y + 0.5f} - mc;
    float lx = Dot(q, ux) / (s * s * 13), ly = Dot(q, uy) / (s * s * 23);
    float r = std::sqrt(lx * lx + ly * ly);
    float a = std::atan2(ly, lx);
    float seam = std::pow(std::fabs(std::cos(a * 2.5f + 0.785f)), 24.f);
    Rgb c = Mix(Hex(0xfff080), petal * 1.2f, Smooth(0.1f, 0.4f, r));
    c = Mix(c, petal * 0.8f, Smooth(0.8f, 1.05f, r));
    c = Mix(c, deep, seam * Smooth(0.3f, 0.6f, r) * 0.6f);
    return Plastic(c, l, 0.45f);
  });
  Field th(W, H, 3);
  Ellipse(th, xf(63, 0), 3 * s, 5 * s, xf.A(0));
  FillColour(cv, th, deep * 0.45f, 0, 0.9f);
  // stamens peeking out
  Field st(W, H, 3);
  Capsule(st, xf(60, 0), xf(70, -3), 0.6f * s);
  Capsule(st, xf(60, 1), xf(69, 3), 0.6f * s);
  Disc(st, xf(70, -3), 1.4f * s);
  Disc(st, xf(69, 3), 1.4f * s);
  FillColour(cv, st, Hex(0xfff0a0));
}

// A closed bud, pointing along the transform's x axis (length 30).
void Bud(Canvas& cv, const Xf& xf, Rgb petal, Rgb deep) {
  Field f(cv.w, cv.h, 4);
  Taper(f, xf(0, 0), xf(22, 0), 2.5f * xf.s, 5 * xf.s);
  Disc(f, xf(26, 0), 5 * xf.s);
  V2 b0 = xf(0, 0), b1 = xf(30, 0);
  V2 axis = b1 - b0;
  float al = Dot(axis, axis);
  Shade(cv, f, 4 * xf.s + 1, Profile::kDome, [&](int x, int y, const Lit& l) {
    float t = Clamp01(Dot(V2{x + 0.5f, y + 0.5f} - b0, axis) / al);
    return Plastic(Mix(deep, petal, t), l, 0.5f);
  });
}

// A leaf from a to b, bulging to the left of the direction.
void Leaf(Canvas& cv, V2 a, V2 b, float width, Rgb colour) {
  V2 d = b - a;
  V2 n{-d.y, d.x};
  float l = Length(d);
  n = n * (width / l);
  Bezier p;
  V2 c1 = a + d * 0.25f + n, c2 = a + d * 0.7f + n * 0.8f;
  V2 c3 = a + d * 0.7f - n * 0.8f, c4 = a + d * 0.25f - n;
  p.Move(a.x, a.y).Curve(c1.x, c1.y, c2.x, c2.y, b.x, b.y).Curve(c3.x, c3.y, c4.x, c4.y, a.x, a.y);
  Field f(cv.w, cv.h, 4);
  Poly(f, p.pts);
  Shade(cv, f, width * 0.6f, Profile::kDome, [&](int x, int y, const Lit& lt) {
    V2 q = V2{x + 0.5f, y + 0.5f} - a;
    float along = Dot(q, d) / (l * l);
    float side = (q.x * d.y - q.y * d.x) / l;
    float vein = std::exp(-side * side / 1.5f);
    Rgb c = Mix(colour * 0.7f, colour * 1.15f, along);
    c = Mix(c, Hex(0xd0f080), vein * 0.35f);
    return Plastic(c, lt, 0.35f);
  });
}

void Stem(Canvas& cv, const std::vector<V2>& pts, float r0, float r1) {
  Field f(cv.w, cv.h, 4);
  TaperLine(f, pts, r0, r1);
  Shade(cv, f, std::max(r0, r1), Profile::kTube,
        [&](int, int, const Lit& l) { return Plastic(Hex(0x3a7a28), l, 0.3f); });
}

}  // namespace

void FlowerSpray(Canvas& cv, const Xf& xf) {
  const Rgb pink = Hex(0xff3a78), pinkDeep = Hex(0x7a0c34);
  const Rgb coral = Hex(0xff6a30), coralDeep = Hex(0x7a2008);
  auto X = [&](float x, float y, float ang, float sc) {
    Xf t = xf;
    t.o = xf(x, y);
    t.s = xf.s * sc;
    t.ang = xf.A(ang);
    return t;
  };
  float s = xf.s;
  const Rgb leafA = Hex(0x3a9a30), leafB = Hex(0x2a8028), leafC = Hex(0x4aa83a);
  Leaf(cv, xf(140, 116), xf(178, 134), 12 * s, leafB);
  Stem(cv, xf(std::vector<V2>{{152, 134}, {122, 96}, {98, 64}, {80, 42}, {64, 18}}), 5 * s,
       2.6f * s);
  Stem(cv, xf(std::vector<V2>{{84, 46}, {80, 40}, {74, 36}}), 2.6f * s, 2 * s);
  Stem(cv, xf(std::vector<V2>{{92, 54}, {90, 40}, {86, 28}}), 2.6f * s, 2 * s);
  Stem(cv, xf(std::vector<V2>{{104, 70}, {108, 56}, {104, 46}}), 2.2f * s, 1.6f * s);
  Stem(cv, xf(std::vector<V2>{{110, 78}, {122, 70}, {128, 64}}), 2.2f * s, 1.6f * s);
  Leaf(cv, xf(122, 96), xf(174, 80), 15 * s, leafA);
  Leaf(cv, xf(112, 86), xf(78, 126), 14 * s, leafB);
  Leaf(cv, xf(132, 106), xf(147, 145), 11 * s, leafA);
  Bud(cv, X(128, 64, -0.4f, 0.75f), pink, pinkDeep);
  Bud(cv, X(104, 46, -1.3f, 0.7f), coral, coralDeep);
  Leaf(cv, xf(98, 64), xf(140, 44), 12 * s, leafC);
  Trumpet(cv, X(86, 28, -1.95f, 0.85f), coral, coralDeep);
  Trumpet(cv, X(74, 36, kPi - 0.55f, 0.85f), coral, coralDeep);
  Trumpet(cv, X(62, 16, kPi + 0.27f, 1.0f), pink, pinkDeep);
}

}  // namespace paint
