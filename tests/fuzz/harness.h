// What the fuzz targets share: a directory of their own, in memory where there is room for it
// (every run writes its input there), removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void EnterScratchDirectory() {
  static std::string directory;
  char memory[] = "/dev/shm/kolibri-fuzz-XXXXXX";
  char disk[] = "/tmp/kolibri-fuzz-XXXXXX";
  char* pattern = mkdtemp(memory) ? memory : disk;
  if ((pattern == disk && !mkdtemp(disk)) || chdir(pattern) != 0) std::abort();
  directory = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
  });
}
