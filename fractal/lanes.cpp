// The fast row: the kernels on SIMD lanes of doubles, the same pixels as the extended kernels.
//
// Why the pixels are the same. RN24, RN53, RN64: rounding to nearest even to float, double and
// x87 extended. Stored values are floats, held exactly in the double lanes.
//
// - A product of two floats has at most 48 bits: exact in double and extended. So the stored
//   squares zr2 = RN24(zr zr), zi2 agree (subnormals included), and 2 zr zi + ci is one rounding
//   of the same exact s: d = RN53(s), x = RN64(s). A float tie has 25 bits, so RN53 and RN64
//   cannot step over one: unless d is itself a tie, d and x lie between the same two ties and
//   RN24(d) = RN24(x).
// - zr2 - zi2 + cr and zr zr - zi zi + cr round twice: |d - x| <= E = 2^-52.99 (S + |d|), S the
//   sum of the squares. When d is nearer to RN24(d) than half the float step (the smaller one at
//   a power of two) minus 2E, all of [d - E, d + E] rounds to RN24(d).
// - The lanes test both with margin (NearTie). Sums of floats land exactly on ties quite often,
//   so a lane near a tie gets a second look: the exact rounding errors of its sums (SumError)
//   show whether d = s, and then nothing was rounded. Three floats within a factor 2^27 of each
//   other add exactly in double; in a step that goes on (all below 8) that holds when none is
//   below 2^-24, so only such steps need the second look for the real part. A step still in
//   doubt hands its pixel to the extended kernel.
// - Mandelbrot escape: two float squares add up to >= 8 or to at most 8 - 2^-45, so the double
//   sum compares with 8 as the extended one does. Julia escape: tr^2 + ti^2 can lie within 2^-51
//   of 4 (tr = 2, ti tiny), where RN53 and RN64 fall on different sides of 4; a sum within 2^-48
//   of 4 gets the second look and passes only when exact.
// - Values of a step that ends the pixel are not used and not tested: the Mandelbrot step that
//   escapes or counts 254, the Julia step that counts 256.
// - Every product that feeds a sum is exact, so FMA contraction changes nothing, and each
//   instruction set computes the same doubles. Rounding to nearest without flushing subnormals
//   is set for the duration of a row.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOLIBRI_X86_LANES 1
#endif

#include "fractal/rows.h"

#ifdef __FAST_MATH__
#error "the fractal kernels need IEEE arithmetic: build without -ffast-math"
#endif

namespace {

#ifdef KOLIBRI_X86_LANES
// Each instruction set's functions carry its target attribute, so that one file holds them all
// under either compiler and only the one that the processor has is ever called.
#define LANES __attribute__((target("sse2")))
namespace sse2 {
constexpr int kWidth = 2;
typedef double VD __attribute__((vector_size(16)));
LANES inline unsigned LaneBits(decltype(VD{} < VD{}) m) {
  return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(m)));
}
LANES inline VD StoreSingle(VD d) {
  return reinterpret_cast<VD>(_mm_cvtps_pd(_mm_cvtpd_ps(d)));
}
#include "fractal/lanes.inc"
}  // namespace sse2
#undef LANES

#define LANES __attribute__((target("avx2")))
namespace avx2 {
constexpr int kWidth = 4;
typedef double VD __attribute__((vector_size(32)));
LANES inline unsigned LaneBits(decltype(VD{} < VD{}) m) {
  return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}
LANES inline VD StoreSingle(VD d) {
  return reinterpret_cast<VD>(_mm256_cvtps_pd(_mm256_cvtpd_ps(d)));
}
#include "fractal/lanes.inc"
}  // namespace avx2
#undef LANES

#define LANES __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))
namespace avx512 {
constexpr int kWidth = 8;
typedef double VD __attribute__((vector_size(64)));
LANES inline unsigned LaneBits(decltype(VD{} < VD{}) m) {
  return _mm512_movepi64_mask(reinterpret_cast<__m512i>(m));
}
LANES inline VD StoreSingle(VD d) {
  return reinterpret_cast<VD>(_mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, d)));
}
#include "fractal/lanes.inc"
}  // namespace avx512
#undef LANES

int FastRow(LaneSet set, const PreparedView& p, uint16_t j, uint8_t* out, uint16_t* redo) {
  const bool julia = p.view.julia;
  switch (set) {
    case LaneSet::kAvx512:
      return julia ? avx512::JuliaRow(p, j, out, redo) : avx512::MandelbrotRow(p, j, out, redo);
    case LaneSet::kAvx2:
      return julia ? avx2::JuliaRow(p, j, out, redo) : avx2::MandelbrotRow(p, j, out, redo);
    case LaneSet::kSse2:
      break;
  }
  return julia ? sse2::JuliaRow(p, j, out, redo) : sse2::MandelbrotRow(p, j, out, redo);
}

// Round to nearest, no flushing of subnormals, exceptions masked, while it lives.
struct IeeeRounding {
  unsigned saved = _mm_getcsr();
  IeeeRounding() { _mm_setcsr((saved & ~0xE040u) | 0x1F80u); }
  ~IeeeRounding() { _mm_setcsr(saved); }
};

#else
// Elsewhere (WebAssembly with its SIMD) one set of two lanes, the width of SSE2, in plain vector
// code; rounding there is always to nearest, subnormals kept.
#define LANES
namespace sse2 {
constexpr int kWidth = 2;
typedef double VD __attribute__((vector_size(16)));
typedef float VF __attribute__((vector_size(8)));
inline unsigned LaneBits(decltype(VD{} < VD{}) m) {
  return static_cast<unsigned>((m[0] ? 1 : 0) | (m[1] ? 2 : 0));
}
inline VD StoreSingle(VD d) {
  return __builtin_convertvector(__builtin_convertvector(d, VF), VD);
}
#include "fractal/lanes.inc"
}  // namespace sse2
#undef LANES

int FastRow(LaneSet, const PreparedView& p, uint16_t j, uint8_t* out, uint16_t* redo) {
  return p.view.julia ? sse2::JuliaRow(p, j, out, redo) : sse2::MandelbrotRow(p, j, out, redo);
}

struct IeeeRounding {
  IeeeRounding() {}
};

#endif

}  // namespace

bool LaneSetSupported(LaneSet set) {
#ifndef KOLIBRI_X86_LANES
  return set == LaneSet::kSse2;
#else
  static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  static const bool avx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") &&
                                                        __builtin_cpu_supports("avx512dq") &&
                                                        __builtin_cpu_supports("avx512vl") &&
                                                        __builtin_cpu_supports("avx512bw"));
  switch (set) {
    case LaneSet::kAvx512:
      return avx512;
    case LaneSet::kAvx2:
      return avx2;
    case LaneSet::kSse2:
      return true;
  }
  return false;
#endif
}

LaneSet BestLaneSet() {
  static const LaneSet best = LaneSetSupported(LaneSet::kAvx512) ? LaneSet::kAvx512
                              : LaneSetSupported(LaneSet::kAvx2) ? LaneSet::kAvx2
                                                                 : LaneSet::kSse2;
  return best;
}

void ComputeRowWith(LaneSet set, const PreparedView& p, uint16_t j, uint8_t* out, int* recomputed) {
  if (!LaneSetSupported(set)) set = LaneSet::kSse2;
  uint16_t redo[kMaxColumns];
  int redone;
  {
    IeeeRounding rounding;
    redone = FastRow(set, p, j, out, redo);
  }

  const FractalView& v = p.view;
  const uint16_t rowValue = static_cast<uint16_t>(j + v.oy);
  for (int n = 0; n < redone; ++n) {
    const uint16_t columnValue = static_cast<uint16_t>(redo[n] + v.ox);
    out[redo[n]] = v.julia ? ExtendedJulia(v.scaleX, v.scaleY, p.cr, p.ci, rowValue, columnValue)
                           : ExtendedMandelbrot(v.scaleX, v.scaleY, columnValue, rowValue);
  }
  if (recomputed) *recomputed = redone;
}

void ComputeRow(const PreparedView& p, uint16_t j, uint8_t* out) {
  ComputeRowWith(BestLaneSet(), p, j, out);
}

LaneStep MandelbrotLaneStep(LaneSet set, float zr, float zi, float cr, float ci) {
  IeeeRounding rounding;
#ifdef KOLIBRI_X86_LANES
  if (set == LaneSet::kAvx512 && LaneSetSupported(set)) {
    return avx512::MandelbrotLaneStep(zr, zi, cr, ci);
  }
  if (set == LaneSet::kAvx2 && LaneSetSupported(set))
    return avx2::MandelbrotLaneStep(zr, zi, cr, ci);
#else
  (void)set;
#endif
  return sse2::MandelbrotLaneStep(zr, zi, cr, ci);
}

LaneStep JuliaLaneStep(LaneSet set, float zr, float zi, float cr, float ci) {
  IeeeRounding rounding;
#ifdef KOLIBRI_X86_LANES
  if (set == LaneSet::kAvx512 && LaneSetSupported(set))
    return avx512::JuliaLaneStep(zr, zi, cr, ci);
  if (set == LaneSet::kAvx2 && LaneSetSupported(set)) return avx2::JuliaLaneStep(zr, zi, cr, ci);
#else
  (void)set;
#endif
  return sse2::JuliaLaneStep(zr, zi, cr, ci);
}
