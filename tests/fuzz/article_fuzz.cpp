// The article reader on any store: paged forwards and back again, it must neither
// crash nor read or write outside its buffers and the frame buffer. The first two bytes give
// the article's line count, the rest is the store.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fractal/gallery.h"
#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "host/headless/headless.h"
#include "platform/dos.h"
#include "platform/face.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/reader.h"
#include "tests/fuzz/harness.h"
#include "viewers/article.h"

namespace {

std::string script;

void Start() {
  EnterScratchDirectory();
  std::FILE* sprites = std::fopen("tudhat.tad", "wb");
  if (!sprites) std::abort();
  static const uint8_t zeros[190205] = {};
  std::fwrite(zeros, 1, sizeof zeros, sprites);
  std::fclose(sprites);
  // Forwards to page 3, back to page 2, then the back button.
  script += "click 380 440\nwait 60\nclick 380 440\nwait 60\nclick 250 440\nwait 60\n";
  script += "click 150 440\nwait 60\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (Start(), true);
  (void)started;
  if (size < 2) return 0;
  int16_t lines = static_cast<int16_t>(1 + (data[0] | (data[1] << 8)) % 700);
  std::FILE* f = std::fopen(kArticleStore, "wb");
  if (!f) std::abort();
  if (size > 2 && std::fwrite(data + 2, 1, size - 2, f) != size - 2) std::abort();
  std::fclose(f);
  HeadlessOptions options;
  options.script = script;
  options.timeLimitMicros = 60ull * 1000000;
  std::string error;
  std::unique_ptr<Host> host = MakeHeadlessHost(options, &error);
  if (!host) std::abort();
  PowerOn(host.get(), MachineSettings{});
  SetGraphicsMode();
  ResetMouse();
  SetMouseRange();
  MenuPage = 1;
  ArrowState = 1;
  try {
    ShowArticle(lines, "fuzz.tad", 0);
  } catch (const ProgramExit&) {
    // The time limit: a clean end.
  }
  PowerOff();
  return 0;
}
