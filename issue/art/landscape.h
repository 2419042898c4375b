// The place the welcome and the farewell screens show, by day and by night: hills over a lake,
// a cottage among vineyards, a tree, and a meadow with flowers in front.
#pragma once

#include "issue/paint/canvas.h"

namespace paint {

Canvas Landscape(bool night);

}  // namespace paint
