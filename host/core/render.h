// Turns what the card shows into RGB pixels and text, for windows and dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/dac.h"
#include "platform/face.h"

// What a picture is made from: the card as the host sees it. The machine's own card, or a copy of
// another program's (a companion shown in its parent's window).
struct CardSource {
  virtual ~CardSource() = default;
  virtual const DisplayState& Display() const = 0;
  virtual const uint8_t* Dac() const = 0;
  virtual const uint8_t* Text() const = 0;
  virtual const uint8_t* Memory() const = 0;
  // The write stamps, as CardLook, CardLastWrite and CardWrittenSince give them.
  virtual uint64_t Look() = 0;
  virtual uint64_t LastWrite() const = 0;
  virtual bool WrittenSince(size_t from, size_t length, uint64_t since) const = 0;
};
// The machine's own card.
CardSource& MachineCard();

struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

// The visible screen at the card's resolution; text mode blinks by virtual time.
void RenderScreen(uint64_t micros, ScreenImage* image, const CardSource& card = MachineCard());
// The same a scanline at a time (text mode: 400 scanlines of 640 pixels), 0x00RRGGBB.
class ScanlineRenderer {
 public:
  // Takes the palette and the blink phases at `micros`.
  void Begin(uint64_t micros, const CardSource& card = MachineCard());
  // The same from a copy of what the card showed: its state, DAC and picture or text cells.
  void Begin(uint64_t micros, const DisplayState& display, const uint8_t* dac,
             const uint8_t* memory);
  void Line(int y, uint32_t* out) const;
  // The same as DAC indices, one byte a pixel.
  void Indices(int y, uint8_t* out) const;

 private:
  template <typename Pixel, typename Colour>
  void Emit(int y, Pixel* out, Colour colour) const;
  DisplayState display_;
  const uint8_t* memory_ = nullptr;
  uint32_t colours_[256];
  bool blinkOn_ = false, cursorOn_ = false;
};
// The 80 x 25 characters of a text screen as UTF-8 lines.
std::string TextScreenAsUtf8(const CardSource& card = MachineCard());
// What the rendered screen depends on, to see cheaply whether it changed.
struct ScreenSnapshot {
  std::vector<uint8_t> state;   // display state, DAC and blink phases
  std::vector<uint8_t> memory;  // the visible picture or text cells
};
bool SameScreen(const ScreenSnapshot& snapshot, uint64_t micros);
void TakeSnapshot(ScreenSnapshot* snapshot, uint64_t micros);
// When text-mode blinking next changes the screen, or never in graphics modes.
uint64_t NextBlinkChange(uint64_t micros, const CardSource& card = MachineCard());
// How a dump's rows are packed: Quick stores them as they are (a headless run's dump and shots,
// which the tests take by the hundred: compressing a busy screen costs twice the run), Small
// compresses them (a screenshot a user keeps).
enum class DumpPacking { Quick, Small };
// Writes the screen as a palette PNG, its DAC as the palette (and its text beside it in text
// mode, at DumpTextPath); returns "" or an error. Neither replaces what is not a regular file.
std::string DumpScreen(const std::string& pngPath, uint64_t micros, DumpPacking packing,
                       const CardSource& card = MachineCard());
// Where the text of a text-mode dump goes: NAME.txt beside NAME.png.
std::string DumpTextPath(const std::string& pngPath);
