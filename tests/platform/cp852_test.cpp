// Code page 852 <-> Unicode: the well-known positions, the VGA symbols, the round trip over all
// 256 codes and the code points the code page lacks.

#include "base/cp852.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Position {
  uint8_t code;
  char32_t unicode;
};

constexpr Position kKnown[] = {
    // Hungarian letters
    {0xA0, U'á'},
    {0x82, U'é'},
    {0xA1, U'í'},
    {0xA2, U'ó'},
    {0x94, U'ö'},
    {0x8B, U'ő'},
    {0xA3, U'ú'},
    {0x81, U'ü'},
    {0xFB, U'ű'},
    {0xB5, U'Á'},
    {0x90, U'É'},
    {0xD6, U'Í'},
    {0xE0, U'Ó'},
    {0x99, U'Ö'},
    {0x8A, U'Ő'},
    {0xE9, U'Ú'},
    {0x9A, U'Ü'},
    {0xEB, U'Ű'},
    // other Latin-2 letters
    {0x80, U'Ç'},
    {0x85, U'ů'},
    {0x88, U'ł'},
    {0x93, U'ô'},
    {0x9D, U'Ł'},
    {0x9F, U'č'},
    {0xA5, U'ą'},
    {0xA6, U'Ž'},
    {0xA7, U'ž'},
    {0xA9, U'ę'},
    {0xAC, U'Č'},
    {0xD0, U'đ'},
    {0xD1, U'Đ'},
    {0xD4, U'ď'},
    {0xDE, U'Ů'},
    {0xE1, U'ß'},
    {0xE6, U'Š'},
    {0xE7, U'š'},
    {0xFC, U'Ř'},
    {0xFD, U'ř'},
    // symbols
    {0xAE, U'«'},
    {0xAF, U'»'},
    {0x9E, U'×'},
    {0xAA, U'¬'},
    {0xCF, U'¤'},
    {0xEF, U'´'},
    {0xF0, 0x00AD},
    {0xF1, U'˝'},
    {0xF3, U'ˇ'},
    {0xF5, U'§'},
    {0xF6, U'÷'},
    {0xF8, U'°'},
    {0xF9, U'¨'},
    {0xFE, U'■'},
    {0xFF, 0x00A0},
    // shades, blocks and box drawing
    {0xB0, U'░'},
    {0xB1, U'▒'},
    {0xB2, U'▓'},
    {0xDB, U'█'},
    {0xDC, U'▄'},
    {0xDF, U'▀'},
    {0xB3, U'│'},
    {0xB4, U'┤'},
    {0xBF, U'┐'},
    {0xC0, U'└'},
    {0xC1, U'┴'},
    {0xC2, U'┬'},
    {0xC3, U'├'},
    {0xC4, U'─'},
    {0xC5, U'┼'},
    {0xD9, U'┘'},
    {0xDA, U'┌'},
    {0xB9, U'╣'},
    {0xBA, U'║'},
    {0xBB, U'╗'},
    {0xBC, U'╝'},
    {0xC8, U'╚'},
    {0xC9, U'╔'},
    {0xCA, U'╩'},
    {0xCB, U'╦'},
    {0xCC, U'╠'},
    {0xCD, U'═'},
    {0xCE, U'╬'},
    // ASCII and the VGA symbols
    {0x00, 0x0000},
    {0x20, U' '},
    {0x41, U'A'},
    {0x7E, U'~'},
    {0x01, U'☺'},
    {0x02, U'☻'},
    {0x03, U'♥'},
    {0x07, U'•'},
    {0x0A, U'◙'},
    {0x0D, U'♪'},
    {0x10, U'►'},
    {0x14, U'¶'},
    {0x18, U'↑'},
    {0x1A, U'→'},
    {0x1C, U'∟'},
    {0x1F, U'▼'},
    {0x7F, U'⌂'},
};

TEST(Cp852, KnownPositions) {
  for (const Position& p : kKnown) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << int{p.code});
    EXPECT_EQ(Cp852ToUnicode(p.code), p.unicode);
    EXPECT_EQ(UnicodeToCp852(p.unicode), p.code);
  }
}

TEST(Cp852, RoundTripOverAllCodes) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << code);
    const char32_t cp = Cp852ToUnicode(static_cast<uint8_t>(code));
    // 15h shows the section sign, which the code page itself holds at F5h.
    EXPECT_EQ(UnicodeToCp852(cp), code == 0x15 ? 0xF5 : code);
  }
}

TEST(Cp852, AsciiControlsStandForThemselves) {
  for (char32_t cp : {U'\0', U'\x01', U'\t', U'\n', U'\r', U'\x1B', U'\x7F'}) {
    EXPECT_EQ(UnicodeToCp852(cp), static_cast<int>(cp));
  }
}

TEST(Cp852, CodePointsWithoutAPlace) {
  for (char32_t cp : {U'à', U'è', U'ñ', U'õ', U'û', U'€', U'£', U'ŀ', U'━', char32_t{0x80},
                      char32_t{0xFFFD}, char32_t{0x10FFFF}, char32_t{0x110000}}) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t{cp});
    EXPECT_EQ(UnicodeToCp852(cp), -1);
  }
}

}  // namespace
