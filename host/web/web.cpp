// The browser host: the screen on the page's canvas, the page's mouse, touch and keyboard into
// the machine, the speaker through Web Audio, and the machine's waits as real waits that give
// the browser its turns (the module is built with asyncify).
#include "host/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/cp852.h"
#include "host/core/buttons.h"
#include "host/core/files.h"
#include "host/core/keys.h"
#include "host/core/pacing.h"
#include "host/core/program.h"
#include "host/core/render.h"
#include "host/web/web_cd.h"
#include "platform/face.h"

// The page's side, in the page's script (web/index.html): Module.showScreen, Module.tone,
// Module.saveFiles, Module.machineWait, Module.ended.
EM_JS(void, WebShowScreen, (const uint8_t* rgba, int width, int height, int text), {
  Module.showScreen(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, !!text);
});
EM_JS(void, WebEnded, (int code), { Module.ended(code); });
EM_JS(void, WebTone, (int hz), { Module.tone(hz); });
EM_JS(void, WebBeep, (int hz, int millis), { Module.beep(hz, millis); });
EM_JS(void, WebSaveFiles, (), { Module.saveFiles(); });
// The machine's wait: the browser has its turn for up to `millis`, or until input wakes it.
EM_ASYNC_JS(void, WebWait, (int millis), { await Module.machineWait(millis); });
EM_JS(void, WebShowMessage, (const char* text), {
  const message = UTF8ToString(text);
  console.error(message);
  const status = document.getElementById('status');
  if (status) status.textContent = message;
});
EM_JS(void, WebWake, (), {
  if (Module.wakeMachine) Module.wakeMachine();
});
// Where a point of the page (client coordinates) lies on the canvas, in its CSS pixels.
EM_JS(double, WebCanvasX, (double clientX),
      { return clientX - Module.canvas.getBoundingClientRect().left; });
EM_JS(double, WebCanvasY, (double clientY),
      { return clientY - Module.canvas.getBoundingClientRect().top; });

namespace {

constexpr const char* kCanvas = "#screen";

double WallMillis() {
  return emscripten_get_now();
}

struct WebHost final : HostOfFiles {
  uint64_t start = HostClockMicros();
  MachineClock clock;
  double lastYield = 0;
  uint64_t nextPresent = 0;
  uint64_t debt = 0;
  uint64_t saveDue = 0;
  bool forcePresent = true;
  bool presentPending = false;
  bool inputArrived = false;
  ScreenSnapshot shown;
  ScreenImage screen;
  std::vector<uint8_t> rgba;
  ButtonQueue buttons;

  WebHost() { clock.Start(); }

  // The wall clock since the start, for the drive.
  uint64_t Wall() { return HostClockMicros() - start; }

  // The machine's clock on the wall clock, as in the window host (host/core/pacing.h).
  uint64_t Micros() override { return clock.Micros(); }

  // Gives the browser its turn for `millis` (input and drawing happen then); input ends it
  // early.
  void Sleep(unsigned millis) {
    WebWait(static_cast<int>(millis));
    lastYield = WallMillis();
  }

  void Poll() override {
    uint64_t now = Micros();
    // A press or release shown now wakes a program that waits.
    if (buttons.Advance(now)) inputArrived = true;
    if (now >= nextPresent || forcePresent) Present(now);
    // The drive's audio goes on whatever program runs.
    if (drive && Wall() >= drive->Due()) drive->Pump();
    // A program that computes for long still lets the page breathe.
    if (WallMillis() - lastYield > 40) Sleep(0);
  }

  void Idle(uint64_t until) override {
    presentPending = true;
    inputArrived = false;
    for (;;) {
      if (buttons.Advance(Micros())) return;
      Poll();
      if (inputArrived) return;
      uint64_t now = Micros();
      if (now >= until) {
        clock.Arrive(until);
        return;
      }
      if (saveDue && now >= saveDue) {
        saveDue = 0;
        WebSaveFiles();
      }
      uint64_t wake = until;
      if (presentPending) wake = std::min(wake, nextPresent);
      wake = buttons.NextChange(wake);
      if (saveDue) wake = std::min(wake, saveDue);
      wake = std::min(wake, NextBlinkChange(now));
      if (drive && drive->Due() != kNever) {
        uint64_t wall = Wall();
        wake = std::min(wake, now + (drive->Due() > wall ? drive->Due() - wall : 0));
      }
      uint64_t wait = std::min<uint64_t>(wake > now ? clock.WallUntil(wake) : 0, 250000);
      Sleep(static_cast<unsigned>(wait / 1000));
    }
  }

  void Spend(uint64_t micros) override {
    debt += micros;
    if (debt < 4000) return;
    uint64_t until = Micros() + debt;
    debt = 0;
    for (;;) {
      Poll();
      uint64_t now = Micros();
      if (now >= until) break;
      Sleep(static_cast<unsigned>(clock.WallUntil(until) / 1000));
    }
    clock.Arrive(until);
  }

  void Tone(uint32_t hz) override { WebTone(static_cast<int>(hz)); }
  void Silence() override { WebTone(0); }
  void Beep(uint32_t hz, uint32_t micros) override {
    WebBeep(static_cast<int>(hz), static_cast<int>(micros / 1000));
  }

  std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) override {
    // What the programs write is kept in the browser's storage a moment after.
    if (write) saveDue = Micros() + 1000000;
    return OpenRegularFile(path, write, error, size);
  }

  // The companion runs here with the tail as its command line, on the machine as the parent
  // left it; its end comes back here, and the parent gets its own settings again.
  bool Execute(const std::string& path, const std::string& tail) override {
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    void (*program)() = nullptr;
    for (int i = 0; i < companionCount; ++i) {
      if (name == companions[i].fileName) program = companions[i].program;
    }
    if (!program) return false;
    RunChildProgram(program, tail);
    forcePresent = true;
    return true;
  }

  CdDrive* Drive() override { return drive.get(); }

  std::unique_ptr<WebDrive> drive;
  const WebCompanion* companions = nullptr;
  int companionCount = 0;

  void Present(uint64_t now) {
    nextPresent = now + 16667;
    presentPending = false;
    if (!forcePresent && SameScreen(shown, now)) return;
    forcePresent = false;
    TakeSnapshot(&shown, now);
    RenderScreen(now, &screen);
    rgba.resize(screen.pixels.size() * 4);
    for (size_t i = 0; i < screen.pixels.size(); ++i) {
      const uint32_t p = screen.pixels[i];
      rgba[i * 4] = static_cast<uint8_t>(p >> 16);
      rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
      rgba[i * 4 + 2] = static_cast<uint8_t>(p);
      rgba[i * 4 + 3] = 255;
    }
    WebShowScreen(rgba.data(), screen.width, screen.height,
                  CardDisplay().kind == DisplayKind::Text ? 1 : 0);
  }

  void Button(uint16_t bit, bool down) {
    buttons.Change(bit, down);
    WebWake();
  }

  // A point of the page as a pointer position on the screen.
  void PointerTo(double clientX, double clientY) {
    const double x = WebCanvasX(clientX), y = WebCanvasY(clientY);
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    if (w <= 0 || h <= 0) return;
    int px = static_cast<int>(std::floor(x * CardDisplay().width / w));
    int py = static_cast<int>(std::floor(y * CardDisplay().height / h));
    MouseHostMove(std::clamp(px, 0, CardDisplay().width - 1),
                  std::clamp(py, 0, CardDisplay().height - 1));
    inputArrived = true;
    WebWake();
  }

  bool KeyDown(const EmscriptenKeyboardEvent& e) {
    const bool ctrl = e.ctrlKey, alt = e.altKey;
    if (e.metaKey) return false;
    if (ctrl && (!std::strcmp(e.key, "Pause") || !std::strcmp(e.key, "Cancel") ||
                 !std::strcmp(e.key, "ScrollLock"))) {
      KeyboardHostBreak();
      inputArrived = true;
      WebWake();
      return true;
    }
    uint16_t key = NamedKeyWord(KeyNames::Browser, e.key);
    if (!key) {
      const char* p = e.key;
      const char* end = p + std::strlen(p);
      char32_t c = NextUtf8(&p, end);
      if (p != end || c == 0) return false;  // a key without a character of its own
      if (ctrl && !alt && c >= 'a' && c <= 'z') {
        // Ctrl with a letter gives its control character.
        uint8_t code = static_cast<uint8_t>(c - 'a' + 1);
        key = static_cast<uint16_t>((KeyWordForCharacter(static_cast<uint8_t>(c)) & 0xFF00) | code);
      } else if (!ctrl) {
        int code = UnicodeToCp852(c);
        if (code <= 0) return false;
        key = KeyWordForCharacter(static_cast<uint8_t>(code));
      }
    }
    if (!key) return false;
    KeyboardHostPush(key);
    inputArrived = true;
    WebWake();
    return true;
  }
};

WebHost* host = nullptr;

std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!host) return EM_FALSE;
  host->PointerTo(e->clientX, e->clientY);
  const uint16_t bit = e->button == 0 ? 1 : e->button == 2 ? 2 : 0;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && bit) host->Button(bit, true);
  if (type == EMSCRIPTEN_EVENT_MOUSEUP && bit) host->Button(bit, false);
  return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

// A touch is the left button at the finger, a tap a click; on a text screen, whose programs read
// keys, a tap is the page's own (it brings up the keyboard).
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  if (!host || e->numTouches < 1) return EM_FALSE;
  const bool text = CardDisplay().kind == DisplayKind::Text;
  const EmscriptenTouchPoint& t = e->touches[0];
  if (!text) host->PointerTo(t.clientX, t.clientY);
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART && !text) host->Button(1, true);
  if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
    host->Button(1, false);
  }
  return EM_TRUE;  // no mouse events made up from the touch
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
  return host && host->KeyDown(*e);
}

}  // namespace

// A key typed on the page's own keys or through the device's keyboard: a character by its
// code point, or -1, -2, -3 for Enter, Backspace and Escape; whether the machine took it.
extern "C" EMSCRIPTEN_KEEPALIVE int WebTypeKey(int key) {
  static const char* const kNamed[] = {"Enter", "Backspace", "Escape"};
  EmscriptenKeyboardEvent e{};
  if (key < 0 && key >= -3) {
    std::snprintf(e.key, sizeof e.key, "%s", kNamed[-1 - key]);
  } else if (key > 0 && key < 0x110000) {
    std::string utf8 = Utf8Of(static_cast<char32_t>(key));
    std::snprintf(e.key, sizeof e.key, "%s", utf8.c_str());
  } else {
    return 0;
  }
  return host && host->KeyDown(e) ? 1 : 0;
}

int RunInBrowser(void (*program)(), const MachineSettings& settings, const WebCompanion* companions,
                 int companionCount, const std::string& disc) {
  WebHost web;
  if (disc != "none") web.drive = std::make_unique<WebDrive>(disc, [&web] { return web.Wall(); });
  web.companions = companions;
  web.companionCount = companionCount;
  host = &web;
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKey);
  PowerOn(&web, settings);
  const int code = RunAndReport("kolibrimag", program);
  web.forcePresent = true;
  web.Present(web.Micros());
  WebSaveFiles();
  PowerOff();
  host = nullptr;
  WebEnded(code);
  return code;
}

void ShowPageMessage(const std::string& text) {
  WebShowMessage(text.c_str());
}
