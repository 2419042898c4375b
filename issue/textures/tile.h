// The rotozoom demo's textures are 256 x 256 tiles that repeat without a seam: everything is
// drawn on a torus (coordinates wrap at 256, waves have whole numbers of periods across).
#pragma once

#include <cstdint>

#include "issue/paint/canvas.h"

namespace paint {

constexpr int kSide = 256;
constexpr float kTau = 2 * kPi;

// The shortest difference between two coordinates on the wrapping tile.
float Wrap(float d);
V2 WrapDelta(V2 p, V2 centre);
// Value noise with a period of the whole tile: `cells` lattice cells across.
float TileNoise(float x, float y, int cells, uint32_t seed);
// The tile painted by shade(p), each pixel the mean of 4 x 4 samples, for edges without stairs.
Canvas Supersampled(Rgb (*shade)(V2));

}  // namespace paint
