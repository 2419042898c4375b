// The mouse driver (INT 33h), fed by the host (platform/face.h) with positions in screen
// pixels.
#pragma once

#include <cstdint>

#include "platform/face.h"

// Function 0000h: returns AX (FFFFh installed, 0 none); BX the button count.
uint16_t Int33h_Reset(uint16_t* buttons);
// Function 0003h: BX buttons (bit 0 left, bit 1 right), CX x, DX y.
void Int33h_GetState(uint16_t* bx, uint16_t* cx, uint16_t* dx);
// Function 0004h: set position.
void Int33h_SetPosition(uint16_t cx, uint16_t dx);
// Functions 0007h and 0008h: horizontal and vertical limits.
void Int33h_SetHorizontalLimits(uint16_t min, uint16_t max);
void Int33h_SetVerticalLimits(uint16_t min, uint16_t max);

void ResetMouseHardware();
