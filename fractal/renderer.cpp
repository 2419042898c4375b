#include "fractal/renderer.h"

#include "fractal/kernels.h"
#include "fractal/rows.h"
#include "graphics/framebuffer.h"
#include "platform/crt.h"
#include "platform/machine.h"

#ifdef __FAST_MATH__
#error "the fractal kernels need IEEE arithmetic: build without -ffast-math"
#endif

// The formulas are in fractal/kernels.h, in the extended type of the build.

uint16_t ScaleX = 640;
uint16_t ScaleY = 480;
float JuliaCr = kJuliaCr;
float JuliaCi = kJuliaCi;

float MandelbrotRe(uint16_t scaleX, uint16_t a) {
  return MandelbrotReIn<KernelFloat>(scaleX, a);
}

float MandelbrotIm(uint16_t scaleY, uint16_t b) {
  return MandelbrotImIn<KernelFloat>(scaleY, b);
}

float JuliaRe(uint16_t scaleX, uint16_t a) {
  return JuliaReIn<KernelFloat>(scaleX, a);
}

float JuliaIm(uint16_t scaleY, uint16_t b) {
  return JuliaImIn<KernelFloat>(scaleY, b);
}

uint8_t ExtendedMandelbrot(uint16_t scaleX, uint16_t scaleY, uint16_t a, uint16_t b) {
  return MandelbrotIn<KernelFloat>(scaleX, scaleY, a, b);
}

uint8_t ExtendedJulia(uint16_t scaleX, uint16_t scaleY, float cr, float ci, uint16_t a,
                      uint16_t b) {
  return JuliaIn<KernelFloat>(scaleX, scaleY, cr, ci, a, b);
}

uint8_t MandelbrotDepth(uint16_t a, uint16_t b) {
  return ExtendedMandelbrot(ScaleX, ScaleY, a, b);
}

uint8_t JuliaDepth(uint16_t a, uint16_t b) {
  return ExtendedJulia(ScaleX, ScaleY, JuliaCr, JuliaCi, a, b);
}

namespace {

// A machine of 1997 took about 0.8 us for an iteration of the kernels and 2 us to plot a
// pixel: at that speed a view grows row by row, as the articles describe it.
constexpr uint32_t kPixelTenthsOfMicros = 20;
constexpr uint32_t kIterationTenthsOfMicros = 8;
uint32_t rowCost = 0;

void PutPixelAt1997Speed(uint16_t x, uint16_t y, uint8_t depth) {
  PutPixel(x, y, depth);
  rowCost += kPixelTenthsOfMicros + kIterationTenthsOfMicros * depth;
}

bool KeyPressedAt1997Speed() {
  SpendTime(rowCost / 10);
  rowCost = 0;
  return KeyPressed();
}

void Draw(const FractalView& view) {
  if (Settings().speed1997) {
    rowCost = 0;
    DrawRows(view, PutPixelAt1997Speed, KeyPressedAt1997Speed);
  } else {
    DrawRows(view, PutPixel, KeyPressed);
  }
}

}  // namespace

void DrawMandelbrotView(int n) {
  if (n < 1 || n > 9) return;
  const FractalView& view = FractalViews[n - 1];
  ScaleX = view.scaleX;
  ScaleY = view.scaleY;
  Draw(view);
}

void DrawJuliaView() {
  const FractalView& view = FractalViews[kFractalViews - 1];
  JuliaCr = kJuliaCr;
  JuliaCi = kJuliaCi;
  ScaleX = view.scaleX;
  ScaleY = view.scaleY;
  Draw(view);
}
