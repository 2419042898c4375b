// Key words of the BIOS keyboard buffer: scan code in the high byte, character in the low.
#pragma once

#include <cstdint>

// The key word a character typed on a US keyboard gives (scan code guessed for non-ASCII).
uint16_t KeyWordForCharacter(uint8_t cp852);

constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyPageUp = 0x4900;
constexpr uint16_t kKeyPageDown = 0x5100;
constexpr uint16_t kKeyInsert = 0x5200;
constexpr uint16_t kKeyDelete = 0x5300;
// F1-F10 are 3Bh-44h, F11 and F12 85h and 86h.
constexpr uint16_t KeyF(int n) {
  return static_cast<uint16_t>((n <= 10 ? 0x3A + n : 0x85 + (n - 11)) << 8);
}

// The keys that the hosts know by name, with their key words: one table for the headless
// script's names, the page's (the browser's KeyboardEvent.key) and the window's (SDL's key
// names). F1-F12 are named "F1"-"F12" in all three.
enum class KeyNames { Script, Browser, Window };
// The key word of a named key; 0 for a name the table does not have.
uint16_t NamedKeyWord(KeyNames names, const char* name);

// Decodes one UTF-8 character at `*p` (advancing it); 0xFFFD for a malformed one.
char32_t NextUtf8(const char** p, const char* end);
