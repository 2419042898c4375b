// "Cicl": a ginger cat's face on a striped wallpaper with paw prints; the tip of its nose is
// the texel the demo turns about.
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

float Ellipse(V2 p, V2 c, float rx, float ry) {
  return EllipseDistance(p, c, rx, ry);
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
      base = Mix(base, Hex(0xD98FB8), 0.85f * Cover(std::min(pad, toes)));
    }
  }
  return base;
}

Rgb CiclAt(V2 p) {
  Rgb c = Wallpaper(p);
  const V2 nose{128, 128};
  V2 head{128, 124};
  // Ears, then the head over them.
  static const std::vector<V2> earL{{64, 96}, {76, 38}, {112, 72}},
      earR{{192, 96}, {180, 38}, {144, 72}}, innerL{{74, 88}, {79, 52}, {102, 74}},
      innerR{{182, 88}, {177, 52}, {154, 74}}, noseTriangle{{119, 121}, {137, 121}, {128, 128}};
  float ears = std::min(PolygonDistance(p, earL), PolygonDistance(p, earR));
  float innerEars = std::min(PolygonDistance(p, innerL), PolygonDistance(p, innerR));
  float face = Ellipse(p, head, 72, 58);
  Rgb ginger = Hex(0xF08A2C), dark = Hex(0xB85A14), cream = Hex(0xFFE7C4);
  float outline = std::min(ears, face);
  c = Mix(c, Hex(0x2A1606), Cover(outline - 2.2f));
  c = Mix(c, ginger, Cover(ears));
  c = Mix(c, Hex(0xF7A8B8), Cover(innerEars));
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
  c = Mix(c, headColour, Cover(face));
  // The muzzle: two cream puffs under the nose and a cream chin.
  float muzzle = std::min({Ellipse(p, {114, 142}, 19, 14), Ellipse(p, {142, 142}, 19, 14),
                           Ellipse(p, {128, 160}, 16, 10)});
  c = Mix(c, cream, Cover(muzzle));
  // Eyes: green with a slit pupil and a glint.
  for (float ex : {98.f, 158.f}) {
    V2 e{ex, 110};
    float eye = Ellipse(p, e, 15, 13);
    c = Mix(c, Hex(0x2A1606), Cover(eye - 1.8f));
    Rgb iris = Mix(Hex(0x9BE23A), Hex(0x3A9A20), Clamp01((p.y - e.y + 13) / 26));
    c = Mix(c, iris, Cover(eye));
    c = Mix(c, Hex(0x120A04), Cover(Ellipse(p, e, 3.4f, 11.5f)));
    c = Mix(c, Rgb{1, 1, 1}, Cover(Ellipse(p, {ex - 5, 105}, 3.2f, 3.2f)));
  }
  // Nose, its tip at the centre of the tile.
  float noseShape = PolygonDistance(p, noseTriangle);
  c = Mix(c, Hex(0x7A2A30), Cover(noseShape - 1.2f));
  c = Mix(c, Hex(0xF27A92), Cover(noseShape));
  // Mouth: two arcs from the nose.
  float mouth = std::min(std::fabs(Length(p - V2{120, 134}) - 8) + (p.y < 134 ? 10 : 0),
                         std::fabs(Length(p - V2{136, 134}) - 8) + (p.y < 134 ? 10 : 0));
  mouth = std::min(mouth, SegmentDistance(p, nose, {128, 136}));
  c = Mix(c, Hex(0x4A2410), Cover(mouth - 0.9f));
  // Whiskers reach over the edge of the face.
  for (int side : {-1, 1}) {
    for (int k = 0; k < 3; ++k) {
      V2 a{128 + side * 24.f, 142.f + k * 5};
      V2 b{128 + side * 98.f, 126.f + k * 14};
      c = Mix(c, Rgb{0.98f, 0.97f, 0.92f}, 0.95f * Cover(SegmentDistance(p, a, b) - 0.45f));
    }
  }
  return c;
}

std::string Draw(const std::string& dir) {
  return WriteRgb(dir + "/Cicl256.png", Supersampled(CiclAt));
}

}  // namespace

const Picture kPicture("Cicl256", Draw);

}  // namespace paint
