// The window host: the machine's device calls on the window's parts.
#include "host/sdl/sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "host/sdl/sdl_parts.h"
#include "platform/face.h"

SdlHost::~SdlHost() {
  audio.Close();
  video.Close();
  Sdl.SDL_Quit();
}

void SdlHost::Poll() {
  uint64_t now = Micros();
  // A press or release shown now wakes a program that waits.
  if (input.Advance(now)) inputArrived = true;
  if (now >= nextPump) {
    nextPump = now + 1000;
    SDL_Event event;
    while (Sdl.SDL_PollEvent(&event)) {
      if (input.Handle(event)) inputArrived = true;
    }
    audio.TopUp();
  }
  if (input.pauseToggled) {
    input.pauseToggled = false;
    RunPaused();
    now = Micros();
  }
  if (video.noticeUntil && now >= video.noticeUntil) {
    video.noticeUntil = 0;
    video.Invalidate();
  }
  if (now >= video.nextLook || video.invalid || (video.havePending && now >= video.nextShow)) {
    video.Present(now);
  }
  if (input.quit) {
    input.quit = false;
    EndProgram(255);
  }
}

void SdlHost::RunPaused() {
  clock.Pause();
  audio.paused = true;
  audio.Silence();
  std::string title = Sdl.SDL_GetWindowTitle(video.window);
  Sdl.SDL_SetWindowTitle(video.window, (title + " - paused (Pause resumes)").c_str());
  video.notice = "Paused - press Pause to go on";
  video.noticeUntil = kNever;
  video.Refresh(Micros());
  for (bool paused = true; paused;) {
    SDL_Event e;
    if (!Sdl.SDL_WaitEvent(&e)) break;
    switch (e.type) {
      case SDL_QUIT:
        input.quit = true;
        paused = false;
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_PAUSE && !(e.key.keysym.mod & KMOD_CTRL)) paused = false;
        break;
      case SDL_WINDOWEVENT:
        video.Refresh(clock.Micros());
        break;
      default:
        // A companion that has gone meanwhile gives the window back at once.
        if (input.companion && e.type == wakeEvent && CollectCompanion()) paused = false;
        break;
    }
  }
  Sdl.SDL_SetWindowTitle(video.window, title.c_str());
  audio.paused = false;
  clock.Resume();
  video.noticeUntil = 0;
  video.Invalidate();
}

// Only the setting the key changed goes into the file: what the command line or a KOLIBRI_*
// variable chose for this run stays out of it.
void SdlHost::KeepSettings(const std::string& notice,
                           const std::function<void(UserSettings*)>& change) {
  std::string warning;
  UserSettings kept = LoadUserSettings(&warning);
  change(&kept);
  std::string error = SaveUserSettings(kept);
  if (!error.empty()) std::fprintf(stderr, "kolibrimag: %s\n", error.c_str());
  video.Notice(notice, Micros());
}

void SdlHost::CycleScaling() {
  user.scale = user.scale == Scaling::Sharp     ? Scaling::Integer
               : user.scale == Scaling::Integer ? Scaling::Fill
                                                : Scaling::Sharp;
  video.scale = user.scale;
  video.Invalidate();
  KeepSettings(std::string("Scaling: ") + ScalingName(user.scale),
               [this](UserSettings* s) { s->scale = user.scale; });
}

// The CD's music follows the window's volume and mute, as the speaker does.
void SdlHost::TellDriveVolume() {
  const int level = user.mute ? 0 : user.volume;
  if (input.drive) input.drive->SetVolume(level);
  // A companion's drive is its own: it is told too, for its next play.
  if (input.companion) {
    screenlink::Packet p;
    p.type = screenlink::Message::Volume;
    p.a = static_cast<uint32_t>(level);
    input.companion->Send(p);
  }
}

void SdlHost::ToggleMute() {
  user.mute = !user.mute;
  audio.mute = user.mute;
  TellDriveVolume();
  KeepSettings(user.mute ? "Sound off" : "Sound on",
               [this](UserSettings* s) { s->mute = user.mute; });
}

void SdlHost::ChangeVolume(int delta) {
  user.volume = std::clamp(user.volume + delta, 0, 100);
  audio.volume = user.volume;
  user.mute = audio.mute = false;
  TellDriveVolume();
  KeepSettings("Volume " + std::to_string(user.volume) + "%", [this](UserSettings* s) {
    s->volume = user.volume;
    s->mute = false;
  });
}

void SdlHost::ToggleFullscreen() {
  video.ToggleFullscreen();
  user.fullscreen = video.Fullscreen();
  KeepSettings(user.fullscreen ? "Full screen" : "Window",
               [this](UserSettings* s) { s->fullscreen = user.fullscreen; });
}

// A program that ends in text mode with an error leaves its message on the screen, as it
// stayed on a DOS console: the window keeps it until a key, a click or closing. A companion
// started by the magazine gives the screen straight back, as on DOS.
void SdlHost::Ended(int code) {
  Silence();
  if (CardDisplay().kind != DisplayKind::Text || code == 0 || code == 255) return;
  std::string title = std::string(Sdl.SDL_GetWindowTitle(video.window)) +
                      " - ended with exit code " + std::to_string(code) + "; press a key to close";
  Sdl.SDL_SetWindowTitle(video.window, title.c_str());
  video.Refresh(Micros());
  for (;;) {
    SDL_Event e;
    if (!Sdl.SDL_WaitEventTimeout(
            &e, static_cast<int>(NextBlinkChange(Micros()) - Micros()) / 1000 + 1)) {
      video.nextShow = 0;
      video.Present(Micros());
      continue;
    }
    if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) return;
    if (e.type == SDL_WINDOWEVENT) video.Invalidate();
    video.nextShow = 0;
    video.Present(Micros());
  }
}

namespace {

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  for (std::string rest = path ? path : ""; !rest.empty();) {
    size_t colon = rest.find(':');
    std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// SDL asks the desktop's session bus (for the screensaver and input methods). Where there is
// none, neither named nor at its usual place, the bus library would try to start one with
// dbus-launch; without that program the try can only fail, and it costs the window's start a
// few milliseconds. The bus is then named as one that is not there, which fails at once.
void NoSessionBusToStart() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    if (access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
  }
  if (OnPath("dbus-launch")) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kolibrimag-no-session-bus", 1);
}

// When SDL opens the X input method, Xlib reads the locale's whole table of compose sequences,
// a third of the window's start. Nothing the programs read is typed with compose or dead keys,
// so unless the user names a table of their own (XCOMPOSEFILE, ~/.XCompose) the input method
// gets an empty one; keys that type a character directly still type it.
void NoComposeTableToRead() {
  if (std::getenv("XCOMPOSEFILE")) return;
  if (const char* home = std::getenv("HOME")) {
    if (access((std::string(home) + "/.XCompose").c_str(), F_OK) == 0) return;
  }
  setenv("XCOMPOSEFILE", "/dev/null", 1);
}

}  // namespace

std::unique_ptr<Host> MakeSdlHost(const SdlOptions& options, std::string* error) {
  if (!LoadSdl(error)) return nullptr;
  NoSessionBusToStart();
  NoComposeTableToRead();
  Sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (Sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = Sdl.SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing: the magazine would run
  // unseen.
  const char* driver = Sdl.SDL_GetCurrentVideoDriver();
  if (!std::getenv("SDL_VIDEODRIVER") &&
      (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
    *error = "no display";
    Sdl.SDL_Quit();
    return nullptr;
  }
  auto host = std::make_unique<SdlHost>();
  host->input.drive = options.drive;
  host->user = options.user;
  if (!host->video.Open(options, error)) return nullptr;
  Sdl.SDL_StartTextInput();
  host->audio.volume = options.user.volume;
  host->audio.mute = options.user.mute;
  host->TellDriveVolume();
  if (options.sound) host->audio.Open();
  if (options.suspendTestMicros) ArmSuspendTest(options.suspendTestMicros);
  host->clock.Start();
  return host;
}
