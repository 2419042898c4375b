/*
 * Parses the glyph source text at compile time into the 4096-byte font table.
 */
#include "graphics/font8x16.h"

#include "platform/glyphsource.h"

namespace {
constexpr char kSource[] =
#include "font8x16_glyphs.inc"
    ;
constexpr std::array<uint8_t, 4096> kTable = glyphsource::Parse(kSource);
}  // namespace

const std::array<uint8_t, 4096> Font8x16 = kTable;
