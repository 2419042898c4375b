// Code page 852, the character set of the text screen and of the programs' texts, in Unicode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp852 {

// 00h-1Fh: the VGA symbols.
inline constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
};

inline constexpr char16_t kHouse = 0x2302;  // 7Fh

// 80h-FFh.
inline constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80h Ç ü é â ä ů ć ç
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88h ł ë Ő ő î Ź Ä Ć
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90h É Ĺ ĺ ô ö Ľ ľ Ś
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98h ś Ö Ü Ť ť Ł × č
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0h á í ó ú Ą ą Ž ž
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8h Ę ę ¬ ź Č ş « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0h ░ ▒ ▓ │ ┤ Á Â Ě
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8h Ş ╣ ║ ╗ ╝ Ż ż ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0h └ ┴ ┬ ├ ─ ┼ Ă ă
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8h ╚ ╔ ╩ ╦ ╠ ═ ╬ ¤
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0h đ Đ Ď Ë ď Ň Í Î
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8h ě ┘ ┌ █ ▄ Ţ Ů ▀
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0h Ó ß Ô Ń ń ň Š š
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8h Ŕ Ú ŕ Ű ý Ý ţ ´
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0h SHY ˝ ˛ ˇ ˘ § ÷ ¸
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8h ° ¨ ˙ ű Ř ř ■ NBSP
};

}  // namespace cp852

// Unicode code point of a code page 852 byte (00h-1Fh and 7Fh as the VGA symbols: e.g. 01h U+263A,
// 7Fh U+2302; 00h is U+0000).
constexpr char32_t Cp852ToUnicode(uint8_t code) {
  if (code < 0x20) return cp852::kLow[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return cp852::kHouse;
  return cp852::kHigh[code - 0x80];
}

// Code page 852 byte for a code point, or -1 when code page 852 has none. Maps the VGA symbols
// back as well; ASCII, control characters included, stands for itself. U+00A7 gives F5h, the
// code page's own section sign (15h shows the same symbol).
constexpr int UnicodeToCp852(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  // The code page's own characters first, so that § gives F5h rather than the symbol at 15h.
  for (int i = 0; i < 128; ++i) {
    if (cp852::kHigh[i] == cp) return 0x80 + i;
  }
  for (int i = 1; i < 32; ++i) {
    if (cp852::kLow[i] == cp) return i;
  }
  if (cp == cp852::kHouse) return 0x7F;
  return -1;
}

// A UTF-8 text in code page 852, at compile time: `N` bytes of room, a length byte first.
template <size_t N>
struct Cp852Text {
  uint8_t bytes[N + 1] = {};
};

template <size_t N, size_t M>
constexpr Cp852Text<N> ToCp852(const char (&utf8)[M]) {
  Cp852Text<N> out;
  size_t n = 0;
  for (size_t i = 0; i + 1 < M;) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      i += 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      i += 3;
    } else {
      throw "text outside the basic plane";
    }
    int code = UnicodeToCp852(cp);
    if (code < 0) throw "a character that code page 852 does not have";
    if (n == N) throw "text longer than its room";
    out.bytes[1 + n++] = static_cast<uint8_t>(code);
  }
  out.bytes[0] = static_cast<uint8_t>(n);
  return out;
}
