// The screen at its final size in a window, kept up to date with the card row by row: only the
// rows that changed since the last look are drawn again, straight at their place in the window.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/render.h"
#include "host/core/settings.h"
#include "platform/face.h"

struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// What the frame did, for tests and benchmarks.
struct FrameCounters {
  uint64_t looks = 0;        // captures of the card's picture
  uint64_t compared = 0;     // scanlines (text rows) of the card compared with the last look
  uint64_t updates = 0;      // drawings that changed pixels
  uint64_t sourceRows = 0;   // scanlines of the card's picture drawn again
  uint64_t windowRows = 0;   // rows of the frame drawn again
  int lastSourceFirst = -1;  // the band of scanlines the last update drew, first and last
  int lastSourceLast = -1;
};

class Frame {
 public:
  // The frame's size and how the screen is scaled into it; the pixels are drawn into `target`
  // (`pitch` pixels a row, such as the window's own surface) or, without one, into a buffer of
  // the frame's own. A new layout or target draws everything again.
  void Layout(int width, int height, Scaling scale, uint32_t* target = nullptr, int pitch = 0);
  // Forgets what was shown: the next update draws everything.
  void Invalidate() { full_ = true; }
  // The card the frame shows (the machine's own unless told otherwise); a new one is drawn whole.
  void Show(CardSource* card) {
    card_ = card;
    full_ = true;
  }
  CardSource& card() const { return *card_; }
  // Takes what the card shows at `micros` (a copy of what changed since the last look); returns
  // whether there is anything to draw.
  bool Capture(uint64_t micros);
  // Draws what changed in the captures since the last drawing; returns false when nothing
  // changed, or the band of frame rows that changed.
  bool Draw(FrameRect* changed);
  // Both at once.
  bool Update(uint64_t micros, FrameRect* changed);

  int width() const { return width_; }
  int height() const { return height_; }
  const FrameRect& destination() const { return dest_; }
  const uint32_t* pixels() const { return base_; }  // 0x00RRGGBB, `pitch` a row
  uint32_t* pixels() { return base_; }
  int pitch() const { return pitch_; }
  const FrameCounters& counters() const { return counters_; }

 private:
  struct Tap {
    int first = 0;   // source pixel
    int weight = 0;  // of `first` in 256ths; the rest is first + 1's
  };
  void Place();
  void Taps(int sourceSize, int destSize, std::vector<Tap>* taps);
  // A source line scaled across the destination's width.
  void ScaledLine(const uint32_t* in, uint32_t* out) const;

  CardSource* card_ = &MachineCard();
  int width_ = 0, height_ = 0;
  Scaling scale_ = Scaling::Sharp;
  bool full_ = true;
  uint64_t since_ = 0;  // the card's write stamp just after the last look
  FrameRect dest_;
  std::vector<uint32_t> pixels_;
  uint32_t* base_ = nullptr;
  int pitch_ = 0;
  // What the frame shows: the mode, palette, cursor, blink phases and a copy of the memory.
  int sourceW_ = 0, sourceH_ = 0;
  bool text_ = true;
  uint16_t mode_ = 0xFFFF;
  uint8_t dac_[768] = {};
  uint8_t cursor_[6] = {};
  bool blinkOn_ = false, cursorOn_ = false;
  DisplayState display_;
  uint64_t micros_ = 0;
  std::vector<uint8_t> shadow_;
  std::vector<Tap> rowTaps_, columnTaps_;
  int repeat_ = 0;              // each source pixel this many frame pixels wide, unblended; or 0
  std::vector<uint8_t> dirty_;  // per source scanline, since the last drawing
  bool anyDirty_ = false;
  std::vector<uint8_t> rowDirty_;  // per frame row, in the drawing
  std::vector<uint32_t> lineA_, lineB_, mixed_, scaledA_, scaledB_, plain_, work_;
  int lineAt_[2] = {-1, -1}, scaledAt_[2] = {-1, -1};
  FrameCounters counters_;
};

// Whether the text screen can change by itself (a visible cursor or blinking characters), and
// when it next does; never in graphics modes or without blinking.
uint64_t NextVisibleBlink(uint64_t micros, const CardSource& card = MachineCard());
