// The shell's PCX decoder on any bytes, at each place the menu shows a PCX picture or in a small
// area (up to 64 x 64, so that most runs are quick): it must neither crash nor read past the
// bytes it has read. The first byte picks the area's size, or with its top bit the place.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fractal/gallery.h"
#include "graphics/framebuffer.h"
#include "host/headless/headless.h"
#include "platform/dos.h"
#include "platform/face.h"
#include "shell/dispatch.h"
#include "tests/fuzz/harness.h"
#include "viewers/pcx.h"

namespace {

std::unique_ptr<Host> host;

void Start() {
  EnterScratchDirectory();
  HeadlessOptions options;
  options.timeLimitMicros = ~uint64_t{0} / 4;  // virtual time never runs out
  std::string error;
  host = MakeHeadlessHost(options, &error);
  if (!host) std::abort();
  PowerOn(host.get(), MachineSettings{});
  SetGraphicsMode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (Start(), true);
  (void)started;
  if (size < 1) return 0;
  const DispatchEntry* places[16];
  int count = 0;
  for (const auto& e : kDispatchTable) {
    if (e.action == MenuAction::Pcx && count < 16) places[count++] = &e;
  }
  const DispatchEntry& e = *places[data[0] % count];
  int16_t width = e.width, height = e.height;
  if (!(data[0] & 0x80)) {
    width = static_cast<int16_t>(1 + (data[0] & 7) * 9);
    height = static_cast<int16_t>(1 + (data[0] >> 3 & 7) * 9);
  }
  std::FILE* f = std::fopen("f.pcx", "wb");
  if (!f) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
  std::fclose(f);
  try {
    DrawPcx("f.pcx", e.x, e.y, width, height);
  } catch (const ProgramExit&) {
    // A file shorter than its palette ends the program: a clean end.
  }
  ResetDos();
  return 0;
}
