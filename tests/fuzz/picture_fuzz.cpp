// The shell's picture loaders on any bytes: a .mek picture shown whole, a palette loaded from
// it, or the intro's sprite rectangles from a sprite file. They must end cleanly (error 100 for
// a short file) and never read or write outside their buffers or the frame buffer. The first
// byte picks the loader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/framebuffer.h"
#include "host/headless/headless.h"
#include "platform/dos.h"
#include "platform/face.h"
#include "tests/fuzz/harness.h"
#include "viewers/picture.h"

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
  std::FILE* f = std::fopen("f.mek", "wb");
  if (!f) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
  std::fclose(f);
  try {
    switch (data[0] % 3) {
      case 0:
        ShowPicture("f.mek");
        break;
      case 1:
        LoadPalette("f.mek", size > 4 ? (data[1] | data[2] << 8 | data[3] << 16) % 400000 : 0);
        break;
      default:
        // The intro's four pieces, at their places on the screen.
        ShowPictureRect(238, 275, 184, 163, "f.mek", 19926);
        ShowPictureRect(33, 192, 252, 235, "f.mek", 49918);
        ShowPictureRect(365, 198, 235, 235, "f.mek", 109138);
        ShowPictureRect(103, 83, 438, 59, "f.mek", 164363);
        break;
    }
  } catch (const ProgramExit&) {
    // A short file is error 100: a clean end.
  }
  ResetDos();
  return 0;
}
