#include "host/core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

SettingLookup lookup = EnvironmentSetting;

const char* Env(const char* name) {
  return lookup(name);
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

// "KOLIBRI_X must be ... (not 'value')": the setting, what it takes and what it was given.
bool BadSetting(const char* setting, const char* takes, std::string* error) {
  const char* v = Env(setting);
  *error = std::string(setting) + " must be " + takes + " (not '" + (v ? v : "") + "')";
  return false;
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

const char* EnvironmentSetting(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

const char* ScalingName(Scaling s) {
  switch (s) {
    case Scaling::Integer:
      return "integer";
    case Scaling::Fill:
      return "fill";
    default:
      return "sharp";
  }
}

bool ParseScaling(const std::string& name, Scaling* s) {
  for (Scaling c : {Scaling::Sharp, Scaling::Integer, Scaling::Fill}) {
    if (name == ScalingName(c)) {
      *s = c;
      return true;
    }
  }
  return false;
}

bool ReadHostSettings(SettingLookup from, int argc, char** argv, HostSettings* s,
                      std::string* error) {
  lookup = from;
  *s = HostSettings{};
  MachineSettings& settings = s->machine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) settings.commandTail += ' ';
    settings.commandTail += argv[i];
  }
  bool fullscreen = false;
  if (!ParseSwitch("KOLIBRI_VESA", &settings.vesa, error) ||
      !ParseSwitch("KOLIBRI_MOUSE", &settings.mouse, error) ||
      !ParseSwitch("KOLIBRI_FULLSCREEN", &fullscreen, error) ||
      !ParseSwitch("KOLIBRI_SOUND", &s->sound, error) ||
      !ParseSwitch("KOLIBRI_CD_LOCAL", &s->localDrive, error)) {
    return false;
  }
  if (Env("KOLIBRI_FULLSCREEN")) s->fullscreen = fullscreen;
  // Read by the drive service that the program starts.
  uint64_t idleMicros = 0;
  if (const char* v = Env("KOLIBRI_CD_IDLE"); v && !ParseSeconds(v, &idleMicros)) {
    return BadSetting("KOLIBRI_CD_IDLE", "seconds, more than 0", error);
  }
  if (const char* v = Env("KOLIBRI_RENDERER");
      v && std::strcmp(v, "surface") != 0 && std::strcmp(v, "gpu") != 0) {
    return BadSetting("KOLIBRI_RENDERER", "surface or gpu", error);
  }
  if (const char* v = Env("KOLIBRI_SCALE")) {
    Scaling scale;
    if (!ParseScaling(v, &scale))
      return BadSetting("KOLIBRI_SCALE", "sharp, integer or fill", error);
    s->scale = scale;
  }
  if (const char* v = Env("KOLIBRI_TIME_LIMIT"); v && !ParseSeconds(v, &s->timeLimitMicros)) {
    return BadSetting("KOLIBRI_TIME_LIMIT", "seconds of virtual time, more than 0", error);
  }
  if (const char* v = Env("KOLIBRI_SVGA")) {
    char* end;
    long n = std::strtol(v, &end, 10);
    if (*end || n < 1 || n > 26) return BadSetting("KOLIBRI_SVGA", "a chipset number 1-26", error);
    settings.svga = static_cast<int>(n);
  }
  if (const char* v = Env("KOLIBRI_TRACE")) settings.tracePath = v;
  if (const char* v = Env("KOLIBRI_DATA")) settings.dataDirectory = v;
  if (const char* v = Env("KOLIBRI_PROGRAMS")) settings.programDirectory = v;
  if (const char* v = Env("KOLIBRI_SCRIPT")) s->script = v;
  if (const char* v = Env("KOLIBRI_DUMP")) s->dump = v;
  if (const char* v = Env("KOLIBRI_CD")) s->disc = v;
  if (const char* v = Env("KOLIBRI_SPEED")) {
    if (!std::strcmp(v, "1997")) {
      settings.speed1997 = true;
    } else if (std::strcmp(v, "today") != 0) {
      return BadSetting("KOLIBRI_SPEED", "today or 1997", error);
    }
  }
  if (const char* v = Env("KOLIBRI_MSCDEX")) {
    unsigned major, minor;
    char tail;
    if (std::sscanf(v, "%u.%u%c", &major, &minor, &tail) != 2 || major > 9 || minor > 99) {
      return BadSetting("KOLIBRI_MSCDEX", "a version such as 2.23 or 1.02", error);
    }
    settings.mscdexVersion = static_cast<uint16_t>(major << 8 | minor);
  }
  if (const char* v = Env("KOLIBRI_TEST_SUSPEND"); v && !ParseSeconds(v, &s->suspendTestMicros)) {
    return BadSetting("KOLIBRI_TEST_SUSPEND", "seconds, more than 0", error);
  }
  if (const char* v = Env("KOLIBRI_DISPLAY_FD")) {
    char* end;
    long fd = std::strtol(v, &end, 10);
    if (*end || fd < 0 || fd > 1 << 20) {
      return BadSetting("KOLIBRI_DISPLAY_FD", "the number of a descriptor", error);
    }
    s->displayFd = static_cast<int>(fd);
  }
  if (const char* v = Env("KOLIBRI_START_DIR")) {
    s->startDirectory = v;
    s->script = FromStartDirectory(v, s->script);
    s->dump = FromStartDirectory(v, s->dump);
    settings.tracePath = FromStartDirectory(v, settings.tracePath);
  }
  const char* hostName = Env("KOLIBRI_HOST");
  s->headless = hostName && !std::strcmp(hostName, "headless");
  if (hostName && !s->headless && std::strcmp(hostName, "sdl") != 0) {
    return BadSetting("KOLIBRI_HOST", "sdl or headless", error);
  }
  if (const char* clock = Env("KOLIBRI_CLOCK")) {
    if (!ParseClock(clock, &settings)) {
      return BadSetting("KOLIBRI_CLOCK", "a date and time from 1980 to 2099 as YYYY-MM-DDTHH:MM:SS",
                        error);
    }
    s->clockGiven = true;
  }
  return true;
}

std::string FromStartDirectory(const std::string& startDirectory, const std::string& path) {
  if (startDirectory.empty() || path.empty() || path[0] == '/') return path;
  return startDirectory + "/" + path;
}

void TakeComputerClock(MachineSettings* s) {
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
