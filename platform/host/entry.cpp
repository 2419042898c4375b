#include "platform/host/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
    *error = std::string(name) + " must be 0 or 1";
    return false;
  }
  return true;
}

bool ParseClock(const char* text, MachineSettings* s) {
  int y, mo, d, h, mi, se;
  char tail;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6) {
    return false;
  }
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
      se > 59) {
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

int Fail(const char* title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title, message.c_str());
  return 125;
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
  if (!ParseSwitch("KOLIBRI_VESA", &settings.vesa, &error) ||
      !ParseSwitch("KOLIBRI_MOUSE", &settings.mouse, &error)) {
    return Fail(name, error);
  }
  if (const char* v = Env("KOLIBRI_SVGA")) {
    char* end;
    long n = std::strtol(v, &end, 10);
    if (*end || n < 1 || n > 26) return Fail(name, "KOLIBRI_SVGA must be a chipset number 1-26");
    settings.svga = static_cast<int>(n);
  }
  if (const char* v = Env("KOLIBRI_TRACE")) settings.tracePath = v;
  if (const char* v = Env("KOLIBRI_DATA")) settings.dataDirectory = v;
  if (const char* v = Env("KOLIBRI_SPEED")) {
    if (!std::strcmp(v, "1997")) {
      settings.speed1997 = true;
    } else if (std::strcmp(v, "today") != 0) {
      return Fail(name, "KOLIBRI_SPEED must be today or 1997");
    }
  }
  if (const char* v = Env("KOLIBRI_MSCDEX")) {
    unsigned major, minor;
    char tail;
    if (std::sscanf(v, "%u.%u%c", &major, &minor, &tail) != 2 || major > 9 || minor > 99) {
      return Fail(name, "KOLIBRI_MSCDEX must be a version such as 2.23 or 1.02");
    }
    settings.mscdexVersion = static_cast<uint16_t>(major << 8 | minor);
  }

  const char* hostName = Env("KOLIBRI_HOST");
  bool headless = hostName && !std::strcmp(hostName, "headless");
  if (hostName && !headless && std::strcmp(hostName, "sdl") != 0) {
    return Fail(name, "KOLIBRI_HOST must be sdl or headless");
  }

  const char* clock = Env("KOLIBRI_CLOCK");
  if (clock) {
    if (!ParseClock(clock, &settings)) {
      return Fail(name, "KOLIBRI_CLOCK must be YYYY-MM-DDTHH:MM:SS");
    }
  } else if (!headless) {
    RealClock(&settings);
  }

  std::unique_ptr<Host> host;
  if (headless) {
    HeadlessOptions options;
    if (const char* v = Env("KOLIBRI_SCRIPT")) {
      std::ifstream in(v);
      if (!in) return Fail(name, std::string("cannot read KOLIBRI_SCRIPT file ") + v);
      std::ostringstream text;
      text << in.rdbuf();
      options.script = text.str();
    }
    if (const char* v = Env("KOLIBRI_TIME_LIMIT")) {
      char* end;
      double seconds = std::strtod(v, &end);
      if (*end || !(seconds > 0)) return Fail(name, "KOLIBRI_TIME_LIMIT must be seconds > 0");
      options.timeLimitMicros = static_cast<uint64_t>(seconds * 1e6);
    }
    host = MakeHeadlessHost(options, &error);
  } else {
    SdlOptions options;
    options.title = title;
    std::string warning;
    options.user = LoadUserSettings(&warning);
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", name, warning.c_str());
    if (const char* v = Env("KOLIBRI_SCALE")) {
      if (!ParseScaling(v, &options.user.scale)) {
        return Fail(name, "KOLIBRI_SCALE must be sharp, integer or fill");
      }
    }
    if (!ParseSwitch("KOLIBRI_FULLSCREEN", &options.user.fullscreen, &error) ||
        !ParseSwitch("KOLIBRI_SOUND", &options.sound, &error)) {
      return Fail(name, error);
    }
    host = MakeSdlHost(options, &error);
    if (!host)
      error = "cannot open a window (" + error + "); set KOLIBRI_HOST=headless to run without one";
  }
  if (!host) return Fail(name, error);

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
