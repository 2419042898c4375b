// The menu screen (alap2) and the page-arrow buttons drawn on it: a gunmetal console with the
// masthead, the two rotozoom panels and the button bar, in one palette that keeps the colours
// the shell draws its text, the clock and the pointer with.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "issue/art/motifs.h"
#include "issue/paint/noise.h"
#include "issue/paint/palette.h"
#include "issue/paint/picture.h"
#include "issue/paint/text.h"

namespace paint {

namespace {

// A raised, bevelled plate.
void Plate(Canvas& cv, float x0, float y0, float x1, float y1, float radius, float bevel,
           const Ramp& face) {
  Field f(cv.w, cv.h, 4);
  RoundBox(f, x0, y0, x1, y1, radius);
  Shade(cv, f, bevel, Profile::kBevel, [&](int, int y, const Lit& l) {
    // The ramp runs over the height of the plate; the max avoids dividing by zero on a plate
    // without height.
    Rgb c = face.At(Clamp01((y - y0) / std::max(1.f, y1 - y0)));
    return c * (0.45f + 0.75f * l.diff) + Rgb{1, 1, 1} * (0.25f * l.shine);
  });
}
// A sunken frame: shadow on the upper left, light on the lower right.
void Sunken(Canvas& cv, int x0, int y0, int x1, int y1, int depth, Rgb dark, Rgb light) {
  // The frame grows outwards, leaving the rectangle itself untouched. Strength falls with each
  // ring: with depth 2 the rings get 1 and 0.75. The columns are blended after the rows, so light
  // prevails in the upper right corners and dark in the lower left ones.
  for (int k = 1; k <= depth; ++k) {
    float a = 1 - (k - 1) / float(depth) * 0.5f;
    for (int x = x0 - k; x <= x1 + k; ++x) {
      cv.Blend(x, y0 - k, dark, a);
      cv.Blend(x, y1 + k, light, a);
    }
    for (int y = y0 - k; y <= y1 + k; ++y) {
      cv.Blend(x0 - k, y, dark, a);
      cv.Blend(x1 + k, y, light, a);
    }
  }
}
// Text pressed into metal: dark letters with a light lower edge.
void Engraved(Canvas& cv, const std::string& text, float cx, float y, const TextStyle& st, Rgb ink,
              Rgb edge) {
  Field f(cv.w, cv.h, 4);
  TextCentred(f, text, cx, y, st);
  // The light copy, moved one pixel down and right, must go first so that the ink leaves just its
  // edge showing.
  FillColour(cv, Shifted(f, 1, 1), edge, 0, 0.8f);
  FillColour(cv, f, ink);
}

// Fixed colour indices of the menu background.
constexpr int kText = 245, kTitle = 218, kRed = 95, kGreen = 126, kBlue = 147;
constexpr int kFace = 48, kHands = 213, kFaceLabel = 151;
// Five ring shades in slots that are neither adjacent nor in order of brightness.
constexpr int kRing[5] = {106, 167, 162, 110, 102};

std::vector<Fixed> MenuColours() {
  // Components go from 0 to 63, as in a VGA palette, not to 255 as in the Hex colours. Each slot
  // may appear once.
  return {{kText, {48, 58, 62}},    {kTitle, {63, 48, 12}},     {kRed, {63, 28, 24}},
          {kGreen, {30, 60, 28}},   {kBlue, {34, 46, 63}},      {kFace, {4, 7, 18}},
          {kHands, {63, 60, 42}},   {kFaceLabel, {14, 54, 38}}, {kRing[0], {34, 37, 44}},
          {kRing[1], {50, 53, 58}}, {kRing[2], {61, 62, 63}},   {kRing[3], {42, 45, 51}},
          {kRing[4], {18, 20, 26}}};
}

// Gunmetal with a faint brushed grain.
Rgb Metal(int x, int y, float top, float bottom) {
  static const Ramp r{{{0, Hex(0x5a6678)}, {0.5f, Hex(0x3c4656)}, {1, Hex(0x262c38)}}};
  // Callers pass a top and bottom outside the rows they paint. The top plate paints rows 0 to 99
  // with -10 and 110, so t runs from about 0.08 to 0.91 and stays off the darkest and lightest
  // ends.
  float t = Clamp01((y - top) / (bottom - top));
  // Slow in x and fast in y, the noise forms horizontal streaks that change the brightness by
  // about 3 percent either way.
  float grain = Noise01(x * 0.08f, y * 1.7f, 7) * 0.06f - 0.03f;
  Rgb c = r.At(t);
  return c * (1 + grain);
}

const Ramp& ButtonFace() {
  static const Ramp r{{{0, Hex(0x7a8498)}, {0.5f, Hex(0x5a6478)}, {1, Hex(0x3e4658)}}};
  return r;
}

void ButtonLabel(Canvas& cv, const std::string& t, float cx, float y) {
  TextStyle st;
  st.size = 0.8f;
  st.weight = 1.0f;
  st.gap = 1.2f;
  // One field serves both passes: its shifted copy makes the shadow, and the gold is shaded over
  // it.
  Field f(cv.w, cv.h, 4);
  TextCentred(f, t, cx, y, st);
  FillColour(cv, Shifted(f, 1, 1), Hex(0x101418), 0, 0.9f);
  Shade(cv, f, 1.2f, Profile::kTube, [](int, int, const Lit& l) { return Gold(l); });
}

// Bezels of the two page-number windows, drawn in screen coordinates
// shifted by (ox, oy) so that the arrow images carry their lower parts.
void PageWindowFrames(Canvas& cv, int ox, int oy) {
  for (int bx : {248, 373}) {
    // The inside of a window is 29 by 18 pixels, both ends included, and is skipped below so the
    // frame cannot touch the black that CheckMenuScreen demands.
    int ix0 = bx, ix1 = bx + 28, iy0 = 383, iy1 = 400;
    for (int y = 382; y <= 403; ++y)
      for (int x = bx - 3; x <= ix1 + 3; ++x) {
        if (x >= ix0 && x <= ix1 && y >= iy0 && y <= iy1) continue;
        // The distance outside the window, 1 to 3, picks the shade. Above the window there is just
        // row 382, so the frame is one pixel thick there and three on the other sides.
        int d = std::max({ix0 - x, x - ix1, iy0 - y, y - iy1});
        // Right and lower sides are light and the others dark, which makes the window look sunken.
        bool lit = x > ix1 || y > iy1;
        if (y < iy0 && x >= ix0 && x <= ix1) lit = false;
        static const uint32_t kDark[4] = {0, 0x0c0e14, 0x262c3a, 0x4a5466};
        static const uint32_t kLight[4] = {0, 0x6a7488, 0xb4c0d4, 0x7a8498};
        Rgb c = Hex(lit ? kLight[d] : kDark[d]);
        int px = x + ox, py = y + oy;
        // Needed for the arrow images: shifted into one of them, one window lands partly inside
        // and the other wholly outside.
        if (px >= 0 && py >= 0 && px < cv.w && py < cv.h) cv.At(px, py) = c;
      }
  }
}

// The page-arrow button image: a raised key with a bold arrow inside a
// black slot.  Column 0, the last column and row 0 stay black so that the
// shell's blanking boxes and the page-number boxes fit.
Canvas ArrowButton(bool next) {
  // The last row, 80, would fall at y = 480, just below the screen, so Alap2 copies 80 rows of the
  // 81.
  Canvas cv(123, 81);
  Plate(cv, 5, 6, 117, 76, 9, 4, ButtonFace());
  Sunken(cv, 12, 13, 110, 69, 1, Hex(0x2a3040), Hex(0x8a94a8));
  cv.Paint(12, 13, 110, 69,
           [&](int, int y) { return Mix(Hex(0x1a2038), Hex(0x0a0c18), (y - 13) / 56.f); });
  float cx = 61, cy = 41;
  // The outline is written once for the arrow pointing right; the factor -1 mirrors it for the
  // previous page.
  float dirx = next ? 1 : -1;
  Field f(cv.w, cv.h, 12);
  std::vector<V2> pts;
  auto add = [&](float x, float y) { pts.push_back({cx + dirx * x, cy + y}); };
  add(32, 0);
  add(4, -22);
  add(4, -10);
  add(-30, -10);
  add(-30, 10);
  add(4, 10);
  add(4, 22);
  // Mirroring turns the winding of the outline around, and reversing the points restores it, so
  // Poly gets the same winding for both arrows.
  if (!next) std::reverse(pts.begin(), pts.end());
  Poly(f, pts);
  Field round = f;
  round.Offset(2);  // slightly rounded corners
  // Layers go from back to front: glow, shadow, dark rim, gold. The larger third argument of the
  // field leaves room for the glow around the arrow.
  Halo(cv, round, Hex(0x503010), 5, 0.5f);
  FillColour(cv, Shifted(round, 2, 2), Hex(0x000000), 1, 0.7f);
  FillColour(cv, round, Hex(0x301404), 1.2f);
  Shade(cv, round, 5, Profile::kDome, [&](int, int, const Lit& l) { return Gold(l); });
  // Blanking comes after all the drawing of the key, so no glow or shadow is left in the border.
  for (int y = 0; y < cv.h; ++y) cv.At(0, y) = cv.At(122, y) = Rgb{};
  for (int x = 0; x < cv.w; ++x) cv.At(x, 0) = cv.At(x, 80) = Rgb{};
  // The offsets are minus the screen position at which Alap2 places each image, (320, 400) or
  // (198, 400), and have to change with it. It runs after the blanking because the bezel sides
  // cross row 0.
  PageWindowFrames(cv, next ? -320 : -198, -400);
  cv.Clamp();
  return cv;
}

void CdIcon(Canvas& cv, float cx, float cy, float r) {
  Field disc(cv.w, cv.h, 4);
  Disc(disc, {cx, cy}, r);
  // Cutting the hole out of the field first keeps shadow and metal out of it, so the button shows
  // through.
  CutDisc(disc, {cx, cy}, r * 0.18f);
  FillColour(cv, Shifted(disc, 2, 2), {0, 0, 0}, 0, 0.5f);
  Shade(cv, disc, 2.5f, Profile::kBevel, [&](int x, int y, const Lit& l) {
    float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
    float a = std::atan2(dy, dx);
    float rr = std::sqrt(dx * dx + dy * dy) / r;
    // rainbow sheen in two opposite sectors
    float sheen = std::pow(std::fabs(std::cos(a - 0.8f)), 6.f);
    float hue = rr * 5 + a;
    // Three cosines about a third of a turn apart give a full colour circle, with each channel
    // between 0 and 1.
    Rgb rainbow{0.5f + 0.5f * std::cos(hue), 0.5f + 0.5f * std::cos(hue - 2.1f),
                0.5f + 0.5f * std::cos(hue + 2.1f)};
    Rgb base = Mix(Hex(0xb8c0cc), Hex(0xe8eef4), 0.5f + 0.5f * std::sin(a * 2));
    Rgb c = Mix(base, rainbow, sheen * 0.7f * Smooth(0.3f, 0.45f, rr));
    // Replaces everything inside 0.38 of the radius with a grey hub, so the rainbow shows on the
    // outer part alone.
    if (rr < 0.38f) c = Mix(Hex(0x8a929e), Hex(0xd0d6de), rr / 0.38f);
    return c * (0.7f + 0.35f * l.diff) + Rgb{1, 1, 1} * (0.4f * l.shine);
  });
  Field hole(cv.w, cv.h, 3);
  // A ring 1.5 pixels wide around the hole, made from two discs.
  Disc(hole, {cx, cy}, r * 0.18f + 1.5f);
  CutDisc(hole, {cx, cy}, r * 0.18f);
  FillColour(cv, hole, Hex(0x606870), 0, 0.8f);
}

void BackIcon(Canvas& cv, float cx, float cy) {
  // a menu card with lines and a curved arrow turning back over it
  Plate(cv, cx - 16, cy - 17, cx + 12, cy + 15, 3, 2,
        Ramp{{{0, Hex(0xf0f0e8)}, {1, Hex(0xb0b4b8)}}});
  for (int k = 0; k < 4; ++k) {
    Field l(cv.w, cv.h, 3);
    // Odd lines end 5 pixels earlier, so the card looks like written text; the first line gets its
    // own colour as a heading.
    Capsule(l, {cx - 10, cy - 9 + k * 7.f}, {cx + 6 - (k % 2) * 5.f, cy - 9 + k * 7.f}, 1.3f);
    FillColour(cv, l, k == 0 ? Hex(0xc08010) : Hex(0x506070));
  }
  Field a(cv.w, cv.h, 5);
  std::vector<V2> arc;
  for (int i = 0; i <= 20; ++i) {
    // The angle goes from -0.2 to 3.4. It is negated because y points down, so the arc starts at
    // the right, passes over the top and ends at the left.
    float t = -0.2f + i / 20.f * 3.6f;
    arc.push_back({cx + 6 + 13 * std::cos(-t), cy - 4 + 11 * std::sin(-t)});
  }
  Polyline(a, arc, 3);
  // The head is placed from the last point of the arc, about (cx - 6.6, cy - 1.2), so it follows
  // if the arc is changed. Its corners are fixed, though, and fit this end direction.
  V2 e = arc.back();
  Poly(a, {{e.x - 8, e.y - 3}, {e.x + 5, e.y - 9}, {e.x + 3, e.y + 6}});
  FillColour(cv, Shifted(a, 2, 2), {0, 0, 0}, 1, 0.5f);
  FillColour(cv, a, Hex(0x0c2a18), 1);
  Shade(cv, a, 3, Profile::kTube, [](int, int, const Lit& l) { return Plastic(Hex(0x30d070), l); });
}

void ExitIcon(Canvas& cv, float cx, float cy) {
  // a door frame, the door swung open, and an arrow leading out
  cv.Paint(int(cx - 14), int(cy - 20), int(cx + 6), int(cy + 16),
           [&](int, int y) { return Mix(Hex(0xfff0a0), Hex(0xe09020), (y - (cy - 20)) / 36); });
  // The bright opening is already painted, and the frame grows around it; door, knob and arrow
  // then cover parts of both.
  Sunken(cv, int(cx - 14), int(cy - 20), int(cx + 6), int(cy + 16), 2, Hex(0x202430),
         Hex(0x9aa4b8));
  Field door(cv.w, cv.h, 4);
  // The left edge matches the height of the opening, while the free edge is 5 pixels taller at
  // both ends. That makes the door seem to swing towards the viewer.
  Poly(door, {{cx - 14, cy - 20}, {cx - 3, cy - 25}, {cx - 3, cy + 21}, {cx - 14, cy + 16}});
  Shade(cv, door, 2, Profile::kBevel,
        [](int, int, const Lit& l) { return Plastic(Hex(0x8a3a1c), l, 0.3f); });
  Field knob(cv.w, cv.h, 3);
  Disc(knob, {cx - 5.5f, cy}, 1.5f);
  FillColour(cv, knob, Hex(0xffe080));
  Field a(cv.w, cv.h, 5);
  Capsule(a, {cx - 2, cy + 2}, {cx + 14, cy + 2}, 2.6f);
  Poly(a, {{cx + 22, cy + 2}, {cx + 12, cy - 7}, {cx + 12, cy + 11}});
  FillColour(cv, Shifted(a, 2, 2), {0, 0, 0}, 1, 0.5f);
  FillColour(cv, a, Hex(0x400c08), 1);
  Shade(cv, a, 3, Profile::kDome, [](int, int, const Lit& l) { return Plastic(Hex(0xf03a28), l); });
}

void ClockIcon(Canvas& cv, float cx, float cy, float r) {
  Field ring(cv.w, cv.h, 4);
  Disc(ring, {cx, cy}, r);
  FillColour(cv, Shifted(ring, 2, 2), {0, 0, 0}, 0, 0.5f);
  Shade(cv, ring, 3, Profile::kTube,
        [](int, int, const Lit& l) { return Chrome(l, Hex(0xc8d8f0), Hex(0x806040)); });
  Field face(cv.w, cv.h, 3);
  // The smaller face covers the middle of the chrome disc and leaves a rim 3.5 pixels wide.
  Disc(face, {cx, cy}, r - 3.5f);
  Fill(cv, face,
       [&](int, int y) { return Mix(Hex(0x1a2850), Hex(0x080c20), (y - cy + r) / (2 * r)); });
  for (int k = 0; k < 12; ++k) {
    float a = k * kPi / 6;
    Field t(cv.w, cv.h, 3);
    // Every third mark starts further in: the quarter marks are 3.5 pixels long and the others
    // 1.5.
    float r0 = k % 3 ? r - 7 : r - 9;
    Capsule(t, {cx + std::cos(a) * r0, cy + std::sin(a) * r0},
            {cx + std::cos(a) * (r - 5.5f), cy + std::sin(a) * (r - 5.5f)}, 0.6f);
    FillColour(cv, t, Hex(0xfff0c0));
  }
  Field h(cv.w, cv.h, 3);
  // The hands use fixed pixel offsets, while rim and marks scale with r. They fit the radius of 21
  // that Alap2 passes; another radius needs new offsets.
  Capsule(h, {cx, cy}, {cx - 7, cy - 5}, 1.5f);
  Capsule(h, {cx, cy}, {cx + 4, cy - 11}, 1.2f);
  FillColour(cv, h, Hex(0xfff0c0));
  Field sec(cv.w, cv.h, 3);
  Capsule(sec, {cx - 2, cy + 3}, {cx + 8, cy + 9}, 0.5f);
  FillColour(cv, sec, Hex(0xff4030));
  Field hub(cv.w, cv.h, 3);
  Disc(hub, {cx, cy}, 2);
  FillColour(cv, hub, Hex(0xffd040));
}

// A swirl of colour for the rotozoom panels.
Rgb Swirl(float x, float y, float cx, float cy, float phase, const Ramp& r) {
  float dx = x - cx, dy = y - cy;
  float rad = std::sqrt(dx * dx + dy * dy);
  float a = std::atan2(dy, dx);
  // Three sines add up to between -3 and 3, so 0.5 + v / 6 stays within the 0 to 1 range of the
  // ramp. The first makes three spiral arms, and phase sets the two panels apart.
  float v = std::sin(a * 3 + rad * 0.09f + phase) +
            std::sin(x * 0.045f + std::sin(y * 0.07f + phase) * 2) + std::sin(rad * 0.05f - phase);
  return r.At(0.5f + v / 6);
}

Canvas Alap2(const Canvas& prev, const Canvas& next) {
  // The order matters throughout: plates before what lies on them, the black content area after
  // all that could spill into it, and the finished arrow images last.
  const int W = 640, H = 480;
  Canvas cv(W, H);
  // top plate
  cv.Paint(0, 0, W - 1, 99, [](int x, int y) { return Metal(x, y, -10, 110); });
  for (int x = 0; x < W; ++x) {
    cv.At(x, 0) = Mix(cv.At(x, 0), Hex(0xa0aabb), 0.6f);
    cv.At(x, 96) = Mix(cv.At(x, 96), Hex(0x8a94a8), 0.6f);
    cv.At(x, 97) = Hex(0x1a1e28);
    cv.At(x, 98) = Hex(0x0c0e14);
    cv.At(x, 99) = Hex(0x040508);
  }
  // rainbow copper line below the panels
  for (int y = 78; y <= 86; ++y)
    for (int x = 4; x < W - 4; ++x) {
      // Runs from -1 to 1 over the nine rows. At both ends k is 0 and the plate is unchanged, so
      // the line fades out at its edges.
      float t = (y - 82) / 4.f;
      float hue = x / 640.f * 6.28f;
      Rgb rb{0.5f + 0.5f * std::cos(hue), 0.5f + 0.5f * std::cos(hue - 2.1f),
             0.5f + 0.5f * std::cos(hue + 2.1f)};
      float k = std::sqrt(std::max(0.f, 1 - t * t));
      // Fades the line in over the first 40 pixels and out over the last 40.
      float fade = Smooth(0, 40, x) * Smooth(0, 40, W - 1 - x);
      cv.At(x, y) =
          Mix(cv.At(x, y), rb * (0.25f + 0.85f * k) + Rgb{1, 1, 1} * (0.5f * std::pow(k, 12.f)),
              fade * Smooth(0, 0.3f, k));
    }
  // the two rotozoom panels
  auto panel = [&](int x0, int x1, const std::string& label, float phase, const Ramp& sw) {
    Plate(cv, x0, 11, x1, 69, 6, 3, ButtonFace());
    // The swirl fills rows 16 to 56, leaving the lower part of the plate for the label.
    int sx0 = x0 + 6, sx1 = x1 - 6, sy0 = 16, sy1 = 56;
    cv.Paint(sx0, sy0, sx1, sy1, [&](int x, int y) {
      Rgb c = Swirl(x, y, (sx0 + sx1) / 2.f, 36, phase, sw);
      float bars = 0.75f + 0.25f * std::cos(y * 0.9f);
      return c * bars;
    });
    Sunken(cv, sx0, sy0, sx1, sy1, 2, Hex(0x1a1e28), Hex(0xa8b2c4));
    // name plate with a small play mark
    TextStyle st;
    st.size = 0.8f;
    st.weight = 0.9f;
    st.gap = 1.5f;
    float tw = TextWidth(label, st);
    // The 6 pixels to the right balance the play mark, which starts 12 pixels left of the text, so
    // mark and text together are centred on the plate.
    float cx = (x0 + x1) / 2.f + 6;
    {
      Field f(cv.w, cv.h, 4);
      TextCentred(f, label, cx, 59.5f, st);
      FillColour(cv, Shifted(f, 1, 1), Hex(0x0c1018), 0, 0.9f);
      FillColour(cv, f, Hex(0xe8f0ff));
    }
    Field tri(cv.w, cv.h, 3);
    float tx = cx - tw / 2 - 12;
    Poly(tri, {{tx, 59.5f}, {tx + 7, 63.5f}, {tx, 67.5f}});
    FillColour(cv, Shifted(tri, 1, 1), Hex(0x0c1018), 0, 0.8f);
    FillColour(cv, tri, Hex(0x30d060));
  };
  panel(
      11, 329, "DÜRÜ DARE", 0.0f,
      Ramp{
          {{0, Hex(0x060a20)}, {0.45f, Hex(0x14205a)}, {0.7f, Hex(0x3a1c6a)}, {1, Hex(0x5a3a9a)}}});
  panel(331, 609, "DÜRÜ DARE 2", 2.0f,
        Ramp{{{0, Hex(0x200610)},
              {0.45f, Hex(0x5a1430)},
              {0.75f, Hex(0x8a3020)},
              {1, Hex(0xc07030)}}});
  // masthead: the bird and the name
  // a halo behind the masthead's bird
  cv.Paint(17, 17, 110, 55, [&](int x, int y) {
    // Added to the metal before the bird is drawn, so the glow stays behind it.
    float d = Length(V2{x - 40.f, y - 36.f});
    return cv.At(x, y) + Hex(0x2a6a90) * std::exp(-d / 22);
  });
  Hummingbird(cv, Xf{{44, 44}, 0.36f});
  {
    TextStyle st;
    st.size = 2.45f;
    st.weight = 1.05f;
    st.gap = 1.2f;
    st.slant = 0.12f;
    FancyText(cv, "Kolibrimag", 88, 17, st, 2.2f, Hex(0x180800), 2,
              [](int, int, const Lit& l) { return Gold(l); });
  }
  {
    TextStyle st;
    st.size = 3.4f;
    st.weight = 1.1f;
    st.gap = 1.2f;
    st.slant = 0.12f;
    FancyText(cv, "06", 348, 19, st, 2.2f, Hex(0x000818), 2,
              [](int, int, const Lit& l) { return Chrome(l, Hex(0x90c8ff), Hex(0xd08040)); });
    TextStyle sm;
    sm.size = 1.25f;
    sm.weight = 1.0f;
    sm.gap = 1.3f;
    FancyText(cv, "lemezmagazin", 430, 21, sm, 1.5f, Hex(0x100408), 1,
              [](int, int, const Lit& l) { return Plastic(Hex(0xf0e8ff), l, 0.6f); });
    FancyText(cv, "hatodik szám", 430, 38, sm, 1.5f, Hex(0x100408), 1,
              [](int, int, const Lit& l) { return Plastic(Hex(0xffc860), l, 0.6f); });
  }
  // three lamps on the right edge
  for (int k = 0; k < 3; ++k) {
    static const uint32_t kLamp[3] = {0x30ff60, 0xffc020, 0xff3020};
    Field f(cv.w, cv.h, 4);
    Disc(f, {625, 22.f + k * 17}, 5);
    // The dark, slightly larger disc goes first and remains as a rim around the lamp.
    FillColour(cv, f, Hex(0x101418), 1.5f);
    Shade(cv, f, 4, Profile::kTube,
          [&](int, int, const Lit& l) { return Plastic(Hex(kLamp[k]) * 0.8f, l, 1.0f); });
  }
  // console: the strip with the page boxes and the button bar
  cv.Paint(0, 382, W - 1, H - 1, [](int x, int y) { return Metal(x, y, 370, 490); });
  for (int x = 0; x < W; ++x) {
    cv.At(x, 382) = Hex(0x9aa6ba);
    cv.At(x, 383) = Mix(cv.At(x, 383), Hex(0x8090a8), 0.5f);
  }
  // arrow slot
  cv.Paint(198, 400, 442, H - 1, [](int, int) { return Rgb{}; });
  // The slot is 245 columns wide, since the two images of 123 share one. A lower edge of H + 3
  // puts the light bottom line below the picture, leaving the slot open downwards.
  Sunken(cv, 198, 400, 442, H + 3, 3, Hex(0x10131a), Hex(0x8a96aa));
  // page-number windows
  for (int bx : {248, 373}) cv.Paint(bx, 383, bx + 28, 400, [](int, int) { return Rgb{}; });
  // Has to follow the slot, because the lower frame rows 401 to 403 lie inside it. The arrow
  // images bring the same rows again when they cover the slot.
  PageWindowFrames(cv, 0, 0);
  {
    TextStyle st;
    st.size = 0.75f;
    st.weight = 1.0f;
    st.gap = 1.4f;
    Engraved(cv, "oldal", 325, 386, st, Hex(0x141820), Hex(0x8a96aa));
    Field l(cv.w, cv.h, 3);
    // Small triangles on both sides of the word, each pointing at its page-number window.
    Poly(l, {{292, 391}, {298, 387}, {298, 395}});
    Poly(l, {{358, 391}, {352, 387}, {352, 395}});
    FillColour(cv, l, Hex(0x141820));
  }
  // buttons
  auto button = [&](float x0, float x1) { Plate(cv, x0, 405, x1, 477, 7, 3, ButtonFace()); };
  button(16, 92);
  CdIcon(cv, 54, 432, 21);
  ButtonLabel(cv, "CD", 54, 462);
  button(121, 185);
  BackIcon(cv, 153, 433);
  ButtonLabel(cv, "MENÜ", 153, 462);
  button(458, 532);
  // The icon reaches from cx - 14 to cx + 22, so a centre of 491 puts its middle at 495, in line
  // with the label and the button.
  ExitIcon(cv, 491, 432);
  ButtonLabel(cv, "KI", 495, 462);
  button(558, 636);
  ClockIcon(cv, 597, 432, 21);
  ButtonLabel(cv, "ÓRA", 597, 462);
  // content area stays pure black
  cv.Paint(0, 100, W - 1, 381, [](int, int) { return Rgb{}; });
  // Comes before the arrows are copied in; ArrowButton has already clamped those.
  cv.Clamp();
  // arrow buttons as the shell draws them: next last, owning x = 320
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 123; ++x) {
      // Column 122 of this image lands on x = 320, which the next loop overwrites. Both images are
      // black there below the first row, so the shared column suits either sprite.
      cv.At(198 + x, 400 + y) = prev.At(x, y);
    }
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 123; ++x) cv.At(320 + x, 400 + y) = next.At(x, y);
  return cv;
}

// The arrow sprite whose column 0 is at x of the screen: 123 x 81, its last row below the
// screen black.
Indexed CutArrow(const Indexed& screen, int x0) {
  // The buffer starts out as index 0, so row 80, which the loop does not fill, stays black. The
  // screen must be 640 wide and x0 at most 517.
  Indexed a{123, 81, std::vector<uint8_t>(123 * 81, 0)};
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 123; ++x)
      a.px[size_t(y) * 123 + x] = screen.px[size_t(400 + y) * 640 + x0 + x];
  return a;
}

// Guards the properties the shell depends on; returns "" or a complaint.
std::string CheckMenuScreen(const Indexed& full, const Indexed& prev, const Indexed& next) {
  // Tests look at palette indices, not colours: black has to be index 0, and another slot holding
  // black would fail.
  auto at = [&](int x, int y) { return full.px[size_t(y) * 640 + x]; };
  for (int y = 100; y <= 381; ++y)
    for (int x = 0; x < 640; ++x)
      if (at(x, y) != 0) return "alap2: content area is not black";
  for (int bx : {248, 373})
    for (int y = 383; y <= 400; ++y)
      for (int x = bx; x <= bx + 28; ++x)
        if (at(x, y) != 0) return "alap2: page-number box is not black";
  // Covers all 81 rows of both outer columns, so a glow reaching the border or a frame moved onto
  // it stops the output.
  for (const Indexed* a : {&prev, &next})
    for (int y = 0; y < 81; ++y)
      if (a->px[size_t(y) * 123] != 0 || a->px[size_t(y) * 123 + 122] != 0)
        return "arrow: outer columns are not black";
  return "";
}

std::string DrawMenu(const std::string& dir) {
  Canvas prev = ArrowButton(false), next = ArrowButton(true);
  Canvas screen = Alap2(prev, next);
  // The arrows are already part of the screen, so their colours count in the choice without being
  // passed separately.
  Palette pal = ChoosePalette({&screen}, MenuColours());
  Indexed full = MapToPalette(screen, pal, 0);
  // Cutting from the mapped screen, instead of mapping the arrow canvases again, gives the sprites
  // the very indices the background has at those places.
  Indexed ip = CutArrow(full, 198), in = CutArrow(full, 320);
  std::string err = CheckMenuScreen(full, ip, in);
  for (auto [name, im] :
       {std::pair{"alap2.png", &full}, {"arrow_prev.png", &ip}, {"arrow_next.png", &in}})
    if (err.empty()) err = WriteIndexed(dir + "/" + name, *im, pal);
  return err;
}

}  // namespace

const Picture kMenu("menu", DrawMenu);

}  // namespace paint
