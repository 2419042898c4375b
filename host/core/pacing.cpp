#include "host/core/pacing.h"

#include <algorithm>
#include <atomic>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <signal.h>
#include <time.h>
#endif

namespace {

#ifndef __EMSCRIPTEN__
// What the suspend test has put the host's clock ahead by, and by how much each SIGUSR1 does.
std::atomic<uint64_t> jumped{0};
uint64_t jumpMicros = 0;

void Jump(int) {
  jumped.fetch_add(jumpMicros, std::memory_order_relaxed);
}
#endif

}  // namespace

uint64_t HostClockMicros() {
#ifdef __EMSCRIPTEN__
  return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
#else
  timespec ts;
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000 +
         jumped.load(std::memory_order_relaxed);
#endif
}

void ArmSuspendTest(uint64_t micros) {
#ifndef __EMSCRIPTEN__
  jumpMicros = micros;
  struct sigaction jump {};
  jump.sa_handler = Jump;
  sigemptyset(&jump.sa_mask);
  jump.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &jump, nullptr);
#else
  (void)micros;
#endif
}

void Pacing::Start(uint64_t wall) {
  *this = Pacing{};
  origin_ = wall;
}

uint64_t Pacing::LagAt(uint64_t elapsed) const {
  uint64_t caughtUp = (elapsed - lagFrom_) / 2;
  return lagBase_ > caughtUp ? lagBase_ - caughtUp : 0;
}

uint64_t Pacing::Micros(uint64_t wall) {
  if (paused_) wall = pausedAt_;
  uint64_t elapsed = wall > origin_ ? wall - origin_ : 0;
  elapsed = std::max(elapsed, lastElapsed_);
  lastElapsed_ = elapsed;
  uint64_t lag = LagAt(elapsed);
  if (lag == 0) lagBase_ = 0;
  uint64_t v = std::max(elapsed - lag, lastMicros_);
  lastMicros_ = v;
  return v;
}

void Pacing::Arrive(uint64_t until, uint64_t wall) {
  uint64_t v = Micros(wall);
  if (v <= until) return;
  uint64_t lag = LagAt(lastElapsed_) + (v - until);
  if (lag > kMostHidden) {
    // Too far behind to hide: back on the wall clock, nothing replayed.
    lagBase_ = 0;
    lastMicros_ = lastElapsed_;
    return;
  }
  lagBase_ = lag;
  lagFrom_ = lastElapsed_;
  lastMicros_ = until;
}

uint64_t Pacing::WallUntil(uint64_t until, uint64_t wall) {
  uint64_t v = Micros(wall);
  if (v >= until) return 0;
  // While the lag lasts the clock runs at 1.5 times the wall: v = e - lagBase + (e - lagFrom) / 2
  // up to e = lagFrom + 2 lagBase, where it is back on the wall.
  uint64_t e = until;
  if (lagBase_ > 0 && until < lagFrom_ + 2 * lagBase_) {
    e = (2 * until + 2 * lagBase_ + lagFrom_ + 2) / 3;
  }
  return e > lastElapsed_ ? e - lastElapsed_ : 0;
}

void Pacing::Pause(uint64_t wall) {
  if (paused_) return;
  Micros(wall);
  pausedAt_ = wall;
  paused_ = true;
}

void Pacing::Resume(uint64_t wall) {
  if (!paused_) return;
  paused_ = false;
  if (wall > pausedAt_) origin_ += wall - pausedAt_;
}
