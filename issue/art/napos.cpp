// The welcome screen (napos): the landscape by day, the hummingbird at the flowers and the
// magazine's name.
#include <string>

#include "issue/art/landscape.h"
#include "issue/art/motifs.h"
#include "issue/paint/palette.h"
#include "issue/paint/picture.h"
#include "issue/paint/text.h"

namespace paint {

namespace {

Canvas Napos() {
  Canvas cv = Landscape(false);
  Hummingbird(cv, Xf{{392, 386}, 0.85f}, 0.1f);
  TextStyle st;
  st.size = 4.6f;
  st.weight = 1.1f;
  st.gap = 1.1f;
  st.slant = 0.14f;
  FancyText(cv, "Kolibrimag", 22, 22, st, 2.6f, Hex(0x201000), 3,
            [](int, int, const Lit& l) { return Gold(l); });
  TextStyle big = st;
  big.size = 5.0f;
  big.weight = 1.2f;
  FancyText(cv, "06", 262, 88, big, 2.8f, Hex(0x200004), 3,
            [](int, int, const Lit& l) { return Chrome(l, Hex(0xffe0b0), Hex(0xd02810)); });
  TextStyle sm;
  sm.size = 1.6f;
  sm.weight = 1.0f;
  sm.gap = 1.4f;
  auto white = [](int, int, const Lit& l) { return Plastic(Hex(0xffffff), l, 0.5f); };
  float w = TextWidth("lemezmagazin", sm);
  FancyText(cv, "lemezmagazin", 252 - w, 104, sm, 1.6f, Hex(0x0a1a40), 2, white);
  w = TextWidth("hatodik szám", sm);
  FancyText(cv, "hatodik szám", 252 - w, 126, sm, 1.6f, Hex(0x0a1a40), 2,
            [](int, int, const Lit& l) { return Plastic(Hex(0xffe890), l, 0.5f); });
  cv.Clamp();
  return cv;
}

std::string DrawNapos(const std::string& dir) {
  Canvas cv = Napos();
  Palette pal = ChoosePalette({&cv}, {});
  return WriteIndexed(dir + "/napos.png", MapToPalette(cv, pal, kDither), pal);
}

}  // namespace

const Picture kNapos("napos", DrawNapos);

}  // namespace paint
