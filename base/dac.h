// The DAC's 6-bit colour levels and the 8-bit levels of screens and image files today.
#pragma once

#include <cstdint>

// A 6-bit level (0-63) as an 8-bit one, rounded: 0 stays 0 and 63 becomes 255.
constexpr uint8_t DacLevel(uint8_t v) {
  return static_cast<uint8_t>((v * 255 + 31) / 63);
}

// An 8-bit level as the nearest 6-bit one.
constexpr uint8_t SixBitLevel(uint8_t v) {
  return static_cast<uint8_t>((v * 63 + 127) / 255);
}
