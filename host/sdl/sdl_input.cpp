// The window host's input: the keyboard as BIOS key words, the mouse as the driver sees it.
#include <algorithm>
#include <cstring>

#include "base/cp852.h"
#include "host/core/cd.h"
#include "host/core/keys.h"
#include "host/sdl/sdl_parts.h"
#include "platform/face.h"

void SdlInput::Resync(uint64_t now) {
  uint32_t state = Sdl.SDL_GetGlobalMouseState(nullptr, nullptr);
  buttons.Reset(static_cast<uint16_t>(((state & SDL_BUTTON_LMASK) ? 1 : 0) |
                                      ((state & SDL_BUTTON_RMASK) ? 2 : 0)),
                now);
}

void SdlInput::Button(uint16_t bit, bool down) {
  buttons.Change(bit, down);
  buttons.Advance(clock->Micros());
}

bool SdlInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      return true;
    case SDL_WINDOWEVENT:
      video->Invalidate();
      return false;
    case SDL_MOUSEMOTION:
      video->PointerTo(e.motion.x, e.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                     : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                           : 0;
      if (!bit) return false;
      video->PointerTo(e.button.x, e.button.y);
      Button(bit, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_TEXTINPUT: {
      const char* p = e.text.text;
      const char* end = p + std::strlen(p);
      while (p < end) {
        int code = UnicodeToCp852(NextUtf8(&p, end));
        if (code > 0) KeyboardHostPush(KeyWordForCharacter(static_cast<uint8_t>(code)));
      }
      return true;
    }
    case SDL_KEYDOWN:
      return KeyDown(e.key.keysym);
    case SDL_DROPFILE:
      // A sheet or an image dropped on the window goes into the drive.
      if (e.drop.file) {
        InsertDisc(drive, e.drop.file, "kolibri-cd");
        Sdl.SDL_free(e.drop.file);
      }
      return false;
    default:
      return false;
  }
}

bool SdlInput::KeyDown(const SDL_Keysym& k) {
  bool ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT;
  if (alt && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
    host->ToggleFullscreen();
    return false;
  }
  if (ctrl && k.sym == SDLK_F4) {
    // Out and in again: the disc is read anew.
    if (drive) drive->Eject();
    InsertDisc(drive, "", "kolibri-cd");
    return false;
  }
  if (ctrl && k.sym == SDLK_F5) {
    std::string name = SaveScreenshot(clock->Micros());
    if (!name.empty()) video->Notice("Screenshot: " + name, clock->Micros());
    return false;
  }
  // The window's own keys; the programs never read them.
  if (ctrl && !alt) {
    switch (k.sym) {
      case SDLK_F8:
        host->CycleScaling();
        return false;
      case SDLK_F9:
        host->ToggleMute();
        return false;
      case SDLK_F10:
        host->ChangeVolume(-10);
        return false;
      case SDLK_F11:
        host->ChangeVolume(10);
        return false;
    }
  }
  if (k.sym == SDLK_PAUSE && !ctrl) {
    pauseToggled = true;
    return true;
  }
  if (ctrl && (k.sym == SDLK_PAUSE || k.sym == SDLK_SCROLLLOCK || k.sym == SDLK_CANCEL)) {
    KeyboardHostBreak();
    return true;
  }
  uint16_t key = NamedKeyWord(KeyNames::Window, Sdl.SDL_GetKeyName(k.sym));
  if (!key && ctrl && !alt && k.sym >= SDLK_a && k.sym <= SDLK_z) {
    // Ctrl with a letter gives its control character.
    uint8_t c = static_cast<uint8_t>(k.sym - SDLK_a + 1);
    key = static_cast<uint16_t>((KeyWordForCharacter(static_cast<uint8_t>('a' + c - 1)) & 0xFF00) |
                                c);
  }
  if (!key) return false;
  KeyboardHostPush(key);
  return true;
}
