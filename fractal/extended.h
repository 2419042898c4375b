// The x87 extended format in software: a 64-bit mantissa, rounding to nearest even after every
// operation, for targets whose long double is another format (WebAssembly's is 128 bits wide).
// It holds finite values only, with an exponent range wider than the x87's; the fractal kernels
// stay far inside both.
#pragma once

#include <cstdint>
#include <cstring>

class Extended {
 public:
  constexpr Extended() = default;
  constexpr Extended(float f) { *this = FromFloat(f); }  // NOLINT: exact, as on the x87
  constexpr Extended(int i) { *this = FromInteger(i < 0, i < 0 ? 0u - uint64_t(i) : uint64_t(i)); }
  constexpr Extended(unsigned i) { *this = FromInteger(false, i); }
  constexpr Extended(uint16_t i) : Extended(static_cast<unsigned>(i)) {}

  // The value (-1)^negative * mantissa * 2^(exponent - 63); the mantissa's top bit is set
  // unless the value is zero.
  static constexpr Extended FromParts(bool negative, int32_t exponent, uint64_t mantissa) {
    Extended x;
    x.negative_ = negative;
    x.exponent_ = mantissa ? exponent : 0;
    x.mantissa_ = mantissa;
    return x;
  }
  constexpr bool negative() const { return negative_; }
  constexpr int32_t exponent() const { return exponent_; }
  constexpr uint64_t mantissa() const { return mantissa_; }

  explicit constexpr operator float() const { return ToFloat(); }
  // Rounded toward zero, as a C cast; the value must fit.
  explicit constexpr operator int64_t() const {
    if (mantissa_ == 0 || exponent_ < 0) return 0;
    const uint64_t m = exponent_ >= 63 ? mantissa_ : mantissa_ >> (63 - exponent_);
    return negative_ ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  }

  friend constexpr Extended operator*(Extended a, Extended b) {
    if (a.mantissa_ == 0 || b.mantissa_ == 0) return FromParts(a.negative_ != b.negative_, 0, 0);
    const U128 m = U128(a.mantissa_) * b.mantissa_;
    return Round(a.negative_ != b.negative_, a.exponent_ + b.exponent_ + 1, m, false);
  }

  friend constexpr Extended operator/(Extended a, Extended b) {
    // Division by zero is not defined here; the kernels divide by their scales only.
    if (a.mantissa_ == 0 || b.mantissa_ == 0) return FromParts(a.negative_ != b.negative_, 0, 0);
    const U128 high = (U128(a.mantissa_) << 64) / b.mantissa_;
    const U128 rest = (U128(a.mantissa_) << 64) % b.mantissa_;
    const U128 low = (rest << 64) / b.mantissa_;
    const bool remainder = (rest << 64) % b.mantissa_ != 0;
    const bool negative = a.negative_ != b.negative_;
    if (high >> 64) {
      const U128 m = (high << 63) | (low >> 1);
      return Round(negative, a.exponent_ - b.exponent_, m, remainder || (low & 1));
    }
    return Round(negative, a.exponent_ - b.exponent_ - 1, (high << 64) | low, remainder);
  }

  friend constexpr Extended operator+(Extended a, Extended b) { return Add(a, b, false); }
  friend constexpr Extended operator-(Extended a, Extended b) { return Add(a, b, true); }
  constexpr Extended operator-() const { return FromParts(!negative_, exponent_, mantissa_); }

  friend constexpr bool operator==(Extended a, Extended b) { return Compare(a, b) == 0; }
  friend constexpr bool operator<(Extended a, Extended b) { return Compare(a, b) < 0; }
  friend constexpr bool operator>(Extended a, Extended b) { return Compare(a, b) > 0; }
  friend constexpr bool operator<=(Extended a, Extended b) { return Compare(a, b) <= 0; }
  friend constexpr bool operator>=(Extended a, Extended b) { return Compare(a, b) >= 0; }

 private:
  using U128 = unsigned __int128;

  static constexpr Extended FromInteger(bool negative, uint64_t m) {
    if (m == 0) return FromParts(false, 0, 0);
    int shift = __builtin_clzll(m);
    return FromParts(negative, 63 - shift, m << shift);
  }

  static constexpr Extended FromFloat(float f) {
    const uint32_t bits = __builtin_bit_cast(uint32_t, f);
    const bool negative = bits >> 31;
    const int32_t field = static_cast<int32_t>((bits >> 23) & 0xFF);
    uint64_t m = bits & 0x7FFFFF;
    if (field == 0) {
      if (m == 0) return FromParts(negative, 0, 0);
      Extended x = FromInteger(negative, m);  // m * 2^-149
      x.exponent_ -= 149;
      return x;
    }
    m |= 0x800000;
    return FromParts(negative, field - 127, m << 40);
  }

  constexpr float ToFloat() const {
    if (mantissa_ == 0) return negative_ ? -0.0f : 0.0f;
    const uint32_t sign = negative_ ? 0x80000000u : 0;
    if (exponent_ > 127) return __builtin_bit_cast(float, sign | 0x7F800000u);
    // Bits below the kept 24 (fewer when subnormal) are dropped, rounding to nearest even.
    int32_t drop = 40;
    if (exponent_ < -126) drop += -126 - exponent_;
    uint32_t field = exponent_ < -126 ? 0 : static_cast<uint32_t>(exponent_ + 126);
    uint64_t kept = 0;
    bool half = false, sticky = false;
    if (drop < 64) {
      kept = mantissa_ >> drop;
      half = (mantissa_ >> (drop - 1)) & 1;
      sticky = (mantissa_ & ((uint64_t{1} << (drop - 1)) - 1)) != 0;
    } else if (drop == 64) {
      half = mantissa_ >> 63;
      sticky = (mantissa_ << 1) != 0;
    } else {
      sticky = true;
    }
    if (half && (sticky || (kept & 1))) ++kept;
    // A normal kept value carries its leading bit into the exponent field; a carry out of the
    // mantissa steps the exponent on, as it should.
    uint32_t result = (field << 23) + static_cast<uint32_t>(kept);
    if (result >= 0x7F800000u) result = 0x7F800000u;
    return __builtin_bit_cast(float, sign | result);
  }

  // The value (-1)^negative * (m + a fraction when sticky) * 2^(exponent - 127), rounded.
  static constexpr Extended Round(bool negative, int32_t exponent, U128 m, bool sticky) {
    if (m == 0) return FromParts(negative, 0, 0);
    const uint64_t top = static_cast<uint64_t>(m >> 64);
    const int shift = top ? __builtin_clzll(top) : 64 + __builtin_clzll(static_cast<uint64_t>(m));
    if (shift) m <<= shift;
    exponent -= shift;
    uint64_t mantissa = static_cast<uint64_t>(m >> 64);
    const uint64_t low = static_cast<uint64_t>(m);
    const bool half = low >> 63;
    const bool rest = (low << 1) != 0 || sticky;
    if (half && (rest || (mantissa & 1))) {
      if (++mantissa == 0) {
        mantissa = uint64_t{1} << 63;
        ++exponent;
      }
    }
    return FromParts(negative, exponent, mantissa);
  }

  static constexpr Extended Add(Extended a, Extended b, bool subtract) {
    if (subtract) b.negative_ = !b.negative_;
    if (b.mantissa_ == 0) {
      // x + 0 is x, and -0 + -0 is -0; +0 otherwise.
      if (a.mantissa_ == 0) return FromParts(a.negative_ && b.negative_, 0, 0);
      return a;
    }
    if (a.mantissa_ == 0) return b;
    if (a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.mantissa_ < b.mantissa_)) {
      const Extended t = a;
      a = b;
      b = t;
    }
    const U128 ma = U128(a.mantissa_) << 64;
    U128 mb = U128(b.mantissa_) << 64;
    const uint32_t distance = static_cast<uint32_t>(a.exponent_ - b.exponent_);
    bool sticky = false;
    if (distance >= 128) {
      sticky = true;
      mb = 0;
    } else if (distance > 0) {
      sticky = (mb & ((U128(1) << distance) - 1)) != 0;
      mb >>= distance;
    }
    if (a.negative_ == b.negative_) {
      U128 sum = ma + mb;
      int32_t exponent = a.exponent_;
      if (sum < ma) {  // carry out of the top bit
        sticky = sticky || (sum & 1);
        sum = (sum >> 1) | (U128(1) << 127);
        ++exponent;
      }
      return Round(a.negative_, exponent, sum, sticky);
    }
    // The true difference lies strictly between ma - mb - 1 and ma - mb when bits were lost.
    U128 difference = ma - mb;
    if (sticky) --difference;
    if (difference == 0 && !sticky) return FromParts(false, 0, 0);
    return Round(a.negative_, a.exponent_, difference, sticky);
  }

  static constexpr int Compare(Extended a, Extended b) {
    if (a.mantissa_ == 0 && b.mantissa_ == 0) return 0;
    const int sa = a.mantissa_ == 0 ? 0 : a.negative_ ? -1 : 1;
    const int sb = b.mantissa_ == 0 ? 0 : b.negative_ ? -1 : 1;
    if (sa != sb) return sa < sb ? -1 : 1;
    int magnitude = 0;
    if (a.exponent_ != b.exponent_) {
      magnitude = a.exponent_ < b.exponent_ ? -1 : 1;
    } else if (a.mantissa_ != b.mantissa_) {
      magnitude = a.mantissa_ < b.mantissa_ ? -1 : 1;
    }
    return sa < 0 ? -magnitude : magnitude;
  }

  bool negative_ = false;
  int32_t exponent_ = 0;
  uint64_t mantissa_ = 0;
};
