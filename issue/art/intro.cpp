// The logo screen (kmlogo) and the four pieces the intro builds the same composition from on
// black: the flowers, the hummingbird, the "06" badge and the name; one palette for all five.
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

// The "06" badge: a chrome ring around a disc of copper bars.
void Emblem06(Canvas& cv, V2 c, float r, bool glow) {
  if (glow) {
    Field g(cv.w, cv.h, r * 0.14f);
    Disc(g, c, r);
    Halo(cv, g, Hex(0x6a2a9a), r * 0.05f, 0.9f);
  }
  Field ring(cv.w, cv.h, 4);
  Disc(ring, c, r);
  FillColour(cv, ring, Hex(0x0a0410), 1.5f);
  Field inner(cv.w, cv.h, 4);
  Disc(inner, c, r * 0.86f);
  ring.SubtractField(inner);
  Fill(cv, inner, [&](int x, int y) {
    float t = (y - (c.y - r)) / (2 * r);
    static const Ramp bg{{{0, Hex(0x0a0830)}, {0.5f, Hex(0x301060)}, {1, Hex(0x0a0418)}}};
    Rgb col = bg.At(t);
    float bar = std::pow(std::fabs(std::cos((y - c.y) / r * 7.5f)), 3.f);
    col = Mix(col, Hex(0xa030c0), bar * 0.35f);
    float rr = Length(V2{x + 0.5f, y + 0.5f} - c) / r;
    return col * (1 - 0.5f * rr * rr);
  });
  Shade(cv, ring, r * 0.07f, Profile::kTube,
        [](int, int, const Lit& l) { return Chrome(l, Hex(0xb0d0ff), Hex(0xc07840)); });
  TextStyle st;
  st.size = r * 0.064f;
  st.weight = 1.15f;
  st.gap = 1.0f;
  st.slant = 0.1f;
  FancyText(
      cv, "06", c.x - r * 0.02f, c.y - r * 0.43f, st, r * 0.04f, Hex(0x1a0800), int(r * 0.04f),
      [](int, int, const Lit& l) { return Gold(l); }, true);
  TextStyle sm;
  sm.size = r * 0.012f;
  sm.weight = 1.0f;
  sm.gap = 2.0f;
  FancyText(
      cv, "SZÁM", c.x, c.y + r * 0.5f, sm, r * 0.015f, Hex(0x100010), 1,
      [](int, int, const Lit& l) { return Plastic(Hex(0xf0e0ff), l, 0.6f); }, true);
  Sparkle(cv, {c.x + r * 0.52f, c.y - r * 0.5f}, r * 0.13f, Hex(0xfff0d0), 4);
}

TextStyle BannerTitle(float size) {
  TextStyle st;
  st.size = size;
  st.weight = 1.1f;
  st.gap = 1.1f;
  st.slant = 0.14f;
  return st;
}
TextStyle BannerSub(float size) {
  TextStyle sm;
  sm.size = size * 0.44f;
  sm.weight = 1.1f;
  sm.gap = 1.3f;
  sm.slant = 0.1f;
  return sm;
}
float BannerWidth(float size) {
  return TextWidth("Kolibrimag", BannerTitle(size)) + size * 2.4f +
         TextWidth("magazin", BannerSub(size)) + size * 0.6f;
}

// "Kolibrimag" with "lemez / magazin" stacked beside it; (x, y) is the top
// left of the capitals; size is the title's pixels per font unit.
void Banner(Canvas& cv, float x, float y, float size) {
  TextStyle st = BannerTitle(size);
  FancyText(cv, "Kolibrimag", x, y, st, size * 0.55f, Hex(0x160600), int(size * 0.5f),
            [](int, int, const Lit& l) { return Gold(l); });
  float tx = x + TextWidth("Kolibrimag", st) + size * 2.4f;
  TextStyle sm = BannerSub(size);
  auto paint = [](int, int, const Lit& l) { return Chrome(l, Hex(0xa8d0ff), Hex(0xb06838)); };
  float y1 = y + size * 0.4f, y2 = y1 + sm.size * 12.2f;
  FancyText(cv, "lemez", tx, y1, sm, size * 0.3f, Hex(0x000810), 1, paint);
  FancyText(cv, "magazin", tx, y2, sm, size * 0.3f, Hex(0x000810), 1, paint);
}

// Where the intro draws its pieces, in order.
struct Piece {
  int x, y, w, h;
};
constexpr Piece kPieces[4] = {
    {238, 275, 184, 163}, {33, 192, 252, 235}, {365, 198, 235, 235}, {103, 83, 438, 59}};

// The intro's picture, built up piece by piece on black: each piece is cut
// from the picture as it stands once its own motif is added, so the screen
// shows the finished composition after the last piece.
std::vector<Canvas> IntroPieces() {
  Canvas cv(640, 480);
  std::vector<Canvas> out;
  auto cut = [&](const Piece& p) {
    out.push_back(cv.Cut(p.x, p.y, p.w, p.h));
    out.back().Clamp();
  };
  FlowerSpray(cv, Xf{{274, 318}, 0.8f});
  cut(kPieces[0]);
  Hummingbird(cv, Xf{{142, 339}, 1.44f});
  cut(kPieces[1]);
  Emblem06(cv, {482, 315}, 100, true);
  cut(kPieces[2]);
  Banner(cv, 103 + (438 - BannerWidth(3.35f)) / 2, 89.5f, 3.35f);
  cut(kPieces[3]);
  return out;
}

Canvas KmLogo() {
  const int W = 640, H = 480;
  Canvas cv(W, H);
  static const Ramp sky{{{0, Hex(0x02020c)},
                         {0.35f, Hex(0x0c0a30)},
                         {0.7f, Hex(0x2a0c48)},
                         {0.86f, Hex(0x4a1050)},
                         {1, Hex(0x10040c)}}};
  cv.Paint(0, 0, W - 1, H - 1, [&](int x, int y) {
    Rgb c = sky.At(y / float(H));
    float glow = std::exp(-(Length(V2{x - 300.f, y - 300.f}) / 220));
    return c + Hex(0x401848) * glow;
  });
  // copper bars behind the name
  for (int k = 0; k < 3; ++k) {
    float yc = 70 + k * 26;
    static const uint32_t kBar[3] = {0x9030c0, 0x3060e0, 0xc03070};
    for (int y = int(yc - 10); y <= int(yc + 10); ++y)
      for (int x = 0; x < W; ++x) {
        float t = (y + 0.5f - yc) / 10;
        float prof = std::max(0.f, 1 - t * t);
        Rgb c =
            Hex(kBar[k]) * (0.25f + 0.75f * prof) + Rgb{1, 1, 1} * (0.35f * std::pow(prof, 10.f));
        cv.At(x, y) = Mix(cv.At(x, y), c, prof * 0.8f);
      }
  }
  Rng rng(6);
  for (int i = 0; i < 90; ++i) {
    V2 p{rng.Range(0, W), rng.Range(150, 470)};
    float b = rng.Range(0.2f, 1);
    if (rng.Next() < 0.12f)
      Sparkle(cv, p, rng.Range(3, 7), Hex(0xe0d0ff) * b, 4);
    else
      cv.Add(int(p.x), int(p.y), Hex(0xc0c0ff) * (b * 0.8f));
  }
  Banner(cv, (640 - BannerWidth(5.6f)) / 2, 40, 5.6f);
  FlowerSpray(cv, Xf{{372, 282}, 1.45f});
  Hummingbird(cv, Xf{{214, 308}, 1.8f});
  {
    TextStyle st;
    st.size = 1.0f;
    st.weight = 0.9f;
    st.gap = 1.6f;
    FancyText(cv, "magyar lemezmagazin", 20, 452, st, 1.2f, Hex(0x000000), 1,
              [](int, int, const Lit& l) { return Plastic(Hex(0xc8b8e8), l, 0.5f); });
  }
  cv.Clamp();
  return cv;
}

std::string DrawIntro(const std::string& dir) {
  Canvas logo = KmLogo();
  std::vector<Canvas> pieces = IntroPieces();
  std::vector<const Canvas*> all{&logo};
  for (const Canvas& c : pieces) all.push_back(&c);
  Palette pal = ChoosePalette(all, {});
  std::string err = WriteIndexed(dir + "/kmlogo.png", MapToPalette(logo, pal, kDither), pal);
  // The pieces overlap on the screen: undithered, each shows what the one before it showed.
  for (int i = 0; i < 4 && err.empty(); ++i)
    err = WriteIndexed(dir + "/intro" + std::to_string(i + 1) + ".png",
                       MapToPalette(pieces[i], pal, 0), pal);
  return err;
}

}  // namespace

const Picture kIntro("intro", DrawIntro);

}  // namespace paint
