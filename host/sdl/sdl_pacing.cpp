// The window host's pacing: the machine's clock on the wall clock, and the waits.
#include <algorithm>
#include <chrono>
#include <thread>

#include "host/sdl/sdl_parts.h"

void SdlClock::Start() {
  counterRate = Sdl.SDL_GetPerformanceFrequency();
  counterStart = Sdl.SDL_GetPerformanceCounter();
}

uint64_t SdlClock::Wall() {
  return (Sdl.SDL_GetPerformanceCounter() - counterStart) * 1000000 / counterRate;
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
  pausedAt = Sdl.SDL_GetPerformanceCounter();
}

void SdlClock::Resume() {
  // The time spent paused never reaches the machine.
  counterStart += Sdl.SDL_GetPerformanceCounter() - pausedAt;
}

void SdlClock::Arrive(uint64_t until) {
  uint64_t v = Micros();
  if (v > until) {
    lag += v - until;
    lastVirtual = until;
  }
}

// While the program waits nothing it draws can change: what it drew is drawn into the frame
// once on entry and shown a refresh after the last frame shown; then the wait sleeps until the
// first thing due (the end of the wait, that showing, a press or release to pass on, a blink of
// the text screen, the end of a notice, the tone's next samples) or input, taking together
// what falls due within a millisecond. A program that goes on from a wait is first looked at
// a refresh later, so that what it draws in less than that (a pointer moved, a row of text) is
// shown whole when it next waits, not torn at a look and then finished a refresh late.
void SdlHost::Idle(uint64_t until) {
  inputArrived = false;
  video.Prepare(Micros());
  uint64_t blinkDue = NextVisibleBlink(Micros());
  auto goOn = [this] { video.nextLook = std::max(video.nextLook, Micros() + video.frameMicros); };
  for (;;) {
    Poll();
    if (inputArrived) return goOn();  // input: let the program look
    uint64_t now = Micros();
    if (now >= until) {
      clock.Arrive(until);
      return goOn();
    }
    if (video.invalid || now >= blinkDue) {
      video.Prepare(now);
      blinkDue = NextVisibleBlink(now);
    }
    if (video.havePending && now >= video.nextShow) video.Present(now);
    uint64_t due[6] = {until,
                       video.havePending ? video.nextShow : kNever,
                       input.NextChange(kNever),
                       blinkDue,
                       video.noticeUntil ? video.noticeUntil : kNever,
                       audio.toneHz ? now + 50000 : kNever};
    uint64_t first = *std::min_element(std::begin(due), std::end(due));
    uint64_t wake = first;
    for (uint64_t d : due) {
      if (d <= first + 1000 && d > wake) wake = d;
    }
    if (wake <= now) continue;
    uint64_t wait = std::min<uint64_t>(wake - now, 100000);
    if (wait >= 1000) {
      SDL_Event event;
      if (Sdl.SDL_WaitEventTimeout(&event, static_cast<int>((wait + 999) / 1000))) {
        if (input.Handle(event)) inputArrived = true;
      }
    } else {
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
    uint64_t look = video.havePending ? video.nextShow : video.nextLook;
    uint64_t wake = std::min(until, std::max(look, now + 1000));
    if (wake > now) std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
  }
  clock.Arrive(until);
}
