// The adapter choice from any "km.cfg" on a card without a VESA BIOS: the file's first byte
// picks the chipset (or ends the program), whose bank switching then draws a test pattern. It
// must end cleanly and never write outside the frame buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/draw.h"
#include "host/headless/headless.h"
#include "platform/dos.h"
#include "platform/face.h"
#include "shell/adapter.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (EnterScratchDirectory(), true);
  (void)started;
  std::FILE* f = std::fopen("km.cfg", "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  HeadlessOptions options;
  options.script = "type esc\n";  // leaves the chipset menu, should it come up
  options.timeLimitMicros = 60ull * 1000000;
  std::string error;
  std::unique_ptr<Host> host = MakeHeadlessHost(options, &error);
  if (!host) std::abort();
  MachineSettings settings;
  settings.vesa = false;
  PowerOn(host.get(), settings);
  try {
    StartGraphics();
    FillBox(0, 0, 639, 479, 7);
    DrawLine(0, 0, 639, 479, 9);
  } catch (const ProgramExit&) {
    // A key that is not in the menu ends the program: a clean end.
  }
  ResetDos();
  PowerOff();
  return 0;
}
