// What the fuzz targets share: a directory of their own, in memory where there is room for it
// (every run writes its input there), removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// Writes `bytes` as the file `name`, or ends the run.
inline void WriteFile(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
