#include "platform/host/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "base/output.h"
#include "platform/host/cd.h"
#include "platform/host/files.h"
#include "platform/host/headless.h"
#include "platform/host/render.h"
#include "platform/host/sdl.h"
#include "platform/host/usersettings.h"
#include "platform/pc.h"
#include "platform/speaker.h"

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

bool ParseSwitch(const char* name, bool* value, std::string* error) {
  const char* v = Env(name);
  if (!v) return true;
  if (!std::strcmp(v, "0")) {
    *value = false;
  } else if (!std::strcmp(v, "1")) {
    *value = true;
  } else {
    *error = std::string(name) + " must be 0 or 1 (not '" + v + "')";
    return false;
  }
  return true;
}

bool ParseClock(const char* text, MachineSettings* s) {
  // Exactly YYYY-MM-DDTHH:MM:SS: digits where digits go, no sign, no spaces.
  const char* form = "dddd-dd-ddTdd:dd:dd";
  if (std::strlen(text) != std::strlen(form)) return false;
  for (int i = 0; form[i]; ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
  }
  auto field = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  int y = field(0, 4), mo = field(5, 2), d = field(8, 2);
  int h = field(11, 2), mi = field(14, 2), se = field(17, 2);
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || se > 59) {
    return false;
  }
  s->year = y;
  s->month = mo;
  s->day = d;
  s->hour = h;
  s->minute = mi;
  s->second = se;
  s->microsecond = 0;
  return true;
}

void RealClock(MachineSettings* s) {
  std::timespec ts;
  std::timespec_get(&ts, TIME_UTC);
  std::tm local;
  localtime_r(&ts.tv_sec, &local);
  s->year = local.tm_year + 1900;
  s->month = local.tm_mon + 1;
  s->day = local.tm_mday;
  s->hour = local.tm_hour;
  s->minute = local.tm_min;
  s->second = local.tm_sec;
  s->microsecond = static_cast<uint32_t>(ts.tv_nsec / 1000);
}

// A script is a list of short lines; more than this is not one.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;

int Fail(const char* title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title, message.c_str());
  return 125;
}

// "KOLIBRI_X must be ... (not 'value')": the setting, what it takes and what it was given.
int BadSetting(const char* title, const char* setting, const char* takes) {
  const char* v = std::getenv(setting);
  return Fail(title, std::string(setting) + " must be " + takes + " (not '" + (v ? v : "") + "')");
}

// Seconds of virtual time for the headless host's limit: more than none, less than forever.
bool ParseSeconds(const char* text, uint64_t* micros) {
  char* end;
  double seconds = std::strtod(text, &end);
  if (*end || !(seconds > 0) || !(seconds <= 1e9)) return false;
  *micros = static_cast<uint64_t>(seconds * 1e6);
  return true;
}

}  // namespace

int RunOnHost(int argc, char** argv, const char* title, void (*program)()) {
  const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : title);
  MachineSettings settings;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) settings.commandTail += ' ';
    settings.commandTail += argv[i];
  }
  // Every setting is checked before anything starts, whichever host runs the program.
  bool fullscreen = false, sound = true, localDrive = false;
  if (!ParseSwitch("KOLIBRI_VESA", &settings.vesa, &error) ||
      !ParseSwitch("KOLIBRI_MOUSE", &settings.mouse, &error) ||
      !ParseSwitch("KOLIBRI_FULLSCREEN", &fullscreen, &error) ||
      !ParseSwitch("KOLIBRI_SOUND", &sound, &error) ||
      !ParseSwitch("KOLIBRI_CD_LOCAL", &localDrive, &error)) {
    return Fail(name, error);
  }
  // Read by the drive service that the program starts, and by the window host.
  uint64_t idleMicros = 0;
  if (const char* v = Env("KOLIBRI_CD_IDLE"); v && !ParseSeconds(v, &idleMicros)) {
    return BadSetting(name, "KOLIBRI_CD_IDLE", "seconds, more than 0");
  }
  if (const char* v = Env("KOLIBRI_RENDERER");
      v && std::strcmp(v, "surface") != 0 && std::strcmp(v, "gpu") != 0) {
    return BadSetting(name, "KOLIBRI_RENDERER", "surface or gpu");
  }
  if (const char* v = Env("KOLIBRI_SCALE")) {
    UserSettings probe;
    if (!ParseScaling(v, &probe.scale)) {
      return BadSetting(name, "KOLIBRI_SCALE", "sharp, integer or fill");
    }
  }
  uint64_t timeLimitMicros = 0;
  if (const char* v = Env("KOLIBRI_TIME_LIMIT"); v && !ParseSeconds(v, &timeLimitMicros)) {
    return BadSetting(name, "KOLIBRI_TIME_LIMIT", "seconds of virtual time, more than 0");
  }
  if (const char* v = Env("KOLIBRI_SVGA")) {
    char* end;
    long n = std::strtol(v, &end, 10);
    if (*end || n < 1 || n > 26) return BadSetting(name, "KOLIBRI_SVGA", "a chipset number 1-26");
    settings.svga = static_cast<int>(n);
  }
  if (const char* v = Env("KOLIBRI_TRACE")) settings.tracePath = v;
  if (const char* v = Env("KOLIBRI_DATA")) settings.dataDirectory = v;
  if (const char* v = Env("KOLIBRI_SPEED")) {
    if (!std::strcmp(v, "1997")) {
      settings.speed1997 = true;
    } else if (std::strcmp(v, "today") != 0) {
      return BadSetting(name, "KOLIBRI_SPEED", "today or 1997");
    }
  }
  if (const char* v = Env("KOLIBRI_MSCDEX")) {
    unsigned major, minor;
    char tail;
    if (std::sscanf(v, "%u.%u%c", &major, &minor, &tail) != 2 || major > 9 || minor > 99) {
      return BadSetting(name, "KOLIBRI_MSCDEX", "a version such as 2.23 or 1.02");
    }
    settings.mscdexVersion = static_cast<uint16_t>(major << 8 | minor);
  }

  const char* hostName = Env("KOLIBRI_HOST");
  bool headless = hostName && !std::strcmp(hostName, "headless");
  if (hostName && !headless && std::strcmp(hostName, "sdl") != 0) {
    return BadSetting(name, "KOLIBRI_HOST", "sdl or headless");
  }

  const char* clock = Env("KOLIBRI_CLOCK");
  if (clock) {
    if (!ParseClock(clock, &settings)) {
      return BadSetting(name, "KOLIBRI_CLOCK",
                        "a date and time from 1980 to 2099 as YYYY-MM-DDTHH:MM:SS");
    }
  } else if (!headless) {
    RealClock(&settings);
  }

  Host* machineHost = nullptr;
  std::unique_ptr<cd::ChangerDrive> drive =
      MakeHostDrive([&machineHost] { return machineHost ? machineHost->Micros() : 0; });
  std::unique_ptr<Host> host;
  if (headless) {
    HeadlessOptions options;
    if (const char* v = Env("KOLIBRI_SCRIPT")) {
      std::string problem = ReadRegularFile(v, kMaxScriptBytes, &options.script);
      if (!problem.empty()) return Fail(name, std::string("KOLIBRI_SCRIPT ") + v + ": " + problem);
      options.scriptPath = v;
    }
    // The dump is refused before the run when it could only replace what it must not: something
    // that is not a file, or the script itself.
    if (const char* dump = Env("KOLIBRI_DUMP")) {
      for (const std::string& path : {std::string(dump), DumpTextPath(dump)}) {
        if (std::string obstacle = output::Obstacle(path); !obstacle.empty()) {
          return Fail(name, "KOLIBRI_DUMP " + output::Refusal(path, obstacle));
        }
        if (!options.scriptPath.empty() && SameFile(path, options.scriptPath)) {
          return Fail(name, "KOLIBRI_DUMP " + std::string(dump) + " would write over the script " +
                                options.scriptPath);
        }
      }
    }
    if (timeLimitMicros) options.timeLimitMicros = timeLimitMicros;
    options.drive = drive.get();
    host = MakeHeadlessHost(options, &error);
  } else {
    SdlOptions options;
    options.title = title;
    std::string warning;
    options.user = LoadUserSettings(&warning);
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", name, warning.c_str());
    if (const char* v = Env("KOLIBRI_SCALE")) {
      ParseScaling(v, &options.user.scale);
    }
    if (!ParseSwitch("KOLIBRI_FULLSCREEN", &options.user.fullscreen, &error) ||
        !ParseSwitch("KOLIBRI_SOUND", &options.sound, &error)) {
      return Fail(name, error);
    }
    options.drive = drive.get();
    host = MakeSdlHost(options, &error);
    if (!host)
      error = "cannot open a window (" + error + "); set KOLIBRI_HOST=headless to run without one";
  }
  if (!host) return Fail(name, error);
  machineHost = host.get();

  PowerOn(host.get(), settings);
  int code = 0;
  try {
    program();
    EndProgram(0);
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  // A tone the program left sounding stops with it.
  SpeakerSilence();
  // The program ends silently on a run-time error, as it did on DOS; the terminal gets a line.
  if (RunTimeErrorCode() != 0) {
    std::fprintf(stderr, "%s: run-time error %d: %s\n", name, code,
                 *LastFailure() ? LastFailure() : "a device operation failed");
  }
  host->Ended(code);
  if (const char* dump = Env("KOLIBRI_DUMP"); dump && headless) {
    std::string dumpError = DumpScreen(dump, host->Micros());
    if (!dumpError.empty()) std::fprintf(stderr, "%s: %s\n", name, dumpError.c_str());
  }
  PowerOff();
  host.reset();
  return code;
}
