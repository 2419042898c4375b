// The magazine in a browser: the files at /issue, what the programs write at /data
// (kept in the browser's storage by the page). The page's query sets the KOLIBRI_* variables
// that the native programs read (?clock=, ?cd=, ?vesa=), and its ?args= words are the command
// tail.
#include <unistd.h>

#include <string>

#include "cdaudio/korong.h"
#include "host/core/settings.h"
#include "host/web/web.h"
#include "rotozoom/rotozoom.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  HostSettings host;
  std::string error;
  if (!ReadHostSettings(EnvironmentSetting, argc, argv, &host, &error)) {
    ShowPageMessage(error);
    return 125;
  }
  if (!host.clockGiven) TakeComputerClock(&host.machine);
  host.machine.dataDirectory = "/data";
  if (chdir("/issue") != 0) return 125;
  static const WebCompanion kCompanions[] = {{"krg.prg", Korong}, {"durudare.v6", Durudare}};
  // The drive holds the music disc unless the page names another.
  return RunInBrowser(Kolibrimag, host.machine, kCompanions, 2,
                      host.disc.empty() ? "/issue/cd/disc.cue" : host.disc);
}
