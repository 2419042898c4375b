// Checks on the fractal renderer: the kernels at known points, the view table, the lane steps
// where double arithmetic would store another float, the fast rows against the plain
// extended-precision loop on every picture, and the row-by-row drawing with its key stop, also
// on the virtual PC's screen and keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fractal/renderer.h"
#include "fractal/rows.h"
#include "graphics/framebuffer.h"
#include "platform/crt.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

constexpr int kJulia = kFractalViews;  // view number of the Julia view

const FractalView& View(int n) {
  return FractalViews[n - 1];
}

// The kernel through the global scales and parameter, as the view's drawing sets them.
uint8_t Depth(int n, uint16_t a, uint16_t b) {
  const FractalView& v = View(n);
  ScaleX = v.scaleX;
  ScaleY = v.scaleY;
  JuliaCr = kJuliaCr;
  JuliaCi = kJuliaCi;
  return v.julia ? JuliaDepth(a, b) : MandelbrotDepth(a, b);
}

// Pixel (i, j) of view n through the kernel arguments of its drawing.
uint8_t PixelDepth(int n, uint16_t i, uint16_t j) {
  const FractalView& v = View(n);
  return v.julia ? Depth(n, j + v.oy, i + v.ox) : Depth(n, i + v.ox, j + v.oy);
}

TEST(FractalKernel, KnownPoints) {
  struct Case {
    int view;
    uint16_t i, j;
    uint8_t depth;
    const char* what;
  } const cases[] = {
      {2, 0, 0, 2, "c = -2 - 1.3i: the first test passes, the first iterate escapes"},
      {2, 427, 240, 254, "c = 0.0015625 lies in the set"},
      {1, 160, 120, 254, "view 1: the centre c = -0.5 lies in the set"},
      {kJulia, 0, 479, 1, "z = 1.377 + 1.345i is not tested, its first iterate escapes"},
      {kJulia, 460, 240, 255, "an orbit still inside radius 2 after 256 steps"},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelDepth(c.view, c.i, c.j), c.depth) << c.what;
}

TEST(FractalKernel, StartOutsideTheBoundEscapesAtOnce) {
  // c = 7.375: |c|^2 >= 8 already at the first test.
  EXPECT_EQ(Depth(2, 2000, 240), 1);
}

// The axes of each view: real part of the first and last column (Mandelbrot) or row (Julia),
// imaginary part of the first and last row (Mandelbrot) or column (Julia).
TEST(FractalViews, AxesMatchTheTable) {
  struct Axes {
    double reFirst, reLast, imFirst, imLast;
  } const axes[kFractalViews] = {
      {-2.0, 0.990625, -1.3, 1.2891667},
      {-2.0, 0.9953125, -1.3, 1.2945833},
      {-0.7109375, -0.5611719, -0.5145833, -0.3848542},
      {-1.0484375, -0.8986719, -0.3656250, -0.2358958},
      {-1.5171875, -1.3674219, -0.0650000, 0.0647292},
      {-0.5750000, -0.4252344, -0.6500000, -0.5202708},
      {-0.4272881, -0.3866737, -0.6175000, -0.5850677},  // scaleX 47200, above 32767
      {-0.5000000, -0.4625586, -0.6500000, -0.6175677},  // scaleX 51200, above 32767
      {-0.3242188, 0.0501953, -1.1307292, -0.8064062},
      {-1.36, 1.3771429, 1.3446809, -1.3744681},
  };
  static PreparedView p;
  for (int n = 1; n <= kFractalViews; ++n) {
    const FractalView& v = View(n);
    PrepareView(v, p);
    const float* re = v.julia ? p.rowStart : p.columnStart;
    const float* im = v.julia ? p.columnStart : p.rowStart;
    const int reLast = (v.julia ? v.rows : v.columns) - 1;
    const int imLast = (v.julia ? v.columns : v.rows) - 1;
    EXPECT_NEAR(re[0], axes[n - 1].reFirst, 1e-7) << "view " << n;
    EXPECT_NEAR(re[reLast], axes[n - 1].reLast, 1e-7) << "view " << n;
    EXPECT_NEAR(im[0], axes[n - 1].imFirst, 1e-7) << "view " << n;
    EXPECT_NEAR(im[imLast], axes[n - 1].imLast, 1e-7) << "view " << n;
  }
}

// One step in x87 extended precision, as the kernels take it.
LaneStep ExtendedStep(bool julia, float zr, float zi, float cr, float ci) {
  using X = long double;
  if (julia) {
    const float tr = static_cast<float>(X{zr} * zr - X{zi} * zi + cr);
    const float ti = static_cast<float>(2.0L * zr * zi + ci);
    return {tr, ti, X{tr} * tr + X{ti} * ti > 4.0L, true};
  }
  const float zr2 = static_cast<float>(X{zr} * zr), zi2 = static_cast<float>(X{zi} * zi);
  return {static_cast<float>(X{zr2} - zi2 + cr), static_cast<float>(2.0L * zr * zi + ci),
          X{zr2} + zi2 >= 8.0L, true};
}

// The same step in plain double, without any test.
LaneStep DoubleStep(bool julia, float zr, float zi, float cr, float ci) {
  const double x = zr, y = zi;
  if (julia) {
    const float tr = static_cast<float>((x * x - y * y) + cr);
    const float ti = static_cast<float>(2.0 * x * y + ci);
    return {tr, ti, double{tr} * tr + double{ti} * ti > 4.0, true};
  }
  const double x2 = static_cast<float>(x * x), y2 = static_cast<float>(y * y);
  return {static_cast<float>((x2 - y2) + cr), static_cast<float>(2.0 * x * y + ci), x2 + y2 >= 8.0,
          true};
}

LaneStep FastStep(LaneSet set, bool julia, float zr, float zi, float cr, float ci) {
  return julia ? JuliaLaneStep(set, zr, zi, cr, ci) : MandelbrotLaneStep(set, zr, zi, cr, ci);
}

bool SameStep(const LaneStep& a, const LaneStep& b) {
  return a.zr == b.zr && a.zi == b.zi && a.escaped == b.escaped;
}

const struct {
  LaneSet set;
  const char* name;
} kLaneSets[] = {{LaneSet::kSse2, "SSE2"}, {LaneSet::kAvx2, "AVX2"}, {LaneSet::kAvx512, "AVX-512"}};

// Inputs where double arithmetic stores another float than extended: the lanes must not vouch
// for them.
TEST(FractalLanes, StepsThatDoubleGetsWrongAreHandedBack) {
  struct Case {
    bool julia;
    float zr, zi, cr, ci;
    const char* what;
  } const cases[] = {
      {false, 0x1.2b4056p-5f, 0x1.fc3d06p-5f, -0x1.8p-1f, 0x1.7a03eep-1f,
       "2 zr zi + ci lands on a float tie in double only"},
      {false, 0x1.34a89ap+0f, 0x1p-28f, 0x1.17cf08p-1f, 0x1p-2f,
       "zr2 - zi2 + cr: double loses zi2 and lands on a float tie"},
      {true, 0x1.106a3ap-5f, 0x1.4c6a6ap-5f, kJuliaCr, kJuliaCi,
       "Julia 2 zr zi + ci lands on a float tie in double only"},
      {true, 1.5f, 0.0f, -0.25f, 0x1p-30f, "tr = 2, ti = 2^-30: 4 + 2^-60 > 4 in extended only"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(SameStep(DoubleStep(c.julia, c.zr, c.zi, c.cr, c.ci),
                          ExtendedStep(c.julia, c.zr, c.zi, c.cr, c.ci)))
        << c.what;
    for (const auto& s : kLaneSets) {
      if (!LaneSetSupported(s.set)) continue;
      EXPECT_FALSE(FastStep(s.set, c.julia, c.zr, c.zi, c.cr, c.ci).sure)
          << s.name << ": " << c.what;
    }
  }
}

uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A float in [-range, range) with a mantissa of `bits` bits: short mantissas make exact sums
// that land on float ties, long ones make the rounded cases.
float RandomFloat(uint64_t& state, double range, int bits) {
  const double unit = static_cast<double>(NextRandom(state) >> 11) * 0x1p-53;
  const double v = (2.0 * unit - 1.0) * range;
  int e;
  const double m = std::frexp(v, &e);
  return static_cast<float>(std::ldexp(std::round(std::ldexp(m, bits)), e - bits));
}

// Whenever the lanes vouch for a step, it is the extended step; and they vouch for nearly all.
TEST(FractalLanes, StepsVouchedForAreTheExtendedSteps) {
  for (const auto& s : kLaneSets) {
    if (!LaneSetSupported(s.set)) continue;
    uint64_t state = 6;
    int steps = 0, sure = 0;
    for (bool julia : {false, true}) {
      for (int bits : {6, 12, 24}) {
        for (int n = 0; n < 20000; ++n, ++steps) {
          const float zr = RandomFloat(state, 2.0, bits), zi = RandomFloat(state, 2.0, bits);
          const float cr = julia ? kJuliaCr : RandomFloat(state, 2.0, bits);
          const float ci = julia ? kJuliaCi : RandomFloat(state, 1.3, bits);
          const LaneStep fast = FastStep(s.set, julia, zr, zi, cr, ci);
          if (!fast.sure) continue;
          ++sure;
          ASSERT_TRUE(SameStep(fast, ExtendedStep(julia, zr, zi, cr, ci)))
              << s.name << (julia ? " Julia" : " Mandelbrot") << " step from " << zr << ", " << zi
              << " with c = " << cr << ", " << ci;
        }
      }
    }
    EXPECT_GT(sure, steps - steps / 100) << s.name;
  }
}

// A whole picture, row-major, columns × rows bytes.
struct Picture {
  int columns = 0, rows = 0;
  std::vector<uint8_t> pixels;
};

Picture ReferencePicture(const FractalView& v) {
  Picture p{v.columns, v.rows, std::vector<uint8_t>(v.columns * v.rows)};
  for (uint16_t j = 0; j < v.rows; ++j) ReferenceRow(v, j, &p.pixels[j * v.columns]);
  return p;
}

// Empty when equal, else the first pixel that differs.
std::string FirstDifference(const Picture& want, const Picture& got) {
  for (int k = 0; k < want.columns * want.rows; ++k) {
    if (want.pixels[k] == got.pixels[k]) continue;
    return "pixel (" + std::to_string(k % want.columns) + ", " + std::to_string(k / want.columns) +
           "): " + std::to_string(got.pixels[k]) + " instead of " + std::to_string(want.pixels[k]);
  }
  return "";
}

// Screen-sized frame for the fake pixel sink; 0 never comes from a kernel.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
  uint8_t At(int x, int y) const { return pixels[y * 640 + x]; }
};

Picture CutOut(const Frame& f, const FractalView& v) {
  Picture p{v.columns, v.rows, std::vector<uint8_t>(v.columns * v.rows)};
  for (int j = 0; j < v.rows; ++j) {
    for (int i = 0; i < v.columns; ++i) p.pixels[j * v.columns + i] = f.At(v.px + i, v.py + j);
  }
  return p;
}

void Draw(const FractalView& v, Frame& f) {
  DrawRows(
      v, [&](uint16_t x, uint16_t y, uint8_t c) { f.pixels[y * 640 + x] = c; },
      [] { return false; });
}

class FastPicture : public testing::TestWithParam<int> {};

// Every pixel of the fast rows, on each instruction set this machine has, and of the drawing
// with rows computed ahead, equals the plain extended loop.
TEST_P(FastPicture, EqualsTheExtendedLoop) {
  const FractalView& v = View(GetParam());
  const Picture want = ReferencePicture(v);
  static PreparedView prepared;
  PrepareView(v, prepared);
  for (const auto& s : kLaneSets) {
    if (!LaneSetSupported(s.set)) continue;
    Picture got{v.columns, v.rows, std::vector<uint8_t>(v.columns * v.rows)};
    for (uint16_t j = 0; j < v.rows; ++j) {
      ComputeRowWith(s.set, prepared, j, &got.pixels[j * v.columns]);
    }
    EXPECT_EQ(FirstDifference(want, got), "") << s.name;
  }
  Frame frame;
  Draw(v, frame);
  EXPECT_EQ(FirstDifference(want, CutOut(frame, v)), "") << "drawing";
}

INSTANTIATE_TEST_SUITE_P(EveryView, FastPicture, testing::Range(1, kFractalViews + 1),
                         [](const testing::TestParamInfo<int>& view) {
                           return "View" + std::to_string(view.param);
                         });

TEST(FractalDrawing, GoesRowByRowLeftToRightInsideTheView) {
  const FractalView& v = View(1);
  std::vector<int> order;
  DrawRows(
      v, [&](uint16_t x, uint16_t y, uint8_t) { order.push_back(y * 640 + x); },
      [] { return false; });
  ASSERT_EQ(order.size(), 320u * 240u);
  for (size_t k = 0; k < order.size(); ++k) {
    const int want = (120 + static_cast<int>(k) / 320) * 640 + 160 + static_cast<int>(k) % 320;
    ASSERT_EQ(order[k], want) << "call " << k;
  }
}

// A key waiting at the start of row k stops the drawing there: the rows above are drawn, the
// rows below untouched, and nothing after the key test.
TEST(FractalDrawing, KeyStopsAtTheRowStart) {
  const FractalView& v = View(2);
  const Picture want = ReferencePicture(v);
  for (int k : {0, 1, 240, 479}) {
    Frame frame;
    int tests = 0;
    DrawRows(
        v, [&](uint16_t x, uint16_t y, uint8_t c) { frame.pixels[y * 640 + x] = c; },
        [&] { return tests++ == k; });
    EXPECT_EQ(tests, k + 1) << "key before row " << k;
    for (int j = 0; j < v.rows; ++j) {
      bool same = true;
      for (int i = 0; i < v.columns; ++i) {
        const uint8_t expected = j < k ? want.pixels[j * v.columns + i] : 0;
        same = same && frame.At(i, j) == expected;
      }
      EXPECT_TRUE(same) << "key before row " << k << ", row " << j
                        << (j < k ? " not drawn right" : " touched");
    }
  }
}

// Ctrl-Break ends the program from inside the key test; the rows computed ahead are given up and
// the next view draws in full.
TEST(FractalDrawing, LeavingThroughTheKeyTestStopsTheWorkers) {
  struct ProgramEnd {};
  const FractalView& v = View(kJulia);
  int tests = 0;
  EXPECT_THROW(DrawRows(
                   v, [](uint16_t, uint16_t, uint8_t) {},
                   [&] {
                     if (tests++ == 3) throw ProgramEnd{};
                     return false;
                   }),
               ProgramEnd);
  Frame frame;
  Draw(v, frame);
  EXPECT_EQ(FirstDifference(ReferencePicture(v), CutOut(frame, v)), "");
}

// The views through the real frame buffer and keyboard of the virtual PC.
struct OnTheScreen : testing::Test {
  TestMachine machine;
  static constexpr uint8_t kUntouched = 0xEE;
  void SetUp() override {
    SetGraphicsMode();
    FillOnCard(0, kUntouched, 640 * 480);
  }
  static Frame Screen() {
    Frame f;
    std::copy(VideoMemory, VideoMemory + 640 * 480, f.pixels.begin());
    return f;
  }
};

TEST_F(OnTheScreen, View1DrawsItsRectangleAndLeavesTheRest) {
  DrawMandelbrotView(1);
  const Frame f = Screen();
  EXPECT_EQ(FirstDifference(ReferencePicture(View(1)), CutOut(f, View(1))), "");
  int outside = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 160 && x <= 479 && y >= 120 && y <= 359;
      outside += !inside && f.At(x, y) != kUntouched;
    }
  }
  EXPECT_EQ(outside, 0) << "pixels changed outside x 160-479, y 120-359";
}

TEST_F(OnTheScreen, JuliaViewDrawsTheReferencePicture) {
  DrawJuliaView();
  EXPECT_EQ(FirstDifference(ReferencePicture(View(kJulia)), CutOut(Screen(), View(kJulia))), "");
}

TEST_F(OnTheScreen, WaitingKeyStopsBeforeTheFirstRowAndStaysWaiting) {
  ASSERT_TRUE(KeyboardHostPush(0x011B));  // Esc
  DrawMandelbrotView(2);
  const Frame f = Screen();
  EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.end(), kUntouched), 640 * 480);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0x1B);
}

}  // namespace
