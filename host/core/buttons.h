// The mouse buttons as the program sees them, and the presses and releases the host saw after
// them, in order. Each state lasts at least kShortestState and one reading of the mouse by the
// program before the next one shows: a click shorter than the programs' polling would otherwise
// go unseen, and two clicks in a row would run together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>

#include "platform/face.h"

class ButtonQueue {
 public:
  static constexpr uint64_t kShortestState = 60000;

  // A press or release of `bit`, queued behind those not yet shown.
  void Change(uint16_t bit, bool down) {
    uint16_t last = pending_.empty() ? shown_ : pending_.back();
    uint16_t next = down ? static_cast<uint16_t>(last | bit) : static_cast<uint16_t>(last & ~bit);
    if (next != last) pending_.push_back(next);
  }
  // Shows the next press or release when it is due; true when one was shown.
  bool Advance(uint64_t now) {
    if (pending_.empty() || now < shownAt_ + kShortestState) return false;
    if (MouseStateReads() == readsWhenShown_) return false;  // the program has not looked yet
    Show(pending_.front(), now);
    pending_.pop_front();
    return true;
  }
  // When the next press or release may show, or `limit`.
  uint64_t NextChange(uint64_t limit) const {
    return pending_.empty() ? limit : std::min(limit, shownAt_ + kShortestState);
  }
  // The buttons as they are now, nothing queued (after a companion had the mouse).
  void Reset(uint16_t buttons, uint64_t now) {
    pending_.clear();
    Show(buttons, now);
  }

 private:
  void Show(uint16_t buttons, uint64_t now) {
    shown_ = buttons;
    MouseHostButtons(buttons);
    shownAt_ = now;
    readsWhenShown_ = MouseStateReads();
  }

  uint16_t shown_ = 0;
  std::deque<uint16_t> pending_;
  uint64_t shownAt_ = 0;
  uint32_t readsWhenShown_ = 0;
};
