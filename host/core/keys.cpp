#include "host/core/keys.h"

#include <cstring>

namespace {

// Scan codes of the US layout for ASCII 20h-7Eh.
constexpr uint8_t kScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

struct NamedKey {
  uint16_t word;
  const char* names[3];  // script, browser, window; nullptr where that host has no such name
};

constexpr NamedKey kNamedKeys[] = {
    {kKeyEsc, {"Esc", "Escape", "Escape"}},
    {kKeyEnter, {"Enter", "Enter", "Return"}},
    {kKeyEnter, {nullptr, nullptr, "Keypad Enter"}},
    {kKeyBackspace, {"Backspace", "Backspace", "Backspace"}},
    {kKeyTab, {"Tab", "Tab", "Tab"}},
    {kKeyUp, {"Up", "ArrowUp", "Up"}},
    {kKeyDown, {"Down", "ArrowDown", "Down"}},
    {kKeyLeft, {"Left", "ArrowLeft", "Left"}},
    {kKeyRight, {"Right", "ArrowRight", "Right"}},
    {kKeyHome, {"Home", "Home", "Home"}},
    {kKeyEnd, {"End", "End", "End"}},
    {kKeyPageUp, {"PageUp", "PageUp", "PageUp"}},
    {kKeyPageDown, {"PageDown", "PageDown", "PageDown"}},
    {kKeyInsert, {"Insert", "Insert", "Insert"}},
    {kKeyDelete, {"Delete", "Delete", "Delete"}},
    // The page and the window get a space as a typed character.
    {0x3920, {"Space", nullptr, nullptr}},
};

}  // namespace

uint16_t NamedKeyWord(KeyNames names, const char* name) {
  const int column = static_cast<int>(names);
  for (const NamedKey& k : kNamedKeys) {
    if (k.names[column] && !std::strcmp(k.names[column], name)) return k.word;
  }
  if (name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    int n = name[1] - '0';
    if (name[2] >= '0' && name[2] <= '9' && !name[3]) {
      n = n * 10 + (name[2] - '0');
    } else if (name[2]) {
      return 0;
    }
    if (n <= 12) return KeyF(n);
  }
  return 0;
}

uint16_t KeyWordForCharacter(uint8_t c) {
  if (c == 13) return kKeyEnter;
  if (c == 27) return kKeyEsc;
  if (c == 8) return kKeyBackspace;
  if (c == 9) return kKeyTab;
  if (c >= 0x20 && c <= 0x7E) return static_cast<uint16_t>(kScan[c - 0x20] << 8 | c);
  return c;  // a character of the national layout: no US scan code
}

char32_t NextUtf8(const char** p, const char* end) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
  const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
  if (s >= e) return 0;
  unsigned char c = *s++;
  char32_t cp;
  int more;
  if (c < 0x80) {
    cp = c;
    more = 0;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F;
    more = 1;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    more = 2;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07;
    more = 3;
  } else {
    *p = reinterpret_cast<const char*>(s);
    return 0xFFFD;
  }
  for (int i = 0; i < more; ++i) {
    if (s >= e || (*s & 0xC0) != 0x80) {
      *p = reinterpret_cast<const char*>(s);
      return 0xFFFD;
    }
    cp = (cp << 6) | (*s++ & 0x3F);
  }
  *p = reinterpret_cast<const char*>(s);
  return cp;
}
