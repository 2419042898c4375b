#include "host/guest/guest.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "host/core/buttons.h"
#include "host/core/cd.h"
#include "host/core/child.h"
#include "host/core/files.h"
#include "host/core/pacing.h"
#include "host/core/screenlink.h"
#include "platform/face.h"

namespace {

using screenlink::Message;
using screenlink::Packet;
using screenlink::Received;

struct GuestHost final : HostOfFiles {
  screenlink::WindowLink link;
  MachineClock clock;
  ButtonQueue buttons;
  cd::ChangerDrive* drive = nullptr;
  uint64_t nextReceive = 0;  // when the window's packets are next looked for
  uint64_t nextLook = 0;     // when a busy program's drawing is looked at next
  uint64_t nextShow = 0;     // a refresh after the last frame handed over
  bool pending = false;      // the card shows what no frame has shown yet
  bool inputArrived = false, quit = false;

  uint64_t Micros() override { return clock.Micros(); }

  void Poll() override {
    uint64_t now = Micros();
    if (buttons.Advance(now)) inputArrived = true;
    if (now >= nextReceive) {
      nextReceive = now + 1000;
      Receive();
    }
    Show(now);
    if (quit) {
      quit = false;
      EndProgram(255);
    }
  }

  // Hands the picture over once a refresh at most, and only when the window has taken the last.
  void Show(uint64_t now) {
    if (now >= nextLook) {
      nextLook = now + link.refreshMicros();
      pending = pending || link.Changed();
    }
    if (pending && link.owned() && now >= nextShow) {
      pending = false;
      if (link.Publish()) nextShow = now + link.refreshMicros();
    }
  }

  // While the program waits nothing it draws can change: what it drew goes to the window once,
  // then the wait sleeps until its end, the window's next packet or the next thing due.
  void Idle(uint64_t until) override {
    inputArrived = false;
    pending = pending || link.Changed();
    auto goOn = [this] { nextLook = std::max(nextLook, Micros() + link.refreshMicros()); };
    for (;;) {
      Poll();
      if (inputArrived) return goOn();
      uint64_t now = Micros();
      if (now >= until) {
        clock.Arrive(until);
        return goOn();
      }
      uint64_t due = std::min(until, buttons.NextChange(kNever));
      if (pending && link.owned()) due = std::min(due, nextShow);
      if (due <= now) continue;
      uint64_t wait = std::min<uint64_t>(clock.WallUntil(due), 100000);
      if (wait >= 1000) {
        pollfd p{link.fd(), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>((wait + 999) / 1000)) > 0) {
          nextReceive = 0;  // received at once by the next poll
        }
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
      }
    }
  }

  void Spend(uint64_t micros) override {
    clock.Spend(
        micros, [this] { Poll(); }, [this] { return std::min(nextLook, nextReceive); });
  }

  void Tone(uint32_t hz) override {
    Packet p;
    p.type = Message::Tone;
    p.a = hz;
    link.Send(p);
  }
  void Silence() override {
    Packet p;
    p.type = Message::Silence;
    link.Send(p);
  }
  void Beep(uint32_t hz, uint32_t micros) override {
    Packet p;
    p.type = Message::Beep;
    p.a = hz;
    p.b = micros;
    link.Send(p);
  }
  // A program this one starts opens a window of its own.
  bool Execute(const std::string& path, const std::string& tail) override {
    return RunChild(path, tail, "");
  }
  CdDrive* Drive() override { return drive; }
  void Ended(int) override { Silence(); }

  // The window's packets that wait; the window gone ends the program as a closed window does.
  void Receive() {
    for (;;) {
      Packet p;
      Received r = screenlink::ReceivePacket(link.fd(), &p);
      if (r == Received::None) return;
      if (r == Received::Closed) {
        quit = true;
        inputArrived = true;
        return;
      }
      Apply(p);
    }
  }

  void Apply(const Packet& p) {
    switch (p.type) {
      case Message::Taken:
        link.Taken();
        break;
      case Message::Move:
        MouseHostMove(static_cast<int>(std::min<uint32_t>(p.a, 4095)),
                      static_cast<int>(std::min<uint32_t>(p.b, 4095)));
        inputArrived = true;
        break;
      case Message::Button:
        if (p.a == 1 || p.a == 2) {
          buttons.Change(static_cast<uint16_t>(p.a), p.b != 0);
          buttons.Advance(Micros());
          inputArrived = true;
        }
        break;
      case Message::Key:
        KeyboardHostPush(static_cast<uint16_t>(p.a));
        inputArrived = true;
        break;
      case Message::Break:
        KeyboardHostBreak();
        inputArrived = true;
        break;
      case Message::Close:
        quit = true;
        inputArrived = true;
        break;
      case Message::Pause:
        RunPaused();
        break;
      case Message::Volume:
        // The drive's music follows the window's sound, as the speaker does.
        if (drive && p.a <= 100) drive->SetVolume(static_cast<int>(p.a));
        break;
      case Message::Insert:
        // Out and in again reads the disc anew; a path puts that disc in.
        if (p.text.empty() && drive) drive->Eject();
        InsertDisc(drive, p.text, "kolibri-cd");
        break;
      default:
        break;
    }
  }

  // Pause: the machine stands still until the window says to go on (or is gone).
  void RunPaused() {
    clock.Pause();
    for (bool paused = true; paused;) {
      pollfd p{link.fd(), POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
      for (;;) {
        Packet packet;
        Received r = screenlink::ReceivePacket(link.fd(), &packet);
        if (r == Received::None) break;
        if (r == Received::Closed || packet.type == Message::Close) {
          quit = true;
          inputArrived = true;
          paused = false;
          break;
        }
        if (packet.type == Message::Resume) {
          paused = false;
          break;
        }
        if (packet.type == Message::Taken) link.Taken();
      }
    }
    clock.Resume();
  }
};

}  // namespace

std::unique_ptr<Host> MakeGuestHost(const GuestOptions& options, std::string* error) {
  auto host = std::make_unique<GuestHost>();
  if (!host->link.Attach(options.link, error)) return nullptr;
  host->drive = options.drive;
  if (host->drive && host->link.volume() >= 0) host->drive->SetVolume(host->link.volume());
  host->clock.Start();
  return host;
}
