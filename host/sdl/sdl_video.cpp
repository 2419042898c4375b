// The window host's video: the window, its renderer and the presentation of the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/folders.h"
#include "host/core/files.h"
#include "host/core/usersettings.h"
#include "host/sdl/sdl_parts.h"
#include "host/sdl/sdl_x11.h"
#include "platform/face.h"
#include "pngio/pngio.h"

namespace {

// The user's pictures folder, as the desktop names it.
std::string PicturesFolder() {
  std::string home = folders::Home();
  if (home.empty()) return ".";
  std::string config = folders::Xdg("XDG_CONFIG_HOME", ".config"), text;
  std::string folder = home + "/Pictures";
  // The desktop's list of folders is a few lines.
  if (ReadRegularFile(config + "/user-dirs.dirs", 65536, &text).empty()) {
    std::istringstream lines(text);
    for (std::string s; std::getline(lines, s);) {
      const std::string key = "XDG_PICTURES_DIR=\"";
      if (s.compare(0, key.size(), key) != 0) continue;
      s = s.substr(key.size());
      s = s.substr(0, s.find('"'));
      if (s.compare(0, 5, "$HOME") == 0) s = home + s.substr(5);
      // A relative path is not one the rules allow.
      if (!s.empty() && s[0] == '/') folder = s;
    }
  }
  return folder;
}

#include "window_icon.inc"

// The application's icon on the window, as the desktop shows it.
void SetWindowIcon(SDL_Window* window) {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error = pngio::ReadRgbaPngBytes(kWindowIconPng, sizeof kWindowIconPng, &w, &h, &rgba);
  if (!error.empty()) return;  // a window without an icon
  if (SDL_Surface* icon = Sdl.SDL_CreateRGBSurfaceWithFormatFrom(
          rgba.data(), static_cast<int>(w), static_cast<int>(h), 32, static_cast<int>(w * 4),
          SDL_PIXELFORMAT_RGBA32)) {
    Sdl.SDL_SetWindowIcon(window, icon);
    Sdl.SDL_FreeSurface(icon);
  }
}

}  // namespace

namespace {

// Whether a graphics card's driver is there to render for us: without a render node, or with
// software rendering asked for, SDL's renderer would draw through a software rasteriser and
// only add work. KOLIBRI_RENDERER=surface or =gpu decides it by hand.
bool GraphicsCardLikely() {
  if (const char* v = std::getenv("KOLIBRI_RENDERER")) return std::strcmp(v, "gpu") == 0;
  if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE"); v && *v && std::strcmp(v, "0") != 0) {
    return false;
  }
  for (int n = 128; n < 136; ++n) {
    std::string node = "/dev/dri/renderD" + std::to_string(n);
    if (access(node.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// A renderer that SDL made on top of a software rasteriser (llvmpipe, softpipe, swrast) or its
// own software renderer.
bool SoftwareRenderer(SDL_Renderer* renderer, std::string* name) {
  SDL_RendererInfo info;
  if (Sdl.SDL_GetRendererInfo(renderer, &info) != 0) return true;
  *name = info.name;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(Sdl.SDL_GL_GetProcAddress("glGetString"));
  const char* gl = getString ? reinterpret_cast<const char*>(getString(0x1F01)) : nullptr;
  if (!gl) return false;
  *name += std::string(" on ") + gl;
  return std::strstr(gl, "llvmpipe") || std::strstr(gl, "softpipe") || std::strstr(gl, "swrast") ||
         std::strstr(gl, "Software");
}

}  // namespace

bool SdlVideo::Open(const SdlOptions& options, std::string* error) {
  scale = options.user.scale;
  // The window's surface as the X server's own shared memory image, not a texture in disguise.
  Sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect usable{0, 0, 1280, 960};
  Sdl.SDL_GetDisplayUsableBounds(0, &usable);
  int factor = std::max(1, std::min((usable.w - 32) / 640, (usable.h - 64) / 480));
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 640 * factor, h = 480 * factor;
  // Full screen from the start, so that the window manager never shows it otherwise.
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.user.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = Sdl.SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
  if (!window) {
    *error = Sdl.SDL_GetError();
    return false;
  }
  windowed = SDL_Rect{x, y, w, h};
  if (options.user.fullscreen && WithoutWindowManager(window)) FillScreenWithWindow(window);
  Sdl.SDL_SetWindowMinimumSize(window, 320, 240);
  SetWindowIcon(window);
  presenter = Presenter::Surface;
  presenterName = "window surface";
  if (GraphicsCardLikely()) {
    renderer =
        Sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    std::string name;
    if (renderer && !SoftwareRenderer(renderer, &name)) {
      presenter = Presenter::Renderer;
      presenterName = name + " with vsync";
    } else if (renderer) {
      presenterName = "window surface (the renderer would be " + name + ")";
      Sdl.SDL_DestroyRenderer(renderer);
      renderer = nullptr;
    }
  } else {
    presenterName = "window surface (no graphics card's render node)";
  }
  if (presenter == Presenter::Surface) {
    SDL_Surface* surface = Sdl.SDL_GetWindowSurface(window);
    if (!surface) {
      *error = Sdl.SDL_GetError();
      return false;
    }
    presenterName +=
        surface->format->format == SDL_PIXELFORMAT_RGB888
            ? ", drawn into directly"
            : std::string(", converted to ") + Sdl.SDL_GetPixelFormatName(surface->format->format);
  }
  SDL_DisplayMode mode;
  if (Sdl.SDL_GetCurrentDisplayMode(Sdl.SDL_GetWindowDisplayIndex(window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    frameMicros = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
  }
  if (std::getenv("KOLIBRI_VERBOSE")) {
    std::fprintf(stderr, "window host: %s, refresh %llu us\n", presenterName.c_str(),
                 static_cast<unsigned long long>(frameMicros));
  }
  Sdl.SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void SdlVideo::Close() {
  if (texture) Sdl.SDL_DestroyTexture(texture);
  if (renderer) Sdl.SDL_DestroyRenderer(renderer);
  if (window) Sdl.SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

void SdlVideo::Output(int* w, int* h) {
  if (presenter == Presenter::Renderer) {
    Sdl.SDL_GetRendererOutputSize(renderer, w, h);
  } else {
    Sdl.SDL_GetWindowSizeInPixels(window, w, h);
  }
}

void SdlVideo::Prepare(uint64_t now) {
  invalid = false;
  // The window's surface in the frame's own pixel format is drawn into directly: nothing to
  // convert or copy before it goes to the X server.
  SDL_Surface* surface =
      presenter == Presenter::Surface ? Sdl.SDL_GetWindowSurface(window) : nullptr;
  direct = surface && surface->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface) &&
           surface->pitch % 4 == 0;
  if (direct) {
    frame.Layout(surface->w, surface->h, scale, static_cast<uint32_t*>(surface->pixels),
                 surface->pitch / 4);
  } else {
    int w, h;
    Output(&w, &h);
    frame.Layout(w, h, scale);
  }
  if (frame.Capture(now)) havePending = true;
}

void SdlVideo::Present(uint64_t now) {
  Prepare(now);
  nextLook = now + frameMicros;
  if (!havePending || now < nextShow) return;
  Show();
  nextShow = now + frameMicros;
  havePending = false;
}

void SdlVideo::Show() {
  SDL_Surface* surface = nullptr;
  bool all = false;
  if (presenter == Presenter::Surface) {
    surface = Sdl.SDL_GetWindowSurface(window);
    if (!surface) return;
    if (surface->w != frame.width() || surface->h != frame.height() ||
        (direct && surface->pixels != frame.pixels())) {
      Invalidate();  // the window changed size under us: all again at the next look
      return;
    }
  } else if (!texture || textureWidth != frame.width() || textureHeight != frame.height()) {
    if (texture) Sdl.SDL_DestroyTexture(texture);
    texture = Sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    frame.width(), frame.height());
    if (!texture) return;
    textureWidth = frame.width();
    textureHeight = frame.height();
    all = true;
  }
  // What the captures since the last refresh changed is drawn now, once.
  FrameRect r;
  if (!frame.Draw(&r) && !all) return;
  if (all) r = FrameRect{0, 0, frame.width(), frame.height()};
  SDL_Rect rect{r.x, r.y, r.w, r.h};
  if (direct) {
    if (noticeUntil) {
      DrawNotice(frame.pixels() + static_cast<size_t>(r.y) * frame.pitch(), frame.pitch(), r.y,
                 r.h);
    }
    Sdl.SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    return;
  }
  const uint32_t* src = frame.pixels() + static_cast<size_t>(r.y) * frame.pitch();
  if (noticeUntil) {
    staging.assign(src, src + static_cast<size_t>(r.h) * frame.pitch());
    DrawNotice(staging.data(), frame.pitch(), r.y, r.h);
    src = staging.data();
  }
  if (surface) {
    Sdl.SDL_LockSurface(surface);
    uint8_t* dst =
        static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(r.y) * surface->pitch;
    Sdl.SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, src, frame.pitch() * 4,
                          surface->format->format, dst, surface->pitch);
    Sdl.SDL_UnlockSurface(surface);
    Sdl.SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    return;
  }
  Sdl.SDL_UpdateTexture(texture, &rect, src, frame.pitch() * 4);
  Sdl.SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  Sdl.SDL_RenderPresent(renderer);
}

bool SdlVideo::ScreenPoint(int wx, int wy, int* x, int* y) {
  FrameRect dest = frame.destination();
  if (dest.w <= 0 || dest.h <= 0) return false;
  int ww, wh, ow, oh;
  Sdl.SDL_GetWindowSize(window, &ww, &wh);
  Output(&ow, &oh);
  // Window points to output pixels (they differ on high-density displays).
  double px = ww ? static_cast<double>(wx) * ow / ww : wx;
  double py = wh ? static_cast<double>(wy) * oh / wh : wy;
  const DisplayState& shown = frame.card().Display();
  *x = std::clamp(static_cast<int>(std::floor((px - dest.x) * shown.width / dest.w)), 0,
                  shown.width - 1);
  *y = std::clamp(static_cast<int>(std::floor((py - dest.y) * shown.height / dest.h)), 0,
                  shown.height - 1);
  return true;
}

bool SdlVideo::Fullscreen() {
  return Sdl.SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlVideo::SetFullscreen(bool on) {
  bool was = Fullscreen();
  if (on && !was) {
    Sdl.SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    Sdl.SDL_GetWindowSize(window, &windowed.w, &windowed.h);
  }
  Sdl.SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Without a window manager nobody else sizes the window: it covers the screen, and goes back
  // where it was.
  if (WithoutWindowManager(window)) {
    if (on) {
      FillScreenWithWindow(window);
    } else if (was) {
      Sdl.SDL_SetWindowSize(window, windowed.w, windowed.h);
      Sdl.SDL_SetWindowPosition(window, windowed.x, windowed.y);
    }
  }
  Invalidate();
}

void SdlVideo::ToggleFullscreen() {
  SetFullscreen(!Fullscreen());
}

void SdlVideo::Notice(const std::string& text, uint64_t now) {
  notice = text;
  noticeUntil = now + 1500000;
  Invalidate();
}

// The notice in the text font, light on a dark box in the window's top left corner.
void SdlVideo::DrawNotice(uint32_t* out, int pitch, int y0, int rows) {
  if (!noticeUntil || notice.empty()) return;
  int w = frame.width();
  int zoom = w >= 1200 ? 2 : 1;
  int tw = static_cast<int>(notice.size()) * 8 + 16, th = 16 + 8;
  int left = 8 * zoom, top = 8 * zoom;
  for (int y = std::max(y0, top); y < std::min(y0 + rows, top + th * zoom); ++y) {
    int r = (y - top) / zoom - 4;
    uint32_t* line = out + static_cast<size_t>(y - y0) * pitch;
    for (int x = left; x < std::min(w, left + tw * zoom); ++x) {
      int c = (x - left) / zoom - 8;
      bool ink = false;
      if (r >= 0 && r < 16 && c >= 0 && c < static_cast<int>(notice.size()) * 8) {
        uint8_t ch = static_cast<uint8_t>(notice[static_cast<size_t>(c / 8)]);
        ink = CardTextFont()[ch * 16 + r] & (0x80 >> (c % 8));
      }
      // 0xD0 of 0x10 over the picture, or the light ink.
      uint32_t p = line[x];
      // Each channel scaled on its own: a product of a channel stays below its neighbour's bits.
      uint32_t rb = ((((p & 0xFF00FF) * 0x30) >> 8) + 0x0D000D) & 0xFF00FF;
      uint32_t g = ((((p & 0x00FF00) * 0x30) >> 8) + 0x000D00) & 0x00FF00;
      line[x] = ink ? 0xF0F0F0 : (rb | g);
    }
  }
}

std::string SaveScreenshot(uint64_t micros, const CardSource& card) {
  std::string folder = PicturesFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::time_t t = std::time(nullptr);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "kolibrimag-%Y%m%d-%H%M%S", std::localtime(&t));
  // Two in the same second get numbers, so none is overwritten.
  std::string name = std::string(stamp) + ".png";
  for (int n = 2; std::filesystem::exists(folder + "/" + name, ec); ++n) {
    name = std::string(stamp) + "-" + std::to_string(n) + ".png";
  }
  std::string path = folder + "/" + name;
  std::string error = DumpScreen(path, micros, DumpPacking::Small, card);
  if (!error.empty()) {
    std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
    return "";
  }
  std::fprintf(stderr, "screenshot saved: %s\n", path.c_str());
  return name;
}
