// Deterministic randomness for the pictures: hashed values, a scattering source and noise.
#pragma once

#include <cstdint>

#include "issue/paint.h"

namespace paint {

uint32_t Hash(int x, int y, uint32_t seed);
// A value in 0..1 for each integer point.
float Random01(int x, int y, uint32_t seed);

// A small generator for scattering things.
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed) {}
  uint32_t Bits();
  float Next();  // 0..1
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Gradient noise, about -1..1, and its sum over octaves.
float Noise(float x, float y, uint32_t seed);
float Fbm(float x, float y, uint32_t seed, int octaves = 5, float gain = 0.5f);
// The same, moved to about 0..1.
inline float Noise01(float x, float y, uint32_t seed) {
  return 0.5f + 0.5f * Noise(x, y, seed);
}
inline float Fbm01(float x, float y, uint32_t seed, int octaves = 5) {
  return 0.5f + 0.5f * Fbm(x, y, seed, octaves);
}
// Sharp crests: 0 in the valleys, 1 on the ridges.
float Ridged(float x, float y, uint32_t seed, int octaves = 5);

// Distances to the nearest and second-nearest of jittered cell points.
struct Cells {
  float f1, f2;
  uint32_t id;
};
Cells Voronoi(float x, float y, uint32_t seed);

}  // namespace paint
