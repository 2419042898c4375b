// The window host's parts, one file each: video (window and presentation), input (keyboard and
// mouse), audio (the speaker's tone) and pacing (the clock and the waits).
#pragma once

#include "host/sdl/sdl_api.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/core/buttons.h"
#include "host/core/cd.h"
#include "host/core/files.h"
#include "host/core/frame.h"
#include "host/core/pacing.h"
#include "host/core/render.h"
#include "host/core/screenlink.h"
#include "host/sdl/sdl.h"
#include "platform/face.h"

// How the window shows its frame: SDL's renderer on a graphics card, or the window's own
// surface where the renderer would only be a software one.
enum class Presenter { Surface, Renderer };

struct SdlVideo {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  Presenter presenter = Presenter::Surface;
  std::string presenterName;     // for the log
  uint64_t frameMicros = 16667;  // the display's refresh
  uint64_t nextLook = 0;         // when a busy program's drawing is looked at next
  uint64_t nextShow = 0;         // a refresh after the last frame shown
  Scaling scale = Scaling::Sharp;
  Frame frame;
  bool havePending = false;  // captured into the frame and not yet drawn and shown
  bool invalid = false;      // all to be drawn and shown again at the next look
  bool direct = false;       // the frame is drawn straight into the window's surface
  // A short notice over the window (never in the screen or a screenshot), until a moment.
  std::string notice;
  uint64_t noticeUntil = 0;
  std::vector<uint32_t> staging;  // rows of the frame with the notice over them
  SDL_Rect windowed{};            // where the window was before it went full screen

  bool Open(const SdlOptions& options, std::string* error);
  void Close();
  // Brings the frame up to date with the card; shows it when it changed and a refresh has
  // passed since the last frame shown.
  void Present(uint64_t now);
  // At the start of a wait: takes what the card shows, so that the wait need only draw and
  // show it, whole, at the next refresh.
  void Prepare(uint64_t now);
  // Everything is drawn again (the window was exposed, resized or switched).
  void Invalidate() {
    frame.Invalidate();
    invalid = true;
  }
  // Everything drawn and shown now.
  void Refresh(uint64_t now) {
    Invalidate();
    nextShow = 0;
    Present(now);
  }
  // A window position as a pointer position on the screen shown; false outside any picture.
  bool ScreenPoint(int wx, int wy, int* x, int* y);
  void ToggleFullscreen();
  void SetFullscreen(bool on);
  bool Fullscreen();
  void Notice(const std::string& text, uint64_t now);

 private:
  void Output(int* w, int* h);
  void Show();
  // The notice over the rows [y0, y0 + rows) of `out` (`pitch` pixels a row), the frame's rows
  // there or a copy of them.
  void DrawNotice(uint32_t* out, int pitch, int y0, int rows);
};

// Ctrl+F5: the screen shown as a PNG in the user's pictures folder, numbered so none is
// overwritten; returns the file's name, or "" after saying what failed.
std::string SaveScreenshot(uint64_t micros, const CardSource& card);

struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  uint32_t toneHz = 0;
  double tonePhase = 0;
  int volume = 80;  // percent
  bool mute = false;
  bool paused = false;

  bool enabled = false, tried = false;

  void Open();
  void Close();
  void Tone(uint32_t hz);
  void Silence();
  // `micros` of `hz` at once, then the tone again.
  void Beep(uint32_t hz, uint32_t micros);
  // Keeps 100 ms of the tone queued.
  void TopUp();

 private:
  void OpenDevice();
};

struct SdlHost;

struct SdlInput {
  SdlHost* host = nullptr;
  SdlVideo* video = nullptr;
  cd::ChangerDrive* drive = nullptr;
  MachineClock* clock = nullptr;
  bool quit = false;
  bool pauseToggled = false;
  ButtonQueue buttons;
  // While a companion shows in the window, the input is its own.
  screenlink::CompanionScreen* companion = nullptr;

  // Returns true for input the program may be waiting for.
  bool Handle(const SDL_Event& e);
  bool Advance(uint64_t now) { return buttons.Advance(now); }
  uint64_t NextChange(uint64_t limit) const { return buttons.NextChange(limit); }
  // After a companion ran: the buttons as they are now, nothing queued.
  void Resync(uint64_t now);
  // The latest pointer position goes to the companion, once for all the motion that came.
  void SendMove();

 private:
  void Move(int wx, int wy);
  void Button(uint16_t bit, bool down);
  void Key(uint16_t key);
  void Break();
  bool KeyDown(const SDL_Keysym& k);
  bool moved = false;
  int moveX = 0, moveY = 0;
};

struct SdlHost final : HostOfFiles {
  MachineClock clock;
  SdlVideo video;
  SdlAudio audio;
  SdlInput input;
  uint64_t nextPump = 0;
  bool inputArrived = false;  // since the program began to wait

  UserSettings user;  // as the window's keys last left them

  SdlHost() {
    input.host = this;
    input.video = &video;
    input.clock = &clock;
  }
  // The window's keys: a setting changed, kept in the settings file and noticed over the window.
  void CycleScaling();
  void ToggleMute();
  void TellDriveVolume();
  void ChangeVolume(int delta);
  void ToggleFullscreen();
  void KeepSettings(const std::string& notice, const std::function<void(UserSettings*)>& change);
  ~SdlHost() override;

  uint64_t Micros() override { return clock.Micros(); }
  void Poll() override;
  void Idle(uint64_t until) override;
  void Spend(uint64_t micros) override;
  void Tone(uint32_t hz) override { audio.Tone(hz); }
  void Silence() override { audio.Silence(); }
  void Beep(uint32_t hz, uint32_t micros) override { audio.Beep(hz, micros); }

  // A companion runs as a program of its own with the window as its display.
  bool Execute(const std::string& path, const std::string& tail) override;
  CdDrive* Drive() override { return input.drive; }
  void Ended(int code) override;
  // A disc into the drive from outside (a dropped file; empty: out and in again), the drive
  // of whoever shows in the window.
  void InsertFromWindow(const std::string& source);

 private:
  // Pause: the machine stands still until the key comes again; the window says so.
  void RunPaused();
  // The companion in the window until it has gone; false when the window was closed meanwhile.
  bool ShowCompanion(screenlink::CompanionScreen* screen, pid_t pid);
  // The companion's packets that came; true once it has gone.
  bool CollectCompanion();
  std::vector<screenlink::Packet> companionPackets;
  bool companionGone = false;
  uint32_t wakeEvent = 0;  // pushed by the link's thread when packets wait
};
