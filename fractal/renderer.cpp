#include "fractal/renderer.h"

#include "fractal/rows.h"
#include "graphics/framebuffer.h"
#include "platform/crt.h"
#include "platform/machine.h"

#ifdef __FAST_MATH__
#error "the fractal kernels need IEEE arithmetic: build without -ffast-math"
#endif

// Every formula is worked out in long double (the x87 extended format, 64-bit mantissa) and
// rounded to float where its result is stored.

uint16_t ScaleX = 640;
uint16_t ScaleY = 480;
float JuliaCr = kJuliaCr;
float JuliaCi = kJuliaCi;

float MandelbrotRe(uint16_t scaleX, uint16_t a) {
  return static_cast<float>(static_cast<long double>(a) / scaleX * 3.0L - 2.0L);
}

float MandelbrotIm(uint16_t scaleY, uint16_t b) {
  return static_cast<float>(static_cast<long double>(b) / scaleY * 2.6L - 1.3L);
}

float JuliaRe(uint16_t scaleX, uint16_t a) {
  const float sx = static_cast<float>(static_cast<long double>(scaleX) / 4.0L);
  return static_cast<float>(static_cast<long double>(a) / sx - 2.0L);
}

float JuliaIm(uint16_t scaleY, uint16_t b) {
  const float sy = static_cast<float>(static_cast<long double>(scaleY) / 4.0L);
  return static_cast<float>(2.0L - static_cast<long double>(b) / sy);
}

uint8_t ExtendedMandelbrot(uint16_t scaleX, uint16_t scaleY, uint16_t a, uint16_t b) {
  const float cr = MandelbrotRe(scaleX, a);
  const float ci = MandelbrotIm(scaleY, b);
  float zr = cr, zi = ci;
  uint8_t count = 0;
  for (;;) {
    const float zr2 = static_cast<float>(static_cast<long double>(zr) * zr);
    const float zi2 = static_cast<float>(static_cast<long double>(zi) * zi);
    zi = static_cast<float>(2.0L * zr * zi + ci);
    zr = static_cast<float>(static_cast<long double>(zr2) - zi2 + cr);
    ++count;
    if (count == 254) break;
    // The squares of the iterate as it was before this step.
    if (static_cast<long double>(zr2) + zi2 >= 8.0L) break;
  }
  return count;
}

uint8_t ExtendedJulia(uint16_t scaleX, uint16_t scaleY, float cr, float ci, uint16_t a,
                      uint16_t b) {
  float zr = JuliaRe(scaleX, a);
  float zi = JuliaIm(scaleY, b);
  int count = 0;
  for (;;) {
    const float tr = static_cast<float>(static_cast<long double>(zr) * zr -
                                        static_cast<long double>(zi) * zi + cr);
    const float ti = static_cast<float>(2.0L * zr * zi + ci);
    zr = tr;
    zi = ti;
    ++count;
    if (count == 256) break;
    if (static_cast<long double>(tr) * tr + static_cast<long double>(ti) * ti > 4.0L) break;
  }
  return static_cast<uint8_t>(count >= 256 ? 255 : count);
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
