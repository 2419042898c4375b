// The window host's pacing: the machine's clock on the wall clock, and the waits.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/host/sdl_parts.h"

void SdlClock::Start() {
  counterRate = SDL_GetPerformanceFrequency();
  counterStart = SDL_GetPerformanceCounter();
}

uint64_t SdlClock::Wall() {
  return (SDL_GetPerformanceCounter() - counterStart) * 1000000 / counterRate;
}

// The machine's clock follows the wall clock, but a wait that woke late is hidden from the
// program: the clock then stands at the moment waited for and catches up at half speed again
// (running 1.5 times as fast), so short windows such as the vertical retrace are never missed
// and the clock never falls behind.
uint64_t SdlClock::Micros() {
  uint64_t w = Wall();
  if (lag > 0) {
    uint64_t catchUp = (w - lastWall) / 2;
    lag = lag > catchUp ? lag - catchUp : 0;
  }
  lastWall = w;
  uint64_t v = w - lag;
  if (v < lastVirtual) v = lastVirtual;
  lastVirtual = v;
  return v;
}

void SdlClock::Pause() {
  pausedAt = SDL_GetPerformanceCounter();
}

void SdlClock::Resume() {
  // The time spent paused never reaches the machine.
  counterStart += SDL_GetPerformanceCounter() - pausedAt;
}

void SdlClock::Arrive(uint64_t until) {
  uint64_t v = Micros();
  if (v > until) {
    lag += v - until;
    lastVirtual = until;
  }
}

// While the program waits nothing it draws can change, so the screen is looked at once on
// entry (or at the next refresh, when one was shown too recently) and then only as text mode
// blinks.
void SdlHost::Idle(uint64_t until) {
  presentPending = true;
  inputArrived = false;
  for (;;) {
    Poll();
    if (inputArrived) return;  // input: let the program look
    uint64_t now = Micros();
    if (now >= until) {
      clock.Arrive(until);
      return;
    }
    uint64_t wake = until;
    if (presentPending) wake = std::min(wake, video.nextPresent);
    wake = input.NextChange(wake);
    if (video.noticeUntil) wake = std::min(wake, video.noticeUntil);
    wake = std::min(wake, NextBlinkChange(now));
    if (audio.toneHz) wake = std::min(wake, now + 20000);
    uint64_t wait = std::min<uint64_t>(wake > now ? wake - now : 0, 100000);
    if (wait >= 1500) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(wait / 1000 - 1))) {
        if (input.Handle(event)) return;  // input: let the program look
      }
    } else if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
  }
}

void SdlHost::Spend(uint64_t micros) {
  debt += micros;
  if (debt < 2000) return;
  uint64_t until = Micros() + debt;
  debt = 0;
  while (Micros() < until) {
    Poll();
    uint64_t now = Micros();
    if (now >= until) break;
    uint64_t wake = std::min(until, video.nextPresent);
    if (wake > now) std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
  }
  clock.Arrive(until);
}
