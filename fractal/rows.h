// The fractal views row by row: the view table, the plain extended-precision kernels, the fast
// row computation, and the pipeline that computes rows ahead while the drawing goes row by row.
#pragma once

#include <cstdint>

struct FractalView {
  uint16_t scaleX, scaleY;
  uint16_t ox, oy;  // column i gives the kernel i + ox, row j gives j + oy
  uint16_t columns, rows;
  uint16_t px, py;  // screen position of the first pixel
  bool julia;       // Julia kernel with (j + oy, i + ox): rows run along the real axis
};

constexpr int kFractalViews = 10;
constexpr int kMaxColumns = 640;
constexpr int kMaxRows = 480;
// Mandelbrot views 1-9, then the Julia view.
extern const FractalView FractalViews[kFractalViews];

// The Julia parameter 0.112 + 0.631i, held in extended precision and stored as singles.
constexpr float kJuliaCr = static_cast<float>(0.112L);
constexpr float kJuliaCi = static_cast<float>(0.631L);

// Starting values, each formed in extended precision and stored as a single.
float MandelbrotRe(uint16_t scaleX, uint16_t a);
float MandelbrotIm(uint16_t scaleY, uint16_t b);
float JuliaRe(uint16_t scaleX, uint16_t a);
float JuliaIm(uint16_t scaleY, uint16_t b);

// The kernels in plain x87 extended precision, with the view's values passed in.
uint8_t ExtendedMandelbrot(uint16_t scaleX, uint16_t scaleY, uint16_t a, uint16_t b);
uint8_t ExtendedJulia(uint16_t scaleX, uint16_t scaleY, float cr, float ci, uint16_t a, uint16_t b);

// Row j of a view through the plain kernels.
void ReferenceRow(const FractalView& view, uint16_t j, uint8_t* out);

// A view with the starting values of its columns and rows worked out once.
struct PreparedView {
  FractalView view;
  float cr, ci;                    // Julia parameter
  float columnStart[kMaxColumns];  // Mandelbrot: real part of c; Julia: imaginary part of z
  float rowStart[kMaxRows];        // Mandelbrot: imaginary part of c; Julia: real part of z
};
void PrepareView(const FractalView& view, PreparedView& prepared);

// Instruction sets of the fast row: the same pixels on each.
enum class LaneSet { kSse2, kAvx2, kAvx512 };
bool LaneSetSupported(LaneSet set);
LaneSet BestLaneSet();
// Row j, bit for bit equal to ReferenceRow; `recomputed` (when given) gets the number of
// pixels that were handed back to the extended kernel.
void ComputeRowWith(LaneSet set, const PreparedView& prepared, uint16_t j, uint8_t* out,
                    int* recomputed = nullptr);
void ComputeRow(const PreparedView& prepared, uint16_t j, uint8_t* out);

// One step of a kernel from (zr, zi) as the fast row takes it: the stored iterate, the escape
// test of the step, and whether the lanes vouch for both (if not, the pixel goes back to the
// extended kernel).
struct LaneStep {
  float zr, zi;
  bool escaped, sure;
};
LaneStep MandelbrotLaneStep(LaneSet set, float zr, float zi, float cr, float ci);
LaneStep JuliaLaneStep(LaneSet set, float zr, float zi, float cr, float ci);

// The row pipeline: rows are computed ahead on the workers; WaitRow gives row j once it is done.
void StartRows(const FractalView& view);
const uint8_t* WaitRow(uint16_t j);
void StopRows();

// Draws a view row by row, left to right, through putPixel (x, y, colour); keyPressed is asked
// at every row start, and a true answer ends the drawing there.
template <typename PutPixelFn, typename KeyPressedFn>
void DrawRows(const FractalView& view, PutPixelFn putPixel, KeyPressedFn keyPressed) {
  struct Stop {
    ~Stop() { StopRows(); }
  };
  StartRows(view);
  Stop stop;
  for (uint16_t j = 0; j < view.rows; ++j) {
    if (keyPressed()) return;
    const uint8_t* row = WaitRow(j);
    for (uint16_t i = 0; i < view.columns; ++i) {
      putPixel(static_cast<uint16_t>(view.px + i), static_cast<uint16_t>(view.py + j), row[i]);
    }
  }
}
