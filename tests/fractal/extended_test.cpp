// The software extended type against the processor's own x87 arithmetic.
#include "fractal/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "fractal/kernels.h"
#include "fractal/rows.h"

namespace {

long double Native(Extended x) {
  const long double m = std::ldexp(static_cast<long double>(x.mantissa()), x.exponent() - 63);
  return x.negative() ? -m : m;
}

bool SameBits(long double a, long double b) {
  // The 80 bits of the value; the rest of the slot is padding.
  return std::memcmp(&a, &b, 10) == 0;
}

// Operands: floats of every size (subnormals and small integers too), extended values with full
// mantissas, values near each other so that subtraction cancels, and values just below another's
// last place.
class Operands {
 public:
  explicit Operands(uint64_t seed) : random_(seed) {}

  Extended Next() { return last_ = Pick(); }
  uint64_t Bits() { return random_(); }

  float RandomFloat() {
    uint32_t bits = static_cast<uint32_t>(random_());
    // Keep clear of infinities and NaNs, which the type does not hold.
    if (((bits >> 23) & 0xFF) == 0xFF) bits &= ~(uint32_t{1} << 30);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

 private:
  Extended Pick() {
    switch (random_() % 8) {
      case 0:
        return Extended(RandomFloat());
      case 1:
        return Extended(static_cast<int>(random_() % 2001) - 1000);
      case 2:
      case 3: {
        const int32_t exponent = static_cast<int32_t>(random_() % 300) - 150;
        return Extended::FromParts(random_() & 1, exponent, random_() | (uint64_t{1} << 63));
      }
      case 4: {
        // Just below the previous operand's last place, near its half: sums that round on a
        // tie, or just beside one, from bits shifted out.
        const int32_t exponent = last_.exponent() - 63 - static_cast<int32_t>(random_() % 66);
        const uint64_t low = random_() % 2 ? random_() % 4 : random_() >> 1;
        return Extended::FromParts(random_() & 1, exponent, low | (uint64_t{1} << 63));
      }
      default: {
        // The previous operand moved by a few units in the last places, or a mantissa of all
        // ones or nearly, which a sum carries out of.
        uint64_t m = last_.mantissa() ? last_.mantissa() : uint64_t{1} << 63;
        if (random_() % 4 == 0) m = ~uint64_t{0} - random_() % 32;
        const uint64_t moved = m + random_() % 64 - 32;
        const int32_t exponent = last_.exponent() + static_cast<int32_t>(random_() % 3) - 1;
        return Extended::FromParts(random_() & 1, exponent, moved | (uint64_t{1} << 63));
      }
    }
  }

  std::mt19937_64 random_;
  Extended last_ = Extended(1);
};

// Every operation the kernels take, rounded as on the x87, over some millions of random cases.
TEST(Extended, EqualsTheX87OverMillionsOfRandomOperations) {
  constexpr int kOperations = 4'000'000;
  Operands operands(0x6b6f6c6962726921);
  int differences = 0, compared = 0;
  for (int n = 0; n < kOperations && differences < 10; ++n) {
    const Extended a = operands.Next(), b = operands.Next();
    ++compared;
    const long double na = Native(a), nb = Native(b);
    Extended got;
    long double want = 0;
    const char* what = "";
    switch (operands.Bits() % 8) {
      case 0:
        got = a + b, want = na + nb, what = "+";
        break;
      case 1:
        got = a - b, want = na - nb, what = "-";
        break;
      case 2:
      case 3:
        got = a * b, want = na * nb, what = "*";
        break;
      case 4:
        if (b.mantissa() == 0) {
          --compared;
          continue;
        }
        got = a / b, want = na / nb, what = "/";
        break;
      case 5: {
        // To float, from extended results of the float range and below.
        const Extended x = Extended::FromParts(a.negative(), a.exponent() % 160, a.mantissa());
        const float f = static_cast<float>(x), nf = static_cast<float>(Native(x));
        if (std::memcmp(&f, &nf, 4) != 0) {
          ++differences;
          ADD_FAILURE() << "to float of " << static_cast<double>(Native(x)) << ": " << f
                        << " against " << nf;
        }
        continue;
      }
      case 6: {
        const float f = operands.RandomFloat();
        got = Extended(f), want = f, what = "from float";
        break;
      }
      default: {
        const bool same = (a < b) == (na < nb) && (a > b) == (na > nb) && (a <= b) == (na <= nb) &&
                          (a >= b) == (na >= nb) && (a == b) == (na == nb);
        if (!same) {
          ++differences;
          ADD_FAILURE() << "comparison of " << static_cast<double>(na) << " and "
                        << static_cast<double>(nb);
        }
        continue;
      }
    }
    if (!SameBits(Native(got), want)) {
      ++differences;
      ADD_FAILURE() << static_cast<double>(na) << " " << what << " " << static_cast<double>(nb)
                    << ": mantissa " << std::hex << got.mantissa() << " exponent " << std::dec
                    << got.exponent();
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " operations";
  RecordProperty("operations", compared);
  std::printf("%d operations compared with the x87's, %d different\n", compared, differences);
}

TEST(Extended, ZerosSignsAndIntegers) {
  EXPECT_TRUE(SameBits(Native(Extended(1.5f) - Extended(1.5f)), 0.0L));
  EXPECT_TRUE(std::signbit(static_cast<float>(Extended(-0.0f) + Extended(-0.0f))));
  EXPECT_FALSE(std::signbit(static_cast<float>(Extended(-0.0f) + Extended(0.0f))));
  EXPECT_TRUE(std::signbit(static_cast<float>(Extended(-2) * Extended(0))));
  EXPECT_EQ(static_cast<int64_t>(Extended(-7) / Extended(2)), -3);
  EXPECT_EQ(static_cast<int64_t>(Extended(uint16_t{51200})), 51200);
  EXPECT_TRUE(SameBits(Native(KernelConstants<Extended>::k2_6), 2.6L));
  EXPECT_TRUE(SameBits(Native(KernelConstants<Extended>::k1_3), 1.3L));
  EXPECT_TRUE(std::isinf(static_cast<float>(Extended::FromParts(false, 128, uint64_t{1} << 63))));
}

// The kernels in the software type give every view's pixels as in x87 arithmetic (rows spread
// over each view, the rows that the fast path hands back included).
TEST(Extended, KernelsGiveTheX87Pixels) {
  int pixels = 0, differences = 0;
  for (const FractalView& v : FractalViews) {
    for (uint16_t j = 0; j < v.rows; j = static_cast<uint16_t>(j + 53)) {
      const uint16_t b = static_cast<uint16_t>(j + v.oy);
      for (uint16_t i = 0; i < v.columns; ++i) {
        const uint16_t a = static_cast<uint16_t>(i + v.ox);
        const bool same =
            v.julia ? JuliaIn<Extended>(v.scaleX, v.scaleY, kJuliaCr, kJuliaCi, b, a) ==
                          JuliaIn<long double>(v.scaleX, v.scaleY, kJuliaCr, kJuliaCi, b, a)
                    : MandelbrotIn<Extended>(v.scaleX, v.scaleY, a, b) ==
                          MandelbrotIn<long double>(v.scaleX, v.scaleY, a, b);
        differences += !same;
        ++pixels;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << pixels << " pixels";
  std::printf("%d pixels compared with the x87 kernels', %d different\n", pixels, differences);
}

}  // namespace
