// durudare: a 256 x 256 picture, tiled without end, turning and zooming in 320 x 200 x 256.
#pragma once

#include <cstdint>

constexpr uint32_t kPaletteBytes = 768;
constexpr uint32_t kTextureBytes = 65536;
// The palette, then the texture: 66304 bytes; bytes after them are not read.
constexpr uint32_t kPicFileBytes = kPaletteBytes + kTextureBytes;
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int16_t kZoomLeast = 10;
constexpr int16_t kZoomMost = 2500;

extern const char* PicFileName;
extern uint8_t PicPalette[kPaletteBytes];
// Texel (row r, column c) at r * 256 + c; taken at the load, given back at the end.
extern uint8_t* Texture;
extern int16_t Angle;
extern int16_t Zoom;
extern int8_t ZoomStep;
extern int8_t AngleStep;

// The program: start-up, picture, frame loop, end.
void Durudare();

// The picture and the direction of turning from the command tail's word count; the start of
// the animation.
void ChooseFromCommandTail();
void SetMode13h();
void SetMode3();
// Opens PicFileName, loads its palette into the DAC and reads the texture; ends the program
// with the run-time error on failure.
void LoadPicFile();

// Rounded to the nearest integer, halves away from zero, as a 16-bit value.
int16_t RoundToInteger(double v);
// S and C of a frame: sine and cosine of `angle` degrees, times `zoom`.
void FrameSineCosine(int16_t angle, int16_t zoom, int16_t* s, int16_t* c);
// One frame into the visible frame buffer; it takes the machine the rest of the display period.
void DrawRotozoom(int16_t s, int16_t c);
// The drawing itself, from a 65536-byte texture into a 64000-byte frame.
void DrawRotozoomFrame(const uint8_t* texture, uint8_t* frame, uint16_t s, uint16_t c);
// Angle and Zoom of the next frame.
void StepAnimation();

bool LeftButtonDown();
bool RightButtonDown();
