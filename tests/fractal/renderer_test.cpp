// Checks on the fractal renderer: the kernels at known points, the view table, the fast rows
// against the plain extended-precision loop on every picture, and the row-by-row drawing with
// its key stop.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fractal/renderer.h"
#include "fractal/rows.h"

namespace {

constexpr int kJulia = kFractalViews;  // view number of the Julia view

const FractalView& View(int n) { return FractalViews[n - 1]; }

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

TEST(FractalKernel, JuliaParameterIsStoredAsSingles) {
  EXPECT_EQ(static_cast<double>(kJuliaCr), 0.112000003457069397);
  EXPECT_EQ(static_cast<double>(kJuliaCi), 0.630999982357025146);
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
  const struct {
    LaneSet set;
    const char* name;
  } sets[] = {{LaneSet::kSse2, "SSE2"}, {LaneSet::kAvx2, "AVX2"}, {LaneSet::kAvx512, "AVX-512"}};
  for (const auto& s : sets) {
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
                         [](const testing::TestParamInfo<int>& info) {
                           return "View" + std::to_string(info.param);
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

}  // namespace
