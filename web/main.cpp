// The magazine in a browser: the files at /issue, what the programs write at /data
// (kept in the browser's storage by the page).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cdaudio/korong.h"
#include "platform/host/web.h"
#include "rotozoom/rotozoom.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  MachineSettings settings;
  // The page's ?args= words are the command tail, as on the command line.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) settings.commandTail += ' ';
    settings.commandTail += argv[i];
  }
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  settings.year = local.tm_year + 1900;
  settings.month = local.tm_mon + 1;
  settings.day = local.tm_mday;
  settings.hour = local.tm_hour;
  settings.minute = local.tm_min;
  settings.second = local.tm_sec;
  // The page may fix the clock (?clock=YYYY-MM-DDTHH:MM:SS), as the tests do.
  if (const char* v = std::getenv("KOLIBRI_CLOCK")) {
    int y, mo, d, h, mi, se;
    char tail;
    if (std::sscanf(v, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) == 6 &&
        y >= 1980 && y <= 2099 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h <= 23 && mi <= 59 &&
        se <= 59 && h >= 0 && mi >= 0 && se >= 0) {
      settings.year = y, settings.month = mo, settings.day = d;
      settings.hour = h, settings.minute = mi, settings.second = se;
      settings.microsecond = 0;
    }
  }
  // The page may take the card's VESA BIOS away (?vesa=0), as KOLIBRI_VESA=0 does natively.
  if (const char* v = std::getenv("KOLIBRI_VESA"); v && !std::strcmp(v, "0")) settings.vesa = false;
  settings.dataDirectory = "/data";
  if (chdir("/issue") != 0) return 125;
  static const WebCompanion kCompanions[] = {{"krg.prg", Korong}, {"durudare.v6", Durudare}};
  // The drive holds the music disc unless the page names another (?cd=).
  const char* disc = std::getenv("KOLIBRI_CD");
  return RunInBrowser(Kolibrimag, settings, kCompanions, 2,
                      disc && *disc ? disc : "/issue/cd/disc.cue");
}
