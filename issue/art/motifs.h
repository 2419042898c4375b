// The motifs and materials that several of the screen pictures share: the magazine's
// hummingbird, trumpet flowers, and plastic, chrome and gold surfaces.
#pragma once

#include <vector>

#include "issue/paint/shade.h"

namespace paint {

// How much the full-screen pictures are dithered (0..1).
constexpr float kDither = 0.8f;

// Light in the upper left; these turn a lit surface into a colour.
Rgb Plastic(Rgb base, const Lit& l, float gloss = 0.7f);
// Polished metal reflecting a bright sky above a dark horizon.
Rgb Chrome(const Lit& l, Rgb sky, Rgb ground);
Rgb Gold(const Lit& l);

// Our hummingbird, facing right, about 150 x 150 units; the body's centre is the origin.
void Hummingbird(Canvas& cv, const Xf& xf, float wingLift = 0);
// A spray of trumpet flowers; the main blossom's mouth is at the origin and faces left.
void FlowerSpray(Canvas& cv, const Xf& xf);

}  // namespace paint
