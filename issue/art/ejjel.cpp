// The farewell screen (ejjel): the landscape by night and a goodbye till the next issue.
#include <string>

#include "issue/art/landscape.h"
#include "issue/art/motifs.h"
#include "issue/paint/palette.h"
#include "issue/paint/picture.h"
#include "issue/paint/text.h"

namespace paint {

namespace {

// Lays three lines of text over the night landscape, each smaller than the one before: sizes 5.4,
// 1.5 and 1.0.
Canvas Ejjel() {
  Canvas cv = Landscape(true);
  TextStyle st;
  st.size = 5.4f;
  st.weight = 1.1f;
  st.gap = 1.2f;
  st.slant = 0.14f;
  FancyText(cv, "Viszlát!", 30, 26, st, 2.6f, Hex(0x000010), 3,
            [](int, int, const Lit& l) { return Chrome(l, Hex(0xb0c8ff), Hex(0x405080)); });
  // A fresh style, so the headline's slant of 0.14 does not carry over to the smaller lines.
  TextStyle sm;
  sm.size = 1.5f;
  sm.weight = 1.0f;
  sm.gap = 1.4f;
  FancyText(cv, "a következő számban!", 50, 118, sm, 1.6f, Hex(0x000008), 2,
            [](int, int, const Lit& l) { return Plastic(Hex(0xffe0a0), l, 0.5f); });
  TextStyle tiny;
  tiny.size = 1.0f;
  tiny.weight = 1.0f;
  tiny.gap = 1.5f;
  FancyText(cv, "Kolibrimag 06", 50, 146, tiny, 1.4f, Hex(0x000008), 1,
            [](int, int, const Lit& l) { return Plastic(Hex(0x90a8d8), l, 0.5f); });
  cv.Clamp();
  return cv;
}

std::string DrawEjjel(const std::string& dir) {
  Canvas cv = Ejjel();
  // The palette is chosen from this canvas alone, with an empty list of fixed entries, whereas
  // DrawGarfield pins its colours to set indices.
  Palette pal = ChoosePalette({&cv}, {});
  return WriteIndexed(dir + "/ejjel.png", MapToPalette(cv, pal, kDither), pal);
}

}  // namespace

const Picture kEjjel("ejjel", DrawEjjel);

}  // namespace paint
