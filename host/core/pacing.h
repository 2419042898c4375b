// The machine's clock on the wall clock, as the window host and the page keep it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

// Microseconds on the host's clock, from an arbitrary origin. It goes on while the computer is
// suspended (natively the boot-time clock, in the browser the page's), so the machine's time of
// day is right after a sleep.
uint64_t HostClockMicros();

// For tests: from now on SIGUSR1 puts the host's clock `micros` ahead at once, as a suspend of
// that length does (KOLIBRI_TEST_SUSPEND). Natively only.
void ArmSuspendTest(uint64_t micros);

// The machine's time on a wall clock, given in microseconds to every call. It follows the wall
// clock, but a wait that woke a little late is hidden from the program: its clock then stands at
// the moment waited for and catches up at half speed again (running 1.5 times as fast), so that
// short windows such as the vertical retrace are never missed. At most kMostHidden is hidden in
// all: when the wall clock is further ahead (the process was stopped, the computer slept, a
// debugger held it, the machine was too busy) the machine's clock goes straight back to it, and
// the time lost is not replayed as a burst of frames or ticks. While paused it stands still,
// and the time paused never reaches the machine.
class Pacing {
 public:
  static constexpr uint64_t kMostHidden = 100000;

  void Start(uint64_t wall);
  uint64_t Micros(uint64_t wall);
  // Ends a wait for `until` that overslept: the program sees exactly `until`, when the
  // oversleep is small enough to hide.
  void Arrive(uint64_t until, uint64_t wall);
  // How long to sleep on the wall clock until the machine's clock reaches `until` (0 when it
  // has), so that a wait does not oversleep while the clock catches up.
  uint64_t WallUntil(uint64_t until, uint64_t wall);
  void Pause(uint64_t wall);
  void Resume(uint64_t wall);
  bool Paused() const { return paused_; }

 private:
  // The hidden lag at `elapsed`: lagBase_ at lagFrom_, less half the time since.
  uint64_t LagAt(uint64_t elapsed) const;

  uint64_t origin_ = 0;       // the wall clock at the machine's 0, moved on by pauses
  uint64_t lastElapsed_ = 0;  // wall time since the origin at the last look
  uint64_t lastMicros_ = 0;   // the machine's clock at the last look
  uint64_t lagBase_ = 0, lagFrom_ = 0;
  uint64_t pausedAt_ = 0;
  bool paused_ = false;
};

// The pacing on the host's clock.
struct MachineClock {
  Pacing pacing;
  uint64_t debt = 0;  // device time spent by the program and not yet waited out

  void Start() { pacing.Start(HostClockMicros()); }
  uint64_t Micros() { return pacing.Micros(HostClockMicros()); }
  void Arrive(uint64_t until) { pacing.Arrive(until, HostClockMicros()); }
  uint64_t WallUntil(uint64_t until) { return pacing.WallUntil(until, HostClockMicros()); }
  void Pause() { pacing.Pause(HostClockMicros()); }
  void Resume() { pacing.Resume(HostClockMicros()); }

  // The device time of a BIOS call or port access: owed until it makes 2 ms, then waited out
  // in sleeps of at least 1 ms, each ending no later than `next()` (when the host must look at
  // something), with `poll()` before each.
  template <class Poll, class Next>
  void Spend(uint64_t micros, Poll poll, Next next) {
    debt += micros;
    if (debt < 2000) return;
    uint64_t until = Micros() + debt;
    debt = 0;
    while (Micros() < until) {
      poll();
      uint64_t now = Micros();
      if (now >= until) break;
      uint64_t wake = std::min(until, std::max(next(), now + 1000));
      if (wake > now) std::this_thread::sleep_for(std::chrono::microseconds(WallUntil(wake)));
    }
    Arrive(until);
  }
};
