// The window host's input: the keyboard as BIOS key words, the mouse as the driver sees it.
#include <algorithm>
#include <cstring>

#include "base/cp852.h"
#include "host/core/keys.h"
#include "host/sdl/sdl_parts.h"
#include "platform/face.h"

void SdlInput::Resync(uint64_t now) {
  uint32_t state = Sdl.SDL_GetGlobalMouseState(nullptr, nullptr);
  buttons.Reset(static_cast<uint16_t>(((state & SDL_BUTTON_LMASK) ? 1 : 0) |
                                      ((state & SDL_BUTTON_RMASK) ? 2 : 0)),
                now);
}

namespace {

void Send(screenlink::CompanionScreen* companion, screenlink::Message type, uint32_t a = 0,
          uint32_t b = 0) {
  screenlink::Packet p;
  p.type = type;
  p.a = a;
  p.b = b;
  companion->Send(p);
}

}  // namespace

void SdlInput::Move(int wx, int wy) {
  int x, y;
  if (!video->ScreenPoint(wx, wy, &x, &y)) return;
  if (!companion) {
    MouseHostMove(x, y);
    return;
  }
  moved = true;
  moveX = x;
  moveY = y;
}

void SdlInput::SendMove() {
  if (!moved || !companion) return;
  moved = false;
  Send(companion, screenlink::Message::Move, static_cast<uint32_t>(moveX),
       static_cast<uint32_t>(moveY));
}

// The companion keeps its own queue of presses and releases, as it reads its mouse itself.
void SdlInput::Button(uint16_t bit, bool down) {
  if (companion) {
    SendMove();
    Send(companion, screenlink::Message::Button, bit, down ? 1 : 0);
    return;
  }
  buttons.Change(bit, down);
  buttons.Advance(clock->Micros());
}

void SdlInput::Key(uint16_t key) {
  if (companion) {
    Send(companion, screenlink::Message::Key, key);
  } else {
    KeyboardHostPush(key);
  }
}

void SdlInput::Break() {
  if (companion) {
    Send(companion, screenlink::Message::Break);
  } else {
    KeyboardHostBreak();
  }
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
      Move(e.motion.x, e.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                     : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                           : 0;
      if (!bit) return false;
      Move(e.button.x, e.button.y);
      Button(bit, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_TEXTINPUT: {
      const char* p = e.text.text;
      const char* end = p + std::strlen(p);
      while (p < end) {
        int code = UnicodeToCp852(NextUtf8(&p, end));
        if (code > 0) Key(KeyWordForCharacter(static_cast<uint8_t>(code)));
      }
      return true;
    }
    case SDL_KEYDOWN:
      return KeyDown(e.key.keysym);
    case SDL_DROPFILE:
      // A sheet or an image dropped on the window goes into the drive.
      if (e.drop.file) {
        host->InsertFromWindow(e.drop.file);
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
    host->InsertFromWindow("");
    return false;
  }
  if (ctrl && k.sym == SDLK_F5) {
    std::string name = SaveScreenshot(clock->Micros(), video->frame.card());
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
    Break();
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
  Key(key);
  return true;
}
