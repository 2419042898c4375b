// Arithmetic of the sample issue's paint library: points, vectors, colours, blends.
#pragma once

#include <cmath>
#include <cstdint>

namespace paint {

// Deterministic hashing noise.
inline uint32_t Hash(uint32_t x) {
  // Each step can be undone in 32-bit arithmetic, so distinct inputs give distinct results; 0 maps
  // to 0.
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

inline constexpr float kPi = 3.14159265358979f;

inline float Clamp(float v, float lo, float hi) {
  // Needs lo <= hi. A NaN fails both comparisons and comes back unchanged.
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
  return Clamp(v, 0, 1);
}
inline float Mix(float a, float b, float t) {
  // t is not clamped, so values beyond 0..1 extrapolate: Mix(2, 4, 1.5) gives 5.
  return a + (b - a) * t;
}
inline float Smooth(float e0, float e1, float v) {
  // The edges must differ, since their difference is the divisor. Smooth(0, 4, 1) has t = 0.25 and
  // returns about 0.156.
  float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct V2 {
  float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) {
  return {a.x + b.x, a.y + b.y};
}
inline V2 operator-(V2 a, V2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline V2 operator*(V2 a, float s) {
  return {a.x * s, a.y * s};
}
inline float Dot(V2 a, V2 b) {
  return a.x * b.x + a.y * b.y;
}
inline float Length(V2 a) {
  return std::sqrt(Dot(a, a));
}
inline V2 Rotate(V2 p, float angle) {
  // A positive angle turns +x towards +y: (1, 0) turned by kPi / 2 gives about (0, 1).
  float c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Normalise(V3 a) {
  float l = std::sqrt(Dot(a, a));
  // A zero vector has no direction, so +z stands in and callers still get unit length.
  return l > 0 ? a * (1 / l) : V3{0, 0, 1};
}
// The direction d turned back by a surface with normal n.
inline V3 Reflect(V3 d, V3 n) {
  // n must have unit length. With d = (1, -1, 0) and n = (0, 1, 0) the dot product is -1 and the
  // result (1, 1, 0).
  return d - n * (2 * Dot(d, n));
}

struct Rgb {
  float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, float s) {
  return {a.r * s, a.g * s, a.b * s};
}
inline Rgb Mix(Rgb a, Rgb b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
inline Rgb Hex(uint32_t v) {
  // Bits above the low 24 are ignored; 0xFF8000 gives about (1, 0.502, 0).
  return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f};
}

}  // namespace paint
