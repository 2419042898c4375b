// The card's 8 x 16 text-mode character set, code page 852.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 4096> TextFont8x16;
