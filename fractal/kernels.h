// The kernels' formulas in an extended type X: long double where it is the x87 format, the
// software Extended elsewhere. Every result is rounded to float where it is stored.
#pragma once

#include <cstdint>

#include "fractal/extended.h"

template <typename X>
struct KernelConstants;

template <>
struct KernelConstants<long double> {
  static constexpr long double k2_6 = 2.6L;
  static constexpr long double k1_3 = 1.3L;
};

template <>
struct KernelConstants<Extended> {
  // 2.6 and 1.3 rounded to 64 bits, as the x87 holds them.
  static constexpr Extended k2_6 = Extended::FromParts(false, 1, 0xA666666666666666u);
  static constexpr Extended k1_3 = Extended::FromParts(false, 0, 0xA666666666666666u);
};

// The type the kernels use in this build.
#if defined(__x86_64__) || defined(__i386__)
using KernelFloat = long double;
#else
using KernelFloat = Extended;
#endif

template <typename X>
float MandelbrotReIn(uint16_t scaleX, uint16_t a) {
  return static_cast<float>(X(a) / X(scaleX) * X(3) - X(2));
}

template <typename X>
float MandelbrotImIn(uint16_t scaleY, uint16_t b) {
  return static_cast<float>(X(b) / X(scaleY) * KernelConstants<X>::k2_6 - KernelConstants<X>::k1_3);
}

template <typename X>
float JuliaReIn(uint16_t scaleX, uint16_t a) {
  const float sx = static_cast<float>(X(scaleX) / X(4));
  return static_cast<float>(X(a) / X(sx) - X(2));
}

template <typename X>
float JuliaImIn(uint16_t scaleY, uint16_t b) {
  const float sy = static_cast<float>(X(scaleY) / X(4));
  return static_cast<float>(X(2) - X(b) / X(sy));
}

template <typename X>
uint8_t MandelbrotIn(uint16_t scaleX, uint16_t scaleY, uint16_t a, uint16_t b) {
  const float cr = MandelbrotReIn<X>(scaleX, a);
  const float ci = MandelbrotImIn<X>(scaleY, b);
  float zr = cr, zi = ci;
  uint8_t count = 0;
  for (;;) {
    const float zr2 = static_cast<float>(X(zr) * X(zr));
    const float zi2 = static_cast<float>(X(zi) * X(zi));
    zi = static_cast<float>(X(2) * X(zr) * X(zi) + X(ci));
    zr = static_cast<float>(X(zr2) - X(zi2) + X(cr));
    ++count;
    if (count == 254) break;
    // The squares of the iterate as it was before this step.
    if (X(zr2) + X(zi2) >= X(8)) break;
  }
  return count;
}

template <typename X>
uint8_t JuliaIn(uint16_t scaleX, uint16_t scaleY, float cr, float ci, uint16_t a, uint16_t b) {
  float zr = JuliaReIn<X>(scaleX, a);
  float zi = JuliaImIn<X>(scaleY, b);
  int count = 0;
  for (;;) {
    const float tr = static_cast<float>(X(zr) * X(zr) - X(zi) * X(zi) + X(cr));
    const float ti = static_cast<float>(X(2) * X(zr) * X(zi) + X(ci));
    zr = tr;
    zi = ti;
    ++count;
    if (count == 256) break;
    if (X(tr) * X(tr) + X(ti) * X(ti) > X(4)) break;
  }
  return static_cast<uint8_t>(count >= 256 ? 255 : count);
}
