// The window host: the machine's device calls on the window's parts.
#include "platform/host/sdl.h"

#include <string>

#include "platform/host/child.h"
#include "platform/host/sdl_parts.h"
#include "platform/video.h"

SdlHost::~SdlHost() {
  audio.Close();
  video.Close();
  SDL_Quit();
}

void SdlHost::Poll() {
  uint64_t now = Micros();
  if (input.releasePending) input.ReleaseDue(now);
  if (now >= nextPump) {
    nextPump = now + 1000;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (input.Handle(event)) inputArrived = true;
    }
    audio.TopUp();
  }
  if (now >= video.nextPresent || video.forcePresent) {
    video.Present(now);
    presentPending = false;
  }
  if (input.quit) {
    input.quit = false;
    EndProgram(255);
  }
}

bool SdlHost::Execute(const std::string& path, const std::string& tail) {
  int x, y;
  SDL_GetWindowPosition(video.window, &x, &y);
  Silence();
  SDL_HideWindow(video.window);
  SDL_PumpEvents();
  bool started = RunChild(path, tail, "");
  SDL_ShowWindow(video.window);
  SDL_SetWindowPosition(video.window, x, y);
  SDL_RaiseWindow(video.window);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  video.forcePresent = true;
  return started;
}

// A program that ends in text mode with an error leaves its message on the screen, as it
// stayed on a DOS console: the window keeps it until a key, a click or closing.
void SdlHost::Ended(int code) {
  Silence();
  if (Display.kind != DisplayKind::Text || code == 0 || code == 255) return;
  std::string title = std::string(SDL_GetWindowTitle(video.window)) + " - ended with exit code " +
                      std::to_string(code) + "; press a key to close";
  SDL_SetWindowTitle(video.window, title.c_str());
  video.forcePresent = true;
  video.Present(Micros());
  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e,
                              static_cast<int>(NextBlinkChange(Micros()) - Micros()) / 1000 + 1)) {
      video.Present(Micros());
      continue;
    }
    if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) return;
    if (e.type == SDL_WINDOWEVENT) video.forcePresent = true;
    video.Present(Micros());
  }
}

std::unique_ptr<Host> MakeSdlHost(const SdlOptions& options, std::string* error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  auto host = std::make_unique<SdlHost>();
  host->input.drive = options.drive;
  if (!host->video.Open(options, error)) return nullptr;
  SDL_StartTextInput();
  if (options.sound) host->audio.Open();
  host->clock.Start();
  return host;
}
