#include "host/launch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "base/output.h"
#include "host/core/cd.h"
#include "host/core/child.h"
#include "host/core/files.h"
#include "host/core/program.h"
#include "host/core/render.h"
#include "host/core/settings.h"
#include "host/core/usersettings.h"
#include "host/guest/guest.h"
#include "host/headless/headless.h"
#include "host/sdl/sdl.h"
#include "platform/face.h"

namespace {

// A script is a list of short lines; more than this is not one.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;

int Fail(const char* name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", name, message.c_str());
  return 125;
}

}  // namespace

int RunOnHost(int argc, char** argv, const char* title, void (*program)()) {
  const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : title);
  std::string error;
  HostSettings host;
  // Every setting is checked before anything starts, whichever host runs the program.
  if (!ReadHostSettings(EnvironmentSetting, argc, argv, &host, &error)) return Fail(name, error);
  MachineSettings& settings = host.machine;
  const bool headless = host.headless;
  // The window's link is for this program alone, never for the programs it starts.
  unsetenv("KOLIBRI_DISPLAY_FD");

  Host* machineHost = nullptr;
  std::unique_ptr<cd::ChangerDrive> drive =
      MakeHostDrive([&machineHost] { return machineHost ? machineHost->Micros() : 0; });
  std::unique_ptr<Host> machine;
  if (headless) {
    HeadlessOptions options;
    if (!host.script.empty()) {
      std::string problem = ReadRegularFile(host.script, kMaxScriptBytes, &options.script);
      if (!problem.empty()) return Fail(name, "KOLIBRI_SCRIPT " + host.script + ": " + problem);
      options.scriptPath = host.script;
    }
    // The dump is refused before the run when it could only replace what it must not: something
    // that is not a file, or the script itself.
    if (!host.dump.empty()) {
      for (const std::string& path : {host.dump, DumpTextPath(host.dump)}) {
        if (std::string obstacle = output::Obstacle(path); !obstacle.empty()) {
          return Fail(name, "KOLIBRI_DUMP " + output::Refusal(path, obstacle));
        }
        if (!options.scriptPath.empty() && SameFile(path, options.scriptPath)) {
          return Fail(name, "KOLIBRI_DUMP " + host.dump + " would write over the script " +
                                options.scriptPath);
        }
      }
    }
    if (host.timeLimitMicros) options.timeLimitMicros = host.timeLimitMicros;
    options.drive = drive.get();
    options.startDirectory = host.startDirectory;
    machine = MakeHeadlessHost(options, &error);
  } else if (host.displayFd >= 0) {
    // Started by the magazine's window: that window is this program's display.
    GuestOptions options;
    options.link = host.displayFd;
    options.drive = drive.get();
    machine = MakeGuestHost(options, &error);
    if (!machine)
      std::fprintf(stderr, "%s: %s; opening a window of its own\n", name, error.c_str());
  }
  if (!machine && !headless) {
    SdlOptions options;
    options.title = title;
    std::string warning;
    options.user = LoadUserSettings(&warning);
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", name, warning.c_str());
    if (host.scale) options.user.scale = *host.scale;
    if (host.fullscreen) options.user.fullscreen = *host.fullscreen;
    options.sound = host.sound;
    options.drive = drive.get();
    options.suspendTestMicros = host.suspendTestMicros;
    machine = MakeSdlHost(options, &error);
    if (!machine)
      error = "cannot open a window (" + error + "); set KOLIBRI_HOST=headless to run without one";
  }
  if (!machine) return Fail(name, error);
  machineHost = machine.get();
  // The window's clock starts with the host, which takes its time to open: the time of day is
  // read now, so that the machine's clock shows the computer's.
  if (!host.clockGiven && !headless) TakeComputerClock(&settings);

  PowerOn(machine.get(), settings);
  const int code = RunAndReport(name, program);
  machine->Ended(code);
  // A companion on the headless host tells the shell the time it ran, for the shell's clock.
  if (headless) TellParentMicros(machine->Micros());
  if (!host.dump.empty() && headless) {
    std::string dumpError = DumpScreen(host.dump, machine->Micros(), DumpPacking::Quick);
    if (!dumpError.empty()) std::fprintf(stderr, "%s: %s\n", name, dumpError.c_str());
  }
  PowerOff();
  machine.reset();
  return code;
}
