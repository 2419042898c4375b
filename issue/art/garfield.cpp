// The cat picture (garfield), in the sixteen colours of a 16-colour painting program: hard-edged
// cartoon fills with black outlines. Entry 255 stays white for the pointer.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "issue/paint/palette.h"
#include "issue/paint/picture.h"
#include "issue/paint/shade.h"
#include "issue/paint/text.h"

namespace paint {

namespace {

// Sixteen colours, as a 16-colour painting program would have them.
const std::array<Colour6, 16> kCatColours = {{{0, 0, 0},
                                              {22, 10, 4},
                                              {44, 18, 4},
                                              {60, 32, 6},
                                              {63, 46, 20},
                                              {63, 58, 46},
                                              {63, 36, 42},
                                              {20, 50, 12},
                                              {6, 26, 6},
                                              {6, 10, 28},
                                              {14, 24, 46},
                                              {28, 40, 58},
                                              {54, 8, 10},
                                              {30, 2, 6},
                                              {63, 56, 10},
                                              {63, 63, 63}}};
// Divides the 0-63 components by 63, so colour 12, {54, 8, 10}, has red 0.857. The index is not
// checked and must be 0-15.
Rgb CatC(int i) {
  return {kCatColours[i][0] / 63.f, kCatColours[i][1] / 63.f, kCatColours[i][2] / 63.f};
}

// Hard-edged cartoon fill: a black outline, then the colour with a shadow
// band on the lower right and a light band on the upper left.
void Cel(Canvas& cv, const Field& f, int base, int shadow, int light, float outline = 3,
         float band = 8) {
  // The loops stay in the field's box, which must reach `outline` pixels beyond the shape or the
  // black rim is cut off.
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x) {
      float v = f.d[size_t(y) * f.w + x];
      // The field is negative inside the shape and positive outside. With outline 3, a value of 2
      // becomes black rim, 3 is left alone and -1 gets the fill; outline 0 paints the inside
      // alone.
      if (v >= std::max(outline, 0.f)) continue;
      int c = 0;
      if (v < 0) {
        c = base;
        // A pixel is in shadow when the point `band` right and down of it already lies outside. A
        // negative colour index turns the band off.
        if (shadow >= 0 && f.At(x + int(band), y + int(band)) > 0) c = shadow;
        // Band 8 samples int(4.8) = 4 pixels up and left, so the light band is narrower. Tested
        // last, it wins over the shadow where both apply.
        if (light >= 0 && f.At(x - int(band * 0.6f), y - int(band * 0.6f)) > 0) c = light;
      }
      cv.At(x, y) = CatC(c);
    }
}
// Black lines only.
void Ink(Canvas& cv, const Field& f) {
  for (int y = f.by0; y <= f.by1; ++y)
    for (int x = f.bx0; x <= f.bx1; ++x)
      if (f.d[size_t(y) * f.w + x] < 0) cv.At(x, y) = CatC(0);
}

// Paints from back to front: Cel and Ink overwrite what is there, so the order of the blocks
// decides what hides what. Each colour comes through CatC, which keeps the canvas to the sixteen
// entries DrawGarfield allows.
Canvas Cat() {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  // wallpaper with a diamond pattern; a dithered step down to the floor
  cv.Paint(0, 0, W - 1, H - 1, [](int x, int y) {
    if (y < 330) {
      // u and v run along the two diagonals. x - y can be as low as -329 here; adding 960, which
      // is 20 * 48, keeps the remainder from going negative without shifting the pattern.
      int u = (x + y) % 48, v = (x - y + 960) % 48;
      // Low u or v draws the diagonal lattice; the sum below 10 fills a 9 x 9 square in the middle
      // of each cell.
      bool diamond = std::abs(u - 24) + std::abs(v - 24) < 10 || (u < 2 || v < 2);
      return CatC(diamond ? 11 : 10);
    }
    if (y < 338) return CatC(((x + y) & 1) ? 9 : 10);
    return CatC(9);
  });
  // the floor's boards
  for (int x = 0; x < W; ++x)
    for (int y = 338; y < H; ++y)
      if ((x + (y - 338) * (x - 320) / 200) % 80 == 0) cv.At(x, y) = CatC(0);
  // cushion with tassels
  {
    Field f(W, H, 4);
    std::vector<V2> pts;
    for (int i = 0; i < 120; ++i) {
      float a = i * 2 * kPi / 120;
      // r is 1 on the axes and 0.92 on the diagonals. The square root makes it fall steeply beside
      // each axis, which gives the cushion four drawn-out points.
      float r = 1 - 0.08f * std::pow(std::fabs(std::sin(2 * a)), 0.5f);
      pts.push_back({320 + std::cos(a) * 205 * r, 418 + std::sin(a) * 50 * r});
    }
    Poly(f, pts);
    Cel(cv, f, 12, 13, -1, 3, 10);
    for (float tx : {115.f, 525.f}) {
      Field t(W, H, 4);
      Poly(t, {{tx, 418}, {tx + (tx < 320 ? -18 : 18), 400}, {tx + (tx < 320 ? -18 : 18), 436}});
      Cel(cv, t, 14, 2, -1, 3, 4);
    }
  }
  // yarn ball and its thread
  {
    Field thread(W, H, 2);
    Bezier p;
    // Starts within the ball's radius of 40; the ball is painted afterwards and hides that end.
    p.Move(150, 392).Curve(190, 470, 230, 360, 262, 402, 24);
    Polyline(thread, p.pts, 1.6f);
    Ink(cv, thread);
    Field ball(W, H, 4);
    Disc(ball, {122, 385}, 40);
    Cel(cv, ball, 14, 3, -1, 3, 8);
    Field strands(W, H, 2);
    for (int k = 0; k < 5; ++k) {
      std::vector<V2> arc;
      for (int i = 0; i <= 16; ++i) {
        float a = -1.2f + i * 0.16f;
        float r = 34 - k * 5;
        arc.push_back({122 + std::cos(a + k * 0.7f) * r, 385 + std::sin(a + k * 0.7f) * r * 0.8f});
      }
      Polyline(strands, arc, 1.2f);
    }
    // Both fields have the canvas's width, so one index formula serves both. Asking for ball.d <
    // -1 keeps the strands off the black rim.
    for (int y = strands.by0; y <= strands.by1; ++y)
      for (int x = strands.bx0; x <= strands.bx1; ++x)
        if (strands.d[size_t(y) * W + x] < 0 && ball.d[size_t(y) * W + x] < -1)
          cv.At(x, y) = CatC(2);
  }
  // tail curling up on the right
  {
    Field tail(W, H, 4);
    Bezier p;
    // The root at (380, 400) lies within the body's lower ellipse, which is painted later and
    // covers it.
    p.Move(380, 400).Curve(470, 420, 500, 350, 478, 300, 20).Curve(470, 282, 452, 278, 446, 292, 8);
    TaperLine(tail, p.pts, 17, 12);
    Cel(cv, tail, 3, 2, 4, 3, 7);
    Field rings(W, H, 2);
    for (size_t i = 4; i + 2 < p.pts.size(); i += 5) Disc(rings, p.pts[i], 9);
    for (int y = rings.by0; y <= rings.by1; ++y)
      for (int x = rings.bx0; x <= rings.bx1; ++x)
        if (rings.d[size_t(y) * W + x] < 0 && tail.d[size_t(y) * W + x] < -3) cv.At(x, y) = CatC(2);
  }
  // body and haunches
  Field body(W, H, 4);
  // This field outlives its painting because the stripes and the belly are clipped against it.
  Ellipse(body, {320, 320}, 108, 102);
  EllipseSmooth(body, {320, 385}, 132, 52, 0, 20);
  Cel(cv, body, 3, 2, 4, 3, 12);
  {  // side stripes
    Field st(W, H, 2);
    for (int k = 0; k < 3; ++k) {
      for (int side : {-1, 1}) {
        std::vector<V2> arc;
        for (int i = 0; i <= 10; ++i) {
          float t = i / 10.f;
          // On the right, k = 0 runs from (430, 290) inwards to (396, 300). The start lies beyond
          // the body's edge, and the body.d < -3 test below trims it.
          arc.push_back({320 + side * (110 - t * 34 - k * 4), 290 + k * 30 + t * 10});
        }
        TaperLine(st, arc, 6, 1.5f);
      }
    }
    for (int y = st.by0; y <= st.by1; ++y)
      for (int x = st.bx0; x <= st.bx1; ++x)
        if (st.d[size_t(y) * W + x] < 0 && body.d[size_t(y) * W + x] < -3) cv.At(x, y) = CatC(2);
  }
  {  // cream belly
    Field belly(W, H, 3);
    Ellipse(belly, {320, 345}, 56, 72);
    belly.Intersect(body);
    Cel(cv, belly, 5, 4, -1, 0, 8);
  }
  // hind feet
  for (int side : {-1, 1}) {
    Field f(W, H, 4);
    Ellipse(f, {320 + side * 110.f, 420}, 42, 20);
    Cel(cv, f, 3, 2, 4, 3, 6);
    Field toes(W, H, 2);
    for (int k = -1; k <= 1; ++k)
      Capsule(toes, {320 + side * 110.f + k * 12 + side * 18, 428},
              {320 + side * 110.f + k * 12 + side * 18, 440}, 1);
    Ink(cv, toes);
  }
  // front legs with cream paws
  for (int side : {-1, 1}) {
    Field leg(W, H, 4);
    Capsule(leg, {320 + side * 40.f, 322}, {320 + side * 44.f, 400}, 24);
    Cel(cv, leg, 3, 2, 4, 3, 8);
    Field paw(W, H, 4);
    Ellipse(paw, {320 + side * 45.f, 410}, 30, 17);
    Cel(cv, paw, 5, 4, -1, 3, 5);
    Field toes(W, H, 2);
    // Steps of 2 visit just -1 and 1: two lines, at x = 356 and 374 on the right, divide the paw
    // into three toes.
    for (int k = -1; k <= 1; k += 2)
      Capsule(toes, {320 + side * 45.f + k * 9, 402}, {320 + side * 45.f + k * 9, 418}, 1);
    Ink(cv, toes);
  }
  // ears
  for (int side : {-1, 1}) {
    Field ear(W, H, 12);
    std::vector<V2> tri{
        {320 + side * 104.f, 152}, {320 + side * 86.f, 58}, {320 + side * 30.f, 110}};
    Poly(ear, tri);
    ear.Offset(6);  // rounded tips
    Cel(cv, ear, 3, 2, -1, 3, 6);
    Field inner(W, H, 8);
    Poly(inner, {{320 + side * 90.f, 140}, {320 + side * 84.f, 80}, {320 + side * 46.f, 114}});
    inner.Offset(3);
    Cel(cv, inner, 6, -1, -1, 0, 4);
    Field tuft(W, H, 2);
    for (int k = 0; k < 3; ++k)
      Capsule(tuft, {320 + side * (76.f - k * 6), 130.f - k * 2},
              {320 + side * (68.f - k * 9), 100.f + k * 6}, 1);
    Ink(cv, tuft);
  }
  // head with fluffy cheeks
  Field head(W, H, 4);
  Ellipse(head, {320, 178}, 104, 86);
  for (int side : {-1, 1})
    for (int k = 0; k < 3; ++k) {
      float y = 190 + k * 18;
      // The cheek tufts go into the head's own field, so Cel outlines them and the head as one
      // shape with no line between.
      Poly(head, {{320 + side * 86.f, y - 14},
                  {320 + side * (126.f - k * 8), y + 6},
                  {320 + side * 84.f, y + 12}});
    }
  Cel(cv, head, 3, 2, 4, 3, 10);
  {  // tabby marks on the forehead and cheeks
    Field m(W, H, 2);
    TaperLine(m, {{320, 100}, {320, 132}}, 5, 2);
    TaperLine(m, {{296, 104}, {302, 130}}, 4, 1.5f);
    TaperLine(m, {{344, 104}, {338, 130}}, 4, 1.5f);
    for (int side : {-1, 1})
      for (int k = 0; k < 2; ++k)
        TaperLine(m, {{320 + side * 106.f, 176.f + k * 16}, {320 + side * 80.f, 180.f + k * 14}}, 4,
                  1);
    for (int y = m.by0; y <= m.by1; ++y)
      for (int x = m.bx0; x <= m.bx1; ++x)
        if (m.d[size_t(y) * W + x] < 0 && head.d[size_t(y) * W + x] < -2) cv.At(x, y) = CatC(2);
  }
  // muzzle
  {
    Field mz(W, H, 3);
    Ellipse(mz, {298, 222}, 26, 19);
    Ellipse(mz, {342, 222}, 26, 19);
    Ellipse(mz, {320, 238}, 22, 14);
    Cel(cv, mz, 5, 4, -1, 2.5f, 6);
    Field dots(W, H, 1);
    for (int side : {-1, 1})
      for (int k = 0; k < 3; ++k)
        Disc(dots, {320 + side * (12.f + k * 8), 218.f + (k % 2) * 7}, 1.6f);
    Ink(cv, dots);
  }
  // eyes: big, round and green
  for (int side : {-1, 1}) {
    float ex = 320 + side * 40.f, ey = 172;
    Field e(W, H, 4);
    Ellipse(e, {ex, ey}, 25, 29);
    Cel(cv, e, 15, 5, -1, 3, 5);
    Field iris(W, H, 3);
    Ellipse(iris, {ex + side * 3.f, ey + 4}, 18, 22);
    Cel(cv, iris, 7, 8, -1, 2, 6);
    Field pupil(W, H, 2);
    Ellipse(pupil, {ex + side * 3.f, ey + 5}, 6, 16);
    Ink(cv, pupil);
    Field hi(W, H, 2);
    // The highlights are not mirrored by `side`, so both eyes look lit from the same direction.
    Disc(hi, {ex + side * 3.f - 7, ey - 6}, 5);
    Disc(hi, {ex + side * 3.f + 5, ey + 13}, 2.2f);
    Cel(cv, hi, 15, -1, -1, 0);
    Field brow(W, H, 2);
    std::vector<V2> arc;
    for (int i = 0; i <= 10; ++i) {
      // y grows downwards, so -kPi / 2 points straight up. The arc runs from 0.9 radians on the
      // nose side of that to 0.3 on the outer side, mirrored by `side`.
      float a = -kPi / 2 - side * (0.9f - i * 0.12f);
      arc.push_back({ex + std::cos(a) * 31, ey + 4 + std::sin(a) * 36});
    }
    TaperLine(brow, arc, 1.5f, 3);
    Ink(cv, brow);
  }
  // nose, mouth and tongue
  {
    Field nose(W, H, 8);
    Poly(nose, {{308, 203}, {332, 203}, {320, 216}});
    nose.Offset(2);
    Cel(cv, nose, 6, 12, 15, 2.5f, 3);
    Field mouth(W, H, 3);
    Bezier p;
    p.Move(302, 236).Curve(308, 258, 332, 258, 338, 236, 16);
    Poly(mouth, p.pts);
    Cel(cv, mouth, 13, -1, -1, 2.5f);
    Field tongue(W, H, 2);
    Ellipse(tongue, {320, 250}, 10, 6);
    tongue.Intersect(mouth);
    Cel(cv, tongue, 6, -1, -1, 0);
    Field line(W, H, 2);
    Capsule(line, {320, 216}, {320, 232}, 1.4f);
    Bezier l, r;
    l.Move(320, 230).Curve(314, 238, 302, 238, 296, 230, 10);
    r.Move(320, 230).Curve(326, 238, 338, 238, 344, 230, 10);
    Polyline(line, l.pts, 1.6f);
    Polyline(line, r.pts, 1.6f);
    Ink(cv, line);
  }
  // whiskers
  {
    Field wk(W, H, 2);
    for (int side : {-1, 1})
      for (int k = 0; k < 3; ++k) {
        Bezier p;
        // The whiskers start at y = 222, 230 and 238 and end at 218, 240 and 262, so they fan out.
        float y0 = 222 + k * 8;
        p.Move(320 + side * 40.f, y0)
            .Curve(320 + side * 80.f, y0 - 10 + k * 4, 320 + side * 120.f, y0 - 8 + k * 8,
                   320 + side * 150.f, y0 - 4 + k * 14, 12);
        TaperLine(wk, p.pts, 1.4f, 0.6f);
      }
    Ink(cv, wk);
  }
  // speech bubble
  {
    Field b(W, H, 4);
    Ellipse(b, {520, 88}, 96, 48);
    // The tail shares the bubble's field, so the rim runs round both without crossing between
    // them.
    Poly(b, {{450, 112}, {470, 120}, {424, 150}});
    Cel(cv, b, 15, 11, -1, 3, 6);
    Field t(W, H, 3);
    TextStyle st;
    st.size = 3.6f;
    st.weight = 1.3f;
    st.gap = 1.0f;
    st.slant = 0.1f;
    TextCentred(t, "MIAU!", 520, 70, st);
    Cel(cv, t, 12, 13, -1, 2.5f, 3);
  }
  return cv;
}

std::string DrawGarfield(const std::string& dir) {
  Canvas cv = Cat();
  std::vector<Fixed> colours;
  for (int i = 0; i < 16; ++i) colours.push_back({i, kCatColours[i]});
  // The same value as colour 15 but a separate entry; the picture's own pixels must stay in 0-15,
  // which the loop below enforces.
  colours.push_back({255, {63, 63, 63}, false});  // the pointer's white
  Palette pal = ChoosePalette({&cv}, colours, 16);
  // No dithering here, unlike DrawEjjel: the canvas already holds exact palette colours, and
  // mixing would spoil the flat fills.
  Indexed im = MapToPalette(cv, pal, 0);
  for (uint8_t v : im.px)
    if (v > 15) return "more than 16 colours";
  return WriteIndexed(dir + "/garfield.png", im, pal);
}

}  // namespace

const Picture kGarfield("garfield", DrawGarfield);

}  // namespace paint
