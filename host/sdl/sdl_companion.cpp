// The window host while a companion runs: the companion is a program of its own, and the window
// is its display. Its frames and its speaker come over the link, the window's input goes back,
// and the window's own keys (full screen, scaling, sound, screenshots, pause) keep working on
// what it shows. The magazine's picture comes back in the same window when the companion ends.
#include <signal.h>

#include <algorithm>
#include <cstdio>

#include "host/core/child.h"
#include "host/sdl/sdl_parts.h"

using screenlink::Message;
using screenlink::Packet;

bool SdlHost::Execute(const std::string& path, const std::string& tail) {
  Silence();
  screenlink::CompanionScreen screen;
  std::string error;
  const bool linked = screen.Open(video.frameMicros, user.mute ? 0 : user.volume, &error);
  if (!linked) {
    std::fprintf(stderr, "kolibrimag: %s; the companion opens a window of its own\n",
                 error.c_str());
  }
  bool open = true;
  ChildDisplay display;
  display.fd = screen.ChildEnd();
  display.whileRunning = [&](pid_t pid) { open = ShowCompanion(&screen, pid); };
  const bool started = RunChild(path, tail, "", nullptr, linked ? &display : nullptr);

  // The window is the magazine's again, as the companion left it: full screen or not, scaled
  // as it was.
  input.companion = nullptr;
  companionPackets.clear();
  companionGone = false;
  video.frame.Show(&MachineCard());
  audio.Silence();
  Sdl.SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  // The buttons changed while the companion had the mouse: take them as they are, so the
  // first click afterwards counts.
  input.Resync(Micros());
  video.Invalidate();
  video.nextLook = video.nextShow = 0;
  // A window closed while the companion ran ends the magazine too.
  if (!open) input.quit = true;
  return started;
}

bool SdlHost::CollectCompanion() {
  std::vector<Packet> fresh;
  if (input.companion->Collect(&fresh)) companionGone = true;
  companionPackets.insert(companionPackets.end(), fresh.begin(), fresh.end());
  return companionGone;
}

void SdlHost::InsertFromWindow(const std::string& source) {
  if (input.companion) {
    Packet p;
    p.type = Message::Insert;
    p.text = source;
    input.companion->Send(p);
    return;
  }
  if (source.empty() && input.drive) input.drive->Eject();
  InsertDisc(input.drive, source, "kolibri-cd");
}

bool SdlHost::ShowCompanion(screenlink::CompanionScreen* screen, pid_t pid) {
  if (!wakeEvent) wakeEvent = Sdl.SDL_RegisterEvents(1);
  const uint32_t wake = wakeEvent;
  screen->Watch(pid, [wake] {
    SDL_Event e{};
    e.type = wake;
    Sdl.SDL_PushEvent(&e);
  });
  input.companion = screen;
  companionPackets.clear();
  companionGone = false;
  // Until its first frame the companion shows what DOS left: the text screen, empty.
  video.frame.Show(screen);
  video.Invalidate();
  bool closed = false;
  uint64_t blinkDue = 0;
  for (;;) {
    const bool gone = CollectCompanion();
    for (const Packet& p : companionPackets) {
      switch (p.type) {
        case Message::Frame:
          screen->Accept();
          video.Prepare(Micros());
          blinkDue = 0;
          break;
        case Message::Tone:
          audio.Tone(p.a);
          break;
        case Message::Beep:
          audio.Beep(p.a, p.b);
          break;
        case Message::Silence:
          audio.Silence();
          break;
        default:
          break;
      }
    }
    companionPackets.clear();
    if (gone) break;
    input.SendMove();
    if (input.quit) {
      // The companion ends as a closed window ends a program; one that will not is ended.
      input.quit = false;
      Packet p;
      p.type = Message::Close;
      screen->Send(p);
      if (closed) kill(pid, SIGKILL);
      closed = true;
    }
    if (input.pauseToggled) {
      input.pauseToggled = false;
      Packet p;
      p.type = Message::Pause;
      screen->Send(p);
      RunPaused();
      p.type = Message::Resume;
      screen->Send(p);
      continue;
    }
    uint64_t now = Micros();
    if (video.noticeUntil && now >= video.noticeUntil) {
      video.noticeUntil = 0;
      video.Invalidate();
    }
    if (video.invalid || now >= blinkDue) {
      video.Prepare(now);
      blinkDue = NextVisibleBlink(now, *screen);
    }
    if (video.havePending && now >= video.nextShow) video.Present(now);
    audio.TopUp();
    uint64_t due[4] = {video.havePending ? video.nextShow : kNever, blinkDue,
                       video.noticeUntil ? video.noticeUntil : kNever,
                       audio.toneHz ? now + 50000 : kNever};
    uint64_t first = *std::min_element(std::begin(due), std::end(due));
    int ms =
        first <= now ? 0 : static_cast<int>(std::min<uint64_t>((first - now + 999) / 1000, 100));
    SDL_Event e;
    if (Sdl.SDL_WaitEventTimeout(&e, ms)) {
      do {
        input.Handle(e);
      } while (Sdl.SDL_PollEvent(&e));
    }
  }
  return !closed;
}
