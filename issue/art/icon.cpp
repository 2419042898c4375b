// The application's icon: the magazine's hummingbird flying over a round night-sky badge with
// a gold rim, drawn once large and reduced to the hicolor theme's sizes with transparency.
// OUTDIR/hicolor/NxN/apps/kolibrimag.png; the 256 one is also the window's icon.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "issue/art/motifs.h"
#include "issue/paint/palette.h"
#include "issue/paint/picture.h"

namespace paint {

namespace {

constexpr int kLarge = 1024;
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

// Where the bird's feathers reach when drawn at the origin at scale 1.
Box BirdBounds(float wingLift) {
  constexpr int kSide = 400, kAt = 200;
  Canvas layer = Canvas::Layer(kSide, kSide);
  Hummingbird(layer, Xf{{kAt, kAt}, 1}, wingLift);
  Box b;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (layer.alpha[size_t(y) * kSide + x] > 0.05f) b.Grow({x - kAt + 0.5f, y - kAt + 0.5f});
  return b;
}

// The small icons fold the wings back, so that the bird is larger in the badge; the ring is
// thicker, to stay a pixel wide.
Canvas DrawIcon(bool small) {
  Canvas cv = Canvas::Layer(kLarge, kLarge);
  const V2 centre{512, 540};
  const float radius = 440;
  Field disc(kLarge, kLarge, 6);
  Disc(disc, centre, radius);
  static const Ramp sky{{0, 0x3a1c7a}, {0.55f, 0x1a1050}, {1, 0x080620}};
  Fill(cv, disc, [&](int x, int y) {
    float t = Clamp01((y - (centre.y - radius)) / (2 * radius));
    float glow = std::exp(-Length(V2{x - 470.f, y - 600.f}) / 260);
    return sky.At(t) + Hex(0x502060) * (0.6f * glow);
  });
  Field ring(kLarge, kLarge, 6);
  Disc(ring, centre, radius);
  float rim = small ? 70 : 34;
  CutDisc(ring, centre, radius - rim);
  Shade(cv, ring, rim / 2, Profile::kTube, [](int, int, const Lit& l) { return Gold(l); });
  // The bird fills the badge; its wings rise over the rim.
  float wingLift = small ? -0.4f : 0.1f;
  Box b = BirdBounds(wingLift);
  const float left = 60, right = 990, top = 20, bottom = 900;
  float s = std::min((right - left) / (b.x1 - b.x0), (bottom - top) / (b.y1 - b.y0));
  V2 at{(left + right) / 2 - s * (b.x0 + b.x1) / 2, (top + bottom) / 2 - s * (b.y0 + b.y1) / 2};
  Hummingbird(cv, Xf{at, s}, wingLift);
  cv.Clamp();
  return cv;
}

// The layer reduced to n x n: each pixel the coverage-weighted mean of the area it covers.
Canvas Reduce(const Canvas& big, int n) {
  Canvas out = Canvas::Layer(n, n);
  float step = float(big.w) / n;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float x0 = x * step, x1 = x0 + step, y0 = y * step, y1 = y0 + step;
      Rgb sum;
      float cover = 0, area = 0;
      for (int sy = int(y0); sy < std::min(big.h, int(std::ceil(y1))); ++sy)
        for (int sx = int(x0); sx < std::min(big.w, int(std::ceil(x1))); ++sx) {
          float w = (std::min(x1, sx + 1.f) - std::max(x0, float(sx))) *
                    (std::min(y1, sy + 1.f) - std::max(y0, float(sy)));
          float a = big.alpha[size_t(sy) * big.w + sx] * w;
          sum = sum + big.At(sx, sy) * a;
          cover += a;
          area += w;
        }
      out.alpha[size_t(y) * n + x] = cover / area;
      if (cover > 0) out.At(x, y) = sum * (1 / cover);
    }
  return out;
}

std::string DrawIcons(const std::string& dir) {
  Canvas big = DrawIcon(false), small = DrawIcon(true);
  for (int n : kSizes) {
    std::string folder = dir + "/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot make " + folder;
    std::string err = WriteRgba(folder + "/kolibrimag.png", Reduce(n <= 32 ? small : big, n));
    if (!err.empty()) return err;
  }
  return "";
}

}  // namespace

const Picture kIcon("icon", DrawIcons);

}  // namespace paint
