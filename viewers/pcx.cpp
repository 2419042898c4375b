#include "viewers/pcx.h"

// The viewer arrives with the scene pictures.
void ShowPcx(const char*, int16_t, int16_t, int16_t, int16_t) {}
