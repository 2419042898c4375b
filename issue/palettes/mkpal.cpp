// mkpal: writes the fractal gallery's palette, 256 entries of 6-bit red, green, blue.
//
//   mkpal OUT.pal
//
// Index 0 is the black field around the small view; 1-253 are the escape counts, changing fast
// where most of the picture lies (the first few counts) and cycling slowly towards the set; 254
// is the Mandelbrot set itself and 255 the Julia set's never-escaping points.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

struct Colour {
  double r, g, b;
};

// The stops of one cycle, from deep blue through cyan, white, gold and red to violet.
constexpr Colour kStops[] = {{0.02, 0.02, 0.20}, {0.05, 0.30, 0.75}, {0.20, 0.80, 0.95},
                             {0.95, 0.98, 1.00}, {1.00, 0.80, 0.20}, {0.90, 0.30, 0.05},
                             {0.55, 0.05, 0.40}, {0.02, 0.02, 0.20}};
constexpr int kStopCount = sizeof kStops / sizeof kStops[0];

Colour Cycle(double t) {
  t -= std::floor(t);
  double x = t * (kStopCount - 1);
  int i = static_cast<int>(x);
  double f = x - i;
  f = f * f * (3 - 2 * f);
  const Colour& a = kStops[i];
  const Colour& b = kStops[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

uint8_t Level(double v) {
  long l = std::lround(v * 63);
  return static_cast<uint8_t>(l < 0 ? 0 : l > 63 ? 63 : l);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkpal OUT.pal\n");
    return 2;
  }
  uint8_t palette[768] = {};
  for (int n = 1; n <= 253; ++n) {
    // Square-root spacing: one cycle over the first 12 counts, slower further in.
    double t = std::sqrt(static_cast<double>(n - 1) / 12.0) * 0.9;
    Colour c = Cycle(t);
    // Counts near the set glow a little brighter so its edge reads clearly.
    double lift = n > 60 ? 0.15 * (n - 60) / 193.0 : 0;
    palette[3 * n] = Level(c.r + lift);
    palette[3 * n + 1] = Level(c.g + lift);
    palette[3 * n + 2] = Level(c.b + lift);
  }
  // The sets themselves: a deep night blue, the Julia set's never-escaping points the same.
  for (int n : {254, 255}) {
    palette[3 * n] = 1;
    palette[3 * n + 1] = 1;
    palette[3 * n + 2] = 6;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(palette, 1, sizeof palette, out) != sizeof palette || std::fclose(out)) {
    std::fprintf(stderr, "mkpal: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
