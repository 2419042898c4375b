// The window host's video: the window, its renderer and the presentation of the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "platform/host/sdl_parts.h"
#include "platform/mouse.h"
#include "platform/textfont.h"
#include "platform/video.h"

namespace {

// The user's pictures folder, as the desktop names it.
std::string PicturesFolder() {
  const char* home = std::getenv("HOME");
  if (!home) return ".";
  std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME")
                                                      : std::string(home) + "/.config";
  std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "re");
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

#include "window_icon.inc"

// The application's icon on the window, as the desktop shows it.
void SetWindowIcon(SDL_Window* window) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, kWindowIconPng, sizeof kWindowIconPng)) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
            static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  png_image_free(&image);
}

}  // namespace

bool SdlVideo::Open(const SdlOptions& options, std::string* error) {
  scale = options.user.scale;
  SDL_Rect usable{0, 0, 1280, 960};
  SDL_GetDisplayUsableBounds(0, &usable);
  int factor = std::max(1, std::min((usable.w - 32) / 640, (usable.h - 64) / 480));
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 640 * factor, h = 480 * factor;
  // A companion opens where the magazine's window was.
  if (const char* place = std::getenv("KOLIBRI_WINDOW")) {
    int px, py, pw, ph;
    if (std::sscanf(place, "%d,%d,%d,%d", &px, &py, &pw, &ph) == 4 && pw >= 320 && ph >= 240) {
      x = px;
      y = py;
      w = pw;
      h = ph;
    }
  }
  // Full screen from the start, so that the window manager never shows it otherwise.
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.user.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
  if (!window) {
    *error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  SetWindowIcon(window);
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    *error = SDL_GetError();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    frameMicros = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
  }
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void SdlVideo::Close() {
  if (noticeTexture) SDL_DestroyTexture(noticeTexture);
  noticeTexture = nullptr;
  if (texture) SDL_DestroyTexture(texture);
  if (scaledTexture) SDL_DestroyTexture(scaledTexture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = scaledTexture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

SDL_Rect SdlVideo::Destination() {
  int w, h;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  int logicalW = Display.kind == DisplayKind::Graphics && Display.width == 320 ? 320 : 640;
  int logicalH = logicalW * 3 / 4;
  double scale = std::min(static_cast<double>(w) / logicalW, static_cast<double>(h) / logicalH);
  if (this->scale == Scaling::Integer && scale >= 1) scale = std::floor(scale);
  int dw = std::max(1, static_cast<int>(logicalW * scale));
  int dh = std::max(1, static_cast<int>(logicalH * scale));
  return SDL_Rect{(w - dw) / 2, (h - dh) / 2, dw, dh};
}

void SdlVideo::Present(uint64_t now) {
  nextPresent = now + frameMicros;
  if (!forcePresent && SameScreen(shown, now)) return;
  forcePresent = false;
  TakeSnapshot(&shown, now);
  RenderScreen(now, &screen);
  SDL_Rect dest = Destination();
  // The screen goes to a texture at its own size. Whole multiples are drawn from it sharp;
  // other sizes are first scaled up by a whole factor on the graphics card and then smoothed
  // the rest of the way.
  // Sharp scales up by a whole factor first; fill smooths the whole way.
  int factor = 1;
  if (scale == Scaling::Sharp && (dest.w % screen.width != 0 || dest.h % screen.height != 0 ||
                                  dest.w / screen.width != dest.h / screen.height)) {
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
  SDL_SetTextureScaleMode(texture,
                          scale == Scaling::Fill ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_Texture* source = texture;
  bool smooth = factor > 1;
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
  if (noticeUntil > now) DrawNotice();
  SDL_RenderPresent(renderer);
}

void SdlVideo::Notice(const std::string& text, uint64_t now) {
  notice = text;
  noticeUntil = now + 1500000;
  forcePresent = true;
}

// The notice in the text font, light on a dark box in the window's top left corner.
void SdlVideo::DrawNotice() {
  int w, h;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  int zoom = w >= 1200 ? 2 : 1;
  int tw = static_cast<int>(notice.size()) * 8 + 16, th = 16 + 8;
  if (noticeTexture && (tw != noticeWidth || th != noticeHeight)) {
    SDL_DestroyTexture(noticeTexture);
    noticeTexture = nullptr;
  }
  if (!noticeTexture) {
    noticeTexture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
    if (!noticeTexture) return;
    SDL_SetTextureBlendMode(noticeTexture, SDL_BLENDMODE_BLEND);
    noticeWidth = tw;
    noticeHeight = th;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(tw) * th, 0xD0101010);
  for (size_t i = 0; i < notice.size(); ++i) {
    uint8_t ch = static_cast<uint8_t>(notice[i]);
    for (int r = 0; r < 16; ++r) {
      uint8_t bits = TextFont8x16[ch * 16 + r];
      for (int k = 0; k < 8; ++k) {
        if (bits & (0x80 >> k)) pixels[(4 + r) * tw + 8 + static_cast<int>(i) * 8 + k] = 0xFFF0F0F0;
      }
    }
  }
  SDL_UpdateTexture(noticeTexture, nullptr, pixels.data(), tw * 4);
  SDL_Rect at{8 * zoom, 8 * zoom, tw * zoom, th * zoom};
  SDL_RenderCopy(renderer, noticeTexture, nullptr, &at);
}

void SdlVideo::PointerTo(int wx, int wy) {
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

bool SdlVideo::Fullscreen() {
  return SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlVideo::ToggleFullscreen() {
  SDL_SetWindowFullscreen(window, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  forcePresent = true;
}

std::string SaveScreenshot(uint64_t micros) {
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
  std::string error = DumpScreen(path, micros);
  if (!error.empty()) {
    std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
    return "";
  }
  std::fprintf(stderr, "screenshot saved: %s\n", path.c_str());
  return name;
}
