// Measures for bench/dump-cost:
//   dumpprobe ways REPEATS SCREEN.png...  writes the screens (palette PNGs, such as the headless
//                                         host's dumps) again at each zlib level and strategy,
//                                         and as the RGB PNGs that libpng writes by default, into
//                                         a temporary folder; prints the median CPU time and the
//                                         size of each way over all the screens
//   dumpprobe run N COMMAND...            runs COMMAND N times, its output thrown away; prints
//                                         the median milliseconds of wall time and of CPU time
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pngio/pngio.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// CPU time of this process, user and system, which other work on the machine does not stretch.
double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Run(int n, char** command) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < n; ++i) {
    double start = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
        _exit(127);
      }
      execvp(command[0], command);
      _exit(127);
    }
    if (pid < 0) return 1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return 1;
    wall.push_back(NowMs() - start);
    cpu.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  }
  std::printf("%.2f %.2f\n", Median(wall), Median(cpu));
  return 0;
}

struct Way {
  std::string name;
  bool rgb = false;
  pngio::Compression compression;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "run")
    return Run(std::max(1, std::atoi(argv[2])), argv + 3);
  if (argc < 4 || std::string(argv[1]) != "ways") {
    std::fprintf(stderr, "usage: dumpprobe ways REPEATS SCREEN.png... | run N COMMAND...\n");
    return 2;
  }
  int first = 3, repeats = std::max(1, std::atoi(argv[2]));
  std::vector<pngio::Image> screens;
  std::vector<pngio::RgbImage> rgbScreens;
  for (int i = first; i < argc; ++i) {
    pngio::Image image;
    pngio::RgbImage rgb;
    bool truecolour = false;
    std::string error = pngio::ReadPng(argv[i], &image, &rgb, &truecolour);
    if (!error.empty() || truecolour) {
      std::fprintf(stderr, "dumpprobe: %s: %s\n", argv[i],
                   error.empty() ? "not a palette picture" : error.c_str());
      return 1;
    }
    rgb.width = image.width;
    rgb.height = image.height;
    for (uint8_t index : image.pixels) {
      const auto& c =
          index < image.palette.size() ? image.palette[index] : std::array<uint8_t, 3>{0, 0, 0};
      rgb.rgb.insert(rgb.rgb.end(), c.begin(), c.end());
    }
    screens.push_back(std::move(image));
    rgbScreens.push_back(std::move(rgb));
  }
  std::vector<Way> ways = {{"RGB, libpng's default (level 6)", true, {}}};
  for (int level = 1; level <= 9; ++level) {
    ways.push_back({"palette, level " + std::to_string(level), false, {level}});
  }
  for (int level : {1, 6}) {
    ways.push_back({"palette, level " + std::to_string(level) + ", filtered",
                    false,
                    {level, pngio::Strategy::Filtered}});
  }
  ways.push_back({"palette, run lengths", false, {1, pngio::Strategy::Rle}});
  ways.push_back({"palette, stored (level 0)", false, {0}});

  char pattern[] = "/tmp/dumpprobe-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string folder = pattern;
  std::printf("%zu screens, the median of %d writes each\n", screens.size(), repeats);
  std::printf("%-34s %10s %10s %10s\n", "way", "CPU ms", "KB", "ratio");
  double reference = 0;
  for (const Way& way : ways) {
    double total = 0;
    uintmax_t bytes = 0;
    for (size_t s = 0; s < screens.size(); ++s) {
      std::string path = folder + "/" + std::to_string(s) + ".png";
      std::vector<double> times;
      for (int r = 0; r < repeats; ++r) {
        double start = CpuMs();
        std::string error = way.rgb ? pngio::WriteRgbPng(path, rgbScreens[s])
                                    : pngio::WriteIndexedPng(path, screens[s], way.compression);
        times.push_back(CpuMs() - start);
        if (!error.empty()) {
          std::fprintf(stderr, "dumpprobe: %s\n", error.c_str());
          return 1;
        }
      }
      total += Median(times);
      bytes += std::filesystem::file_size(path);
    }
    if (way.rgb) reference = total;
    std::printf("%-34s %10.2f %10.1f %10.2f\n", way.name.c_str(), total, bytes / 1024.0,
                reference > 0 ? total / reference : 0.0);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
