#include "host/core/cd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::unique_ptr<cd::ChangerDrive> MakeHostDrive(std::function<uint64_t()> clock) {
  const char* v = std::getenv("KOLIBRI_CD");
  std::string source = v && *v ? v : cd::DefaultDisc();
  if (source == "none") return nullptr;
  const char* local = std::getenv("KOLIBRI_CD_LOCAL");
  if (local && !std::strcmp(local, "1")) {
    std::string error;
    auto drive = std::make_unique<cd::LocalDrive>(source, std::move(clock), &error);
    if (!error.empty()) std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
    return drive;
  }
  cd::ClientOptions options;
  std::string error;
  options.dir = cd::ServiceDirectory(&error);
  // Without a directory of its own the drive answers "not ready".
  if (options.dir.empty()) std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
  options.helper = cd::HelperBesideProgram();
  options.source = source;
  options.sourceNamed = v && *v;
  return std::make_unique<cd::DriveClient>(options);
}

void InsertDisc(cd::ChangerDrive* drive, const std::string& source, const char* who) {
  if (!drive) {
    std::fprintf(stderr, "%s: no CD-ROM drive (KOLIBRI_CD=none)\n", who);
    return;
  }
  std::string error;
  if (!drive->Insert(source, &error)) std::fprintf(stderr, "%s: %s\n", who, error.c_str());
}
