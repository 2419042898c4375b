#include "issue/textures/tile.h"

#include <cmath>

namespace paint {

float Wrap(float d) {
  d = std::fmod(d, static_cast<float>(kSide));
  if (d > kSide / 2) d -= kSide;
  if (d < -kSide / 2) d += kSide;
  return d;
}
V2 WrapDelta(V2 p, V2 centre) {
  return {Wrap(p.x - centre.x), Wrap(p.y - centre.y)};
}

float TileNoise(float x, float y, int cells, uint32_t seed) {
  float fx = x * cells / kSide, fy = y * cells / kSide;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - ix, ty = fy - iy;
  auto at = [&](int i, int j) {
    i = ((i % cells) + cells) % cells;
    j = ((j % cells) + cells) % cells;
    return (Hash(seed ^ Hash(static_cast<uint32_t>(i * 7919 + j * 104729))) & 0xFFFF) / 65535.f;
  };
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  return Mix(Mix(at(ix, iy), at(ix + 1, iy), tx), Mix(at(ix, iy + 1), at(ix + 1, iy + 1), tx), ty);
}

Canvas Supersampled(Rgb (*shade)(V2)) {
  constexpr int kSamples = 4;  // per axis
  Canvas cv(kSide, kSide);
  cv.PaintAll([&](int x, int y) {
    Rgb sum;
    for (int j = 0; j < kSamples; ++j) {
      for (int i = 0; i < kSamples; ++i) {
        sum = sum + shade(V2{x + (i + 0.5f) / kSamples, y + (j + 0.5f) / kSamples});
      }
    }
    return sum * (1.f / (kSamples * kSamples));
  });
  return cv;
}

}  // namespace paint
