// kolibri-cd: the drive service that the programs start when none runs.
//   kolibri-cd --dir DIR --disc SOURCE
// Settings from the environment: KOLIBRI_CD_IDLE (seconds without play or client before it
// ends, default 60), KOLIBRI_CD_CAPTURE (a WAV file that receives the audio instead).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cddrive/service.h"

int main(int argc, char** argv) {
  cd::ServiceOptions options;
  options.source = "empty";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir")) {
      options.dir = argv[i + 1];
    } else if (!std::strcmp(argv[i], "--disc")) {
      options.source = argv[i + 1];
    }
  }
  if (options.dir.empty()) {
    std::string error;
    options.dir = cd::ServiceDirectory(&error);
    if (options.dir.empty()) {
      std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
      return 1;
    }
  }
  if (const char* v = std::getenv("KOLIBRI_CD_IDLE"); v && *v) {
    char* end;
    double s = std::strtod(v, &end);
    if (!*end && s > 0) options.idleSeconds = s;
  }
  if (const char* v = std::getenv("KOLIBRI_CD_CAPTURE"); v && *v) options.capture = v;
  return cd::RunService(options);
}
