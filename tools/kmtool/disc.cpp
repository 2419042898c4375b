// kmtool disc: a disc's table of contents as the programs get it through MSCDEX, and what is
// wrong with its sheet or files.
#include <cstdio>
#include <string>
#include <vector>

#include "cddrive/disc.h"
#include "tools/kmtool/commands.h"

namespace {

std::string Msf(uint32_t frames) {
  char s[16];
  std::snprintf(s, sizeof s, "%02u:%02u.%02u", frames / 4500 % 100, frames / 75 % 60, frames % 75);
  return s;
}

}  // namespace

int RunDisc(const std::vector<std::string>& args) {
  bool viaLibcdio = !args.empty() && args[0] == "--libcdio";
  if (args.size() != (viaLibcdio ? 2u : 1u))
    return UsageError("kmtool disc [--libcdio] DISC.cue|DEVICE");
  const std::string& source = args.back();
  std::string error;
  std::vector<std::string> warnings;
  std::unique_ptr<cd::Disc> disc = viaLibcdio ? cd::OpenCdioDisc(source, true, &error)
                                              : cd::OpenDiscSource(source, &error, &warnings);
  if (!disc) return Fail(error.empty() ? source + ": no disc" : error);
  const CdDiscInfo& toc = disc->toc;
  std::printf("%s: tracks %d-%d, lead-out at %s\n\n", source.c_str(), toc.first, toc.last,
              Msf(toc.leadOut).c_str());
  std::printf("track  start     length    type   control\n");
  uint32_t audio = 0;
  for (int t = toc.first; t <= toc.last; ++t) {
    uint32_t start = toc.tracks[t].start;
    uint32_t end = t == toc.last ? toc.leadOut : toc.tracks[t + 1].start;
    bool data = toc.tracks[t].control & kCdDataTrack;
    if (!data) audio += end - start;
    std::printf("%5d  %s  %s  %-5s  %02Xh\n", t, Msf(start).c_str(), Msf(end - start).c_str(),
                data ? "data" : "audio", toc.tracks[t].control);
  }
  std::printf("lead-out %s\n\naudio in all: %s\n", Msf(toc.leadOut).c_str(), Msf(audio).c_str());
  for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
  if (warnings.empty()) std::printf("no problems\n");
  return 0;
}
