// The window host's parts, one file each: video (window and presentation), input (keyboard and
// mouse), audio (the speaker's tone) and pacing (the clock and the waits).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/host/cd.h"
#include "platform/host/files.h"
#include "platform/host/render.h"
#include "platform/host/sdl.h"
#include "platform/machine.h"

// The machine's clock on the wall clock, hiding a wait that woke late.
struct SdlClock {
  uint64_t counterStart = 0, counterRate = 1;
  uint64_t lag = 0, lastWall = 0, lastVirtual = 0;

  void Start();
  uint64_t Wall();
  uint64_t Micros();
  // Ends a wait for `until` that overslept: the program sees exactly `until`.
  void Arrive(uint64_t until);
};

struct SdlVideo {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  SDL_Texture* scaledTexture = nullptr;
  int scaledWidth = 0, scaledHeight = 0;
  uint64_t frameMicros = 16667;  // the display's refresh
  uint64_t nextPresent = 0;
  bool fill = false;
  bool forcePresent = true;
  ScreenSnapshot shown;
  ScreenImage screen;

  bool Open(const SdlOptions& options, std::string* error);
  void Close();
  // Shows the screen when it changed since it was last shown; the next look is due a refresh on.
  void Present(uint64_t now);
  // Where the screen goes in the window: 4:3, whole multiples unless filling.
  SDL_Rect Destination();
  // A window position as a pointer position on the screen.
  void PointerTo(int wx, int wy);
  void ToggleFullscreen();
};

// Ctrl+F5: the screen as a PNG in the user's pictures folder.
void SaveScreenshot(uint64_t micros);

struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  uint32_t toneHz = 0;
  double tonePhase = 0;

  void Open();
  void Close();
  void Tone(uint32_t hz);
  void Silence();
  // Keeps 100 ms of the tone queued.
  void TopUp();
};

struct SdlInput {
  SdlVideo* video = nullptr;
  cd::ChangerDrive* drive = nullptr;
  SdlClock* clock = nullptr;
  bool quit = false;
  uint16_t buttons = 0;
  // A click shorter than the programs' polling would go unseen: each press lasts at least this.
  static constexpr uint64_t kShortestPress = 60000;
  uint64_t pressedAt[2] = {0, 0};
  uint16_t releasePending = 0;

  // Returns true for input the program may be waiting for.
  bool Handle(const SDL_Event& e);
  // Releases a short click once it has lasted long enough.
  void ReleaseDue(uint64_t now);
  // When the next held-back release is due, or `limit`.
  uint64_t NextRelease(uint64_t limit) const;

 private:
  bool KeyDown(const SDL_Keysym& k);
};

struct SdlHost final : Host {
  SdlClock clock;
  SdlVideo video;
  SdlAudio audio;
  SdlInput input;
  uint64_t nextPump = 0;
  uint64_t debt = 0;
  bool presentPending = false;
  bool inputArrived = false;  // since the program began to wait

  SdlHost() {
    input.video = &video;
    input.clock = &clock;
  }
  ~SdlHost() override;

  uint64_t Micros() override { return clock.Micros(); }
  void Poll() override;
  void Idle(uint64_t until) override;
  void Spend(uint64_t micros) override;
  void Tone(uint32_t hz) override { audio.Tone(hz); }
  void Silence() override { audio.Silence(); }
  std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) override {
    return OpenRegularFile(path, write, error, size);
  }
  bool Execute(const std::string& path, const std::string& tail) override;
  CdDrive* Drive() override { return input.drive; }
  void Ended(int code) override;
};
