// The window host's waits, on the machine's clock (host/core/pacing.h).
#include <algorithm>
#include <chrono>
#include <thread>

#include "host/sdl/sdl_parts.h"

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
    uint64_t wait = std::min<uint64_t>(clock.WallUntil(wake), 100000);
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
  clock.Spend(
      micros, [this] { Poll(); },
      [this] { return video.havePending ? video.nextShow : video.nextLook; });
}
