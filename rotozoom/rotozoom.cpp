#include "rotozoom/rotozoom.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/intr.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vbios.h"
#include "platform/video.h"

const char* PicFileName = "Dryp256.pic";
uint8_t PicPalette[kPaletteBytes];
uint8_t* Texture = nullptr;
int16_t Angle = 90;
int16_t Zoom = 1000;
int8_t ZoomStep = -5;
int8_t AngleStep = 1;

namespace {

// Degrees in a radian, as the program has it.
constexpr double kDegreesPerRadian = 57.29578;

FarBlock textureBlock;

bool TextMode(uint8_t mode) {
  return mode <= 3 || mode == 7;
}

uint16_t MouseButtons() {
  RegisterBlock regs;
  regs.ax = 0x0003;
  Intr(0x33, regs);
  return regs.bx;
}

}  // namespace

void ChooseFromCommandTail() {
  if (CommandWordCount() == 0) {
    PicFileName = "Dryp256.pic";
    AngleStep = 1;
  } else {
    PicFileName = "Cicl256.pic";
    AngleStep = -1;
  }
  ZoomStep = -5;
  Zoom = 1000;
  Angle = 90;
}

void SetMode13h() {
  Int10h_SetMode(0x13);
}

void SetMode3() {
  Int10h_SetMode(0x03);
}

void LoadPicFile() {
  textureBlock = AllocateFar(kTextureBytes);
  Texture = textureBlock.bytes;
  if (!Texture) {
    NoteFailure("no room for the 65536-byte texture");
    RunTimeError(kErrorOutOfMemory);
  }
  DosFile file;
  FileOpenChecked(file, PicFileName);
  std::memset(PicPalette, 0, sizeof PicPalette);
  FileReadChecked(file, PicPalette, kPaletteBytes);
  for (int i = 0; i < 256; ++i) {
    OutPort(0x3C8, static_cast<uint8_t>(i));
    for (int k = 0; k < 3; ++k) OutPort(0x3C9, PicPalette[i * 3 + k]);
  }
  FileReadExact(file, Texture, kTextureBytes);
  FileCloseChecked(file);
}

int16_t RoundToInteger(double v) {
  return static_cast<int16_t>(std::lround(v));
}

void FrameSineCosine(int16_t angle, int16_t zoom, int16_t* s, int16_t* c) {
  double r = angle / kDegreesPerRadian;
  *s = RoundToInteger(std::sin(r) * zoom);
  *c = RoundToInteger(std::cos(r) * zoom);
}

void DrawRotozoomFrame(const uint8_t* texture, uint8_t* frame, uint16_t s, uint16_t c) {
  // 8 fractional bits; the high bytes are the texel's column (u) and row (v).
  uint16_t u0 = static_cast<uint16_t>(100 * c - 160 * s + 0x8000);
  uint16_t v0 = static_cast<uint16_t>(-100 * s - 160 * c + 0x8000);
  for (int y = 0; y < kScreenHeight; ++y) {
    u0 = static_cast<uint16_t>(u0 - c);
    v0 = static_cast<uint16_t>(v0 + s);
    uint16_t u = u0, v = v0;
    uint8_t* out = frame + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      u = static_cast<uint16_t>(u + s);
      v = static_cast<uint16_t>(v + c);
      out[x] = texture[(v & 0xFF00) | (u >> 8)];
    }
  }
}

void DrawRotozoom(int16_t s, int16_t c) {
  // The frame is drawn whole, then stored into the window at A000h in one block.
  static uint8_t frame[kScreenWidth * kScreenHeight];
  DrawRotozoomFrame(Texture, frame, static_cast<uint16_t>(s), static_cast<uint16_t>(c));
  WindowStore(0, frame, sizeof frame);
  // The machines it was made for drew a frame in about a display period: the drawing lasts
  // until the next vertical retrace begins, so the picture turns at 70 frames a second.
  uint64_t now = MachineMicros();
  uint64_t end = NextRetraceEdge(now);
  if (InVerticalRetrace(now)) end = NextRetraceEdge(end);
  SpendTime(end - now);
}

void StepAnimation() {
  Angle = static_cast<int16_t>(Angle + AngleStep);
  if (Angle >= 360) Angle = static_cast<int16_t>(Angle - 360);
  if (Angle < 0) Angle = static_cast<int16_t>(Angle + 360);
  Zoom = static_cast<int16_t>(Zoom + ZoomStep);
  if (Zoom == kZoomLeast || Zoom == kZoomMost) ZoomStep = static_cast<int8_t>(-ZoomStep);
}

bool LeftButtonDown() {
  return (MouseButtons() & 1) != 0;
}

bool RightButtonDown() {
  return (MouseButtons() & 2) != 0;
}

void Durudare() {
  if (!TextMode(Int10h_GetMode())) SetMode3();
  ChooseFromCommandTail();
  SetMode13h();
  LoadPicFile();
  for (;;) {
    int16_t s, c;
    FrameSineCosine(Angle, Zoom, &s, &c);
    DrawRotozoom(s, c);
    StepAnimation();
    if (KeyPressed() || LeftButtonDown() || RightButtonDown()) break;
  }
  EmptyKeyboardBuffer();
  ReleaseFar(textureBlock, kTextureBytes);
  Texture = nullptr;
  SetMode3();
  EndProgram(0);
}
