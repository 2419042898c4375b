#include "platform/host/sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp852.h"
#include "platform/host/child.h"
#include "platform/host/keys.h"
#include "platform/host/render.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

constexpr int kAudioRate = 44100;
constexpr int16_t kAudioLevel = 2400;

// The user's pictures folder, as the desktop names it.
std::string PicturesFolder() {
  const char* home = std::getenv("HOME");
  if (!home) return ".";
  std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME")
                                                      : std::string(home) + "/.config";
  std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
  std::string folder = std::string(home) + "/Pictures";
  if (f) {
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
      std::string s = line;
      const std::string key = "XDG_PICTURES_DIR=\"";
      if (s.compare(0, key.size(), key) != 0) continue;
      s = s.substr(key.size());
      s = s.substr(0, s.find('"'));
      if (s.compare(0, 5, "$HOME") == 0) s = std::string(home) + s.substr(5);
      folder = s;
    }
    std::fclose(f);
  }
  return folder;
}

struct SdlHost final : Host {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  SDL_Texture* scaledTexture = nullptr;
  int scaledWidth = 0, scaledHeight = 0;
  SDL_AudioDeviceID audio = 0;
  uint32_t toneHz = 0;
  double tonePhase = 0;
  uint64_t counterStart = 0, counterRate = 1;
  uint64_t frameMicros = 16667;
  uint64_t nextPresent = 0, nextPump = 0;
  uint64_t debt = 0;
  bool fill = false;
  bool quit = false;
  bool forcePresent = true;
  uint16_t buttons = 0;
  // A click shorter than the programs' polling would go unseen: each press lasts at least this.
  static constexpr uint64_t kShortestPress = 60000;
  uint64_t pressedAt[2] = {0, 0};
  uint16_t releasePending = 0;
  ScreenSnapshot shown;
  bool presentPending = false;
  bool inputArrived = false;  // since the program began to wait
  ScreenImage screen;

  ~SdlHost() override {
    if (audio) SDL_CloseAudioDevice(audio);
    if (texture) SDL_DestroyTexture(texture);
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // The machine's clock follows the wall clock, but a wait that woke late is hidden from the
  // program: the clock then stands at the moment waited for and catches up at half speed again
  // (running 1.5 times as fast), so short windows such as the vertical retrace are never missed
  // and the clock never falls behind.
  uint64_t lag = 0, lastWall = 0, lastVirtual = 0;

  uint64_t Wall() { return (SDL_GetPerformanceCounter() - counterStart) * 1000000 / counterRate; }

  uint64_t Micros() override {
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

  // Ends a wait for `until` that overslept: the program sees exactly `until`.
  void Arrive(uint64_t until) {
    uint64_t v = Micros();
    if (v > until) {
      lag += v - until;
      lastVirtual = until;
    }
  }

  void ReleaseDue(uint64_t now) {
    for (int b = 0; b < 2; ++b) {
      uint16_t bit = static_cast<uint16_t>(1 << b);
      if ((releasePending & bit) && now >= pressedAt[b] + kShortestPress) {
        releasePending &= static_cast<uint16_t>(~bit);
        buttons &= static_cast<uint16_t>(~bit);
        MouseHostButtons(buttons);
      }
    }
  }

  void Poll() override {
    uint64_t now = Micros();
    if (releasePending) ReleaseDue(now);
    if (now >= nextPump) {
      nextPump = now + 1000;
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
        if (Handle(event)) inputArrived = true;
      }
      TopUpAudio();
    }
    if (now >= nextPresent || forcePresent) {
      Present(now);
      presentPending = false;
    }
    if (quit) {
      quit = false;
      EndProgram(255);
    }
  }

  // While the program waits nothing it draws can change, so the screen is looked at once on
  // entry (or at the next refresh, when one was shown too recently) and then only as text mode
  // blinks.
  void Idle(uint64_t until) override {
    presentPending = true;
    inputArrived = false;
    for (;;) {
      Poll();
      if (inputArrived) return;  // input: let the program look
      uint64_t now = Micros();
      if (now >= until) {
        Arrive(until);
        return;
      }
      uint64_t wake = until;
      if (presentPending) wake = std::min(wake, nextPresent);
      for (int b = 0; b < 2; ++b) {
        if (releasePending & (1 << b)) wake = std::min(wake, pressedAt[b] + kShortestPress);
      }
      wake = std::min(wake, NextBlinkChange(now));
      if (toneHz) wake = std::min(wake, now + 20000);
      uint64_t wait = std::min<uint64_t>(wake > now ? wake - now : 0, 100000);
      if (wait >= 1500) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait / 1000 - 1))) {
          if (Handle(event)) return;  // input: let the program look
        }
      } else if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
      }
    }
  }

  void Spend(uint64_t micros) override {
    debt += micros;
    if (debt < 2000) return;
    uint64_t until = Micros() + debt;
    debt = 0;
    while (Micros() < until) {
      Poll();
      uint64_t now = Micros();
      if (now >= until) break;
      uint64_t wake = std::min(until, nextPresent);
      if (wake > now) std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
    }
    Arrive(until);
  }

  void Tone(uint32_t hz) override {
    if (!audio) return;
    if (hz != toneHz) SDL_ClearQueuedAudio(audio);
    toneHz = hz;
    TopUpAudio();
  }

  void Silence() override {
    toneHz = 0;
    if (audio) SDL_ClearQueuedAudio(audio);
  }

  bool Execute(const std::string& path, const std::string& tail) override {
    int x, y;
    SDL_GetWindowPosition(window, &x, &y);
    Silence();
    SDL_HideWindow(window);
    SDL_PumpEvents();
    bool started = RunChild(path, tail, "");
    SDL_ShowWindow(window);
    SDL_SetWindowPosition(window, x, y);
    SDL_RaiseWindow(window);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    forcePresent = true;
    return started;
  }

  // A program that ends in text mode with an error leaves its message on the screen, as it
  // stayed on a DOS console: the window keeps it until a key, a click or closing.
  void Ended(int code) override {
    Silence();
    if (Display.kind != DisplayKind::Text || code == 0 || code == 255) return;
    std::string title = std::string(SDL_GetWindowTitle(window)) + " - ended with exit code " +
                        std::to_string(code) + "; press a key to close";
    SDL_SetWindowTitle(window, title.c_str());
    forcePresent = true;
    Present(Micros());
    for (;;) {
      SDL_Event e;
      if (!SDL_WaitEventTimeout(
              &e, static_cast<int>(NextBlinkChange(Micros()) - Micros()) / 1000 + 1)) {
        Present(Micros());
        continue;
      }
      if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) return;
      if (e.type == SDL_WINDOWEVENT) forcePresent = true;
      Present(Micros());
    }
  }

  void TopUpAudio() {
    if (!audio || !toneHz) return;
    const uint32_t want = kAudioRate / 10 * sizeof(int16_t);  // 100 ms ahead
    int16_t chunk[kAudioRate / 100];                          // 10 ms
    while (SDL_GetQueuedAudioSize(audio) < want) {
      double step = static_cast<double>(toneHz) / kAudioRate;
      for (auto& s : chunk) {
        s = tonePhase < 0.5 ? kAudioLevel : static_cast<int16_t>(-kAudioLevel);
        tonePhase += step;
        tonePhase -= std::floor(tonePhase);
      }
      if (SDL_QueueAudio(audio, chunk, sizeof chunk) != 0) break;
    }
  }

  // Where the screen goes in the window: 4:3, whole multiples unless filling.
  SDL_Rect Destination() {
    int w, h;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    int logicalW = Display.kind == DisplayKind::Graphics && Display.width == 320 ? 320 : 640;
    int logicalH = logicalW * 3 / 4;
    double scale = std::min(static_cast<double>(w) / logicalW, static_cast<double>(h) / logicalH);
    if (!fill && scale >= 1) scale = std::floor(scale);
    int dw = std::max(1, static_cast<int>(logicalW * scale));
    int dh = std::max(1, static_cast<int>(logicalH * scale));
    return SDL_Rect{(w - dw) / 2, (h - dh) / 2, dw, dh};
  }

  void Present(uint64_t now) {
    nextPresent = now + frameMicros;
    if (!forcePresent && SameScreen(shown, now)) return;
    forcePresent = false;
    TakeSnapshot(&shown, now);
    RenderScreen(now, &screen);
    SDL_Rect dest = Destination();
    // The screen goes to a texture at its own size. Whole multiples are drawn from it sharp;
    // other sizes are first scaled up by a whole factor on the graphics card and then smoothed
    // the rest of the way.
    int factor = 1;
    if (dest.w % screen.width != 0 || dest.h % screen.height != 0 ||
        dest.w / screen.width != dest.h / screen.height) {
      factor = std::clamp((dest.h + screen.height - 1) / screen.height, 1, 6);
    }
    if (!texture || screen.width != textureWidth || screen.height != textureHeight) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  screen.width, screen.height);
      if (!texture) return;
      SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
      textureWidth = screen.width;
      textureHeight = screen.height;
    }
    SDL_UpdateTexture(texture, nullptr, screen.pixels.data(), screen.width * 4);
    SDL_Texture* source = texture;
    bool smooth = factor > 1 || dest.w % screen.width != 0 || dest.h % screen.height != 0;
    if (smooth) {
      int tw = screen.width * factor, th = screen.height * factor;
      if (!scaledTexture || tw != scaledWidth || th != scaledHeight) {
        if (scaledTexture) SDL_DestroyTexture(scaledTexture);
        scaledTexture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
        if (scaledTexture) SDL_SetTextureScaleMode(scaledTexture, SDL_ScaleModeLinear);
        scaledWidth = tw;
        scaledHeight = th;
      }
      if (scaledTexture && SDL_SetRenderTarget(renderer, scaledTexture) == 0) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        source = scaledTexture;
      }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, source, nullptr, &dest);
    SDL_RenderPresent(renderer);
  }

  void MoveTo(int wx, int wy) {
    SDL_Rect dest = Destination();
    int ww, wh, ow, oh;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    // Window points to renderer pixels (they differ on high-density displays).
    double px = ww ? static_cast<double>(wx) * ow / ww : wx;
    double py = wh ? static_cast<double>(wy) * oh / wh : wy;
    int x = static_cast<int>(std::floor((px - dest.x) * Display.width / dest.w));
    int y = static_cast<int>(std::floor((py - dest.y) * Display.height / dest.h));
    MouseHostMove(std::clamp(x, 0, Display.width - 1), std::clamp(y, 0, Display.height - 1));
  }

  void Screenshot() {
    std::string folder = PicturesFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::time_t t = std::time(nullptr);
    char name[64];
    std::strftime(name, sizeof name, "/kolibrimag-%Y%m%d-%H%M%S.png", std::localtime(&t));
    std::string path = folder + name;
    std::string error = DumpScreen(path, Micros());
    if (error.empty()) {
      std::fprintf(stderr, "screenshot saved: %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
    }
  }

  void PushKey(uint16_t key) { KeyboardHostPush(key); }

  // Returns true for input the program may be waiting for.
  bool Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        return true;
      case SDL_WINDOWEVENT:
        forcePresent = true;
        return false;
      case SDL_MOUSEMOTION:
        MoveTo(e.motion.x, e.motion.y);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        uint16_t bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                       : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                             : 0;
        if (!bit) return false;
        MoveTo(e.button.x, e.button.y);
        int index = bit == 1 ? 0 : 1;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          pressedAt[index] = Micros();
          releasePending &= static_cast<uint16_t>(~bit);
          buttons |= bit;
        } else if (Micros() < pressedAt[index] + kShortestPress) {
          releasePending |= bit;
          return true;
        } else {
          buttons &= static_cast<uint16_t>(~bit);
        }
        MouseHostButtons(buttons);
        return true;
      }
      case SDL_TEXTINPUT: {
        const char* p = e.text.text;
        const char* end = p + std::strlen(p);
        while (p < end) {
          int code = UnicodeToCp852(NextUtf8(&p, end));
          if (code > 0) PushKey(KeyWordForCharacter(static_cast<uint8_t>(code)));
        }
        return true;
      }
      case SDL_KEYDOWN:
        return KeyDown(e.key.keysym);
      default:
        return false;
    }
  }

  bool KeyDown(const SDL_Keysym& k) {
    bool ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT;
    if (alt && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
      bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      forcePresent = true;
      return false;
    }
    if (ctrl && k.sym == SDLK_F5) {
      Screenshot();
      return false;
    }
    if (ctrl && (k.sym == SDLK_PAUSE || k.sym == SDLK_SCROLLLOCK || k.sym == SDLK_CANCEL)) {
      KeyboardHostBreak();
      return true;
    }
    uint16_t key = 0;
    switch (k.sym) {
      case SDLK_ESCAPE:
        key = kKeyEsc;
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        key = kKeyEnter;
        break;
      case SDLK_BACKSPACE:
        key = kKeyBackspace;
        break;
      case SDLK_TAB:
        key = kKeyTab;
        break;
      case SDLK_UP:
        key = kKeyUp;
        break;
      case SDLK_DOWN:
        key = kKeyDown;
        break;
      case SDLK_LEFT:
        key = kKeyLeft;
        break;
      case SDLK_RIGHT:
        key = kKeyRight;
        break;
      case SDLK_HOME:
        key = kKeyHome;
        break;
      case SDLK_END:
        key = kKeyEnd;
        break;
      case SDLK_PAGEUP:
        key = kKeyPageUp;
        break;
      case SDLK_PAGEDOWN:
        key = kKeyPageDown;
        break;
      case SDLK_INSERT:
        key = kKeyInsert;
        break;
      case SDLK_DELETE:
        key = kKeyDelete;
        break;
      default:
        if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12) {
          key = KeyF(k.sym - SDLK_F1 + 1);
        } else if (ctrl && !alt && k.sym >= SDLK_a && k.sym <= SDLK_z) {
          // Ctrl with a letter gives its control character.
          uint8_t c = static_cast<uint8_t>(k.sym - SDLK_a + 1);
          key = static_cast<uint16_t>(
              (KeyWordForCharacter(static_cast<uint8_t>('a' + c - 1)) & 0xFF00) | c);
        }
    }
    if (!key) return false;
    PushKey(key);
    return true;
  }
};

}  // namespace

std::unique_ptr<Host> MakeSdlHost(const SdlOptions& options, std::string* error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  auto host = std::make_unique<SdlHost>();
  // Sharp and fill both fill the window at 4:3; integer keeps whole multiples.
  host->fill = options.user.scale != Scaling::Integer;
  SDL_Rect usable{0, 0, 1280, 960};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = std::max(1, std::min((usable.w - 32) / 640, (usable.h - 64) / 480));
  host->window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!host->window) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(host->window, 320, 240);
  if (options.user.fullscreen) SDL_SetWindowFullscreen(host->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  host->renderer =
      SDL_CreateRenderer(host->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!host->renderer) host->renderer = SDL_CreateRenderer(host->window, -1, 0);
  if (!host->renderer) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(host->window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    host->frameMicros = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  if (options.sound && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    host->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (host->audio) SDL_PauseAudioDevice(host->audio, 0);
  }
  host->counterRate = SDL_GetPerformanceFrequency();
  host->counterStart = SDL_GetPerformanceCounter();
  return host;
}
