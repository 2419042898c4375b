// The magazine's 8 x 16 bitmap font: small capitals and the Hungarian letters of code page 852.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 4096> Font8x16;
