// What the fuzz targets share: a directory of their own, removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void EnterScratchDirectory() {
  static std::string directory;
  char pattern[] = "/tmp/kolibri-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  directory = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
  });
}
