/*
 * Derives repeatable randomness from integer hashing. Noise picks a gradient for each lattice
 * corner by hash, Fbm and Ridged sum Noise at rising frequencies, and Voronoi places one point per
 * cell from the same hash. Only Rng carries state between calls; the other functions depend on
 * their arguments alone, so pixels can be computed in any order.
 */
#include "issue/paint/noise.h"

#include <array>
#include <cmath>

namespace paint {

uint32_t Hash(int x, int y, uint32_t seed) {
  // Hashing y with the seed first keeps (x, y) and (y, x) from sharing a pattern. The casts let
  // negative coordinates wrap in a defined way.
  return Hash(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Hash(static_cast<uint32_t>(y) + seed));
}

float Random01(int x, int y, uint32_t seed) {
  // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216, still below 1.
  return (Hash(x, y, seed) >> 8) / 16777216.f;
}

uint32_t Rng::Bits() {
  // Hash(0) is 0, so without the added constant a zero seed would give zeros for ever.
  state = Hash(state + 0x68E31DA4u);
  return state;
}

float Rng::Next() {
  return (Bits() >> 8) / 16777216.f;
}

float Noise(float x, float y, uint32_t seed) {
  // floor, unlike a plain cast, keeps the fraction in step below zero: -0.3 lies in cell -1 at
  // 0.7.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // 256 directions round the circle.
  static const auto kGradients = [] {
    std::array<V2, 256> g;
    for (int i = 0; i < 256; ++i) g[i] = {std::cos(i * 2 * kPi / 256), std::sin(i * 2 * kPi / 256)};
    return g;
  }();
  auto grad = [&](int cx, int cy, float dx, float dy) {
    V2 g = kGradients[Hash(cx, cy, seed) & 255];
    return g.x * dx + g.y * dy;
  };
  // This curve has zero slope and curvature at 0 and 1, so cell borders show no creases.
  float ux = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
  float uy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
  float n00 = grad(ix, iy, fx, fy), n10 = grad(ix + 1, iy, fx - 1, fy);
  float n01 = grad(ix, iy + 1, fx, fy - 1), n11 = grad(ix + 1, iy + 1, fx - 1, fy - 1);
  // Unit gradients reach only about 0.707 here; 1.4 stretches that to nearly 1.
  return 1.4f * Mix(Mix(n00, n10, ux), Mix(n01, n11, ux), uy);
}

float Fbm(float x, float y, uint32_t seed, int octaves, float gain) {
  float sum = 0, amplitude = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + 101 * i);
    norm += amplitude;
    amplitude *= gain;
    // Noise is zero at lattice points, so the uneven scale and the shift keep the octaves' zeros
    // from lining up.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f - 9.7f;
  }
  // Dividing by the summed amplitudes keeps the range the same for different octave counts and
  // gains; it needs at least one octave.
  return sum / norm;
}

float Ridged(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amplitude = 0.5f, weight = 1;
  for (int i = 0; i < octaves; ++i) {
    float n = 1 - std::fabs(Noise(x, y, seed + 77 * i));
    n *= n * weight;
    // An octave's strength scales the next, so fine detail gathers on the ridges: n = 0.25 gives a
    // weight of 0.5.
    weight = Clamp01(n * 2);
    sum += n * amplitude;
    amplitude *= 0.5f;
    x = x * 2.1f + 5.3f;
    y = y * 2.1f + 1.7f;
  }
  return sum;
}

Cells Voronoi(float x, float y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  // 9 exceeds any distance within the 3 by 3 cells, at most about 2.83, so f1 and f2 are both
  // replaced.
  Cells c{9, 9, 0};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      uint32_t h = Hash(ix + dx, iy + dy, seed);
      float px = ix + dx + (h & 0xFFFF) / 65536.f, py = iy + dy + (h >> 16) / 65536.f;
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < c.f1) {
        c.f2 = c.f1;
        c.f1 = d;
        c.id = h;
      } else if (d < c.f2) {
        c.f2 = d;
      }
    }
  }
  return c;
}

}  // namespace paint
