#include "fractal/gallery.h"

// The gallery arrives with the fractal views.
void FractalScreen(int16_t) {}
