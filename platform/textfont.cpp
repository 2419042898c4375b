#include "platform/textfont.h"

#include "platform/face.h"

#include "platform/glyphsource.h"

namespace {
constexpr char kSource[] =
#include "textfont_glyphs.inc"
    ;
constexpr std::array<uint8_t, 4096> kTable = glyphsource::Parse(kSource);
}  // namespace

const std::array<uint8_t, 4096> TextFont8x16 = kTable;

const std::array<uint8_t, 4096>& CardTextFont() {
  return TextFont8x16;
}
