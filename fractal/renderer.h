// Escape-time pictures of the Mandelbrot set and of one Julia set, drawn pixel by pixel.
#pragma once

#include <cstdint>

// View scales: a pixel coordinate is divided by them (Mandelbrot) or by a quarter of them (Julia).
extern uint16_t ScaleX;
extern uint16_t ScaleY;
// The Julia parameter c = JuliaCr + JuliaCi i.
extern float JuliaCr;
extern float JuliaCi;

// Escape count 1-254 of the Mandelbrot iteration for column value a and row value b.
uint8_t MandelbrotDepth(uint16_t a, uint16_t b);
// Escape count 1-255 of the Julia iteration started at the point given by a (real) and b (imag).
uint8_t JuliaDepth(uint16_t a, uint16_t b);

// Sets the scales of Mandelbrot view n (1-9) and draws it; a waiting key stops it at a row start.
void DrawMandelbrotView(int n);
// Sets the Julia parameter and the scales and draws the Julia set, turned on its side.
void DrawJuliaView();
