// Speed of the rotozoom frame against a plain copy of the 64000-byte screen, in the same run:
// at several zooms (the texel fetches spread over more of the texture as it zooms out).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rotozoom/rotozoom.h"

namespace {

// main fills texture and source before a benchmark runs. Both benchmarks write to frame, so the
// copy and the drawing have the same destination.
std::vector<uint8_t> texture(kTextureBytes), frame(kScreenWidth*kScreenHeight),
    source(kScreenWidth*kScreenHeight);

void PlainCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::memcpy(frame.data(), source.data(), frame.size());
    // Makes the compiler treat the written frame as read, so the copy can't be optimised away.
    benchmark::ClobberMemory();
  }
}

void Rotozoom(benchmark::State& state) {
  int16_t zoom = static_cast<int16_t>(state.range(0));
  int16_t angle = 0;
  for (auto _ : state) {
    int16_t s, c;
    FrameSineCosine(angle, zoom, &s, &c);
    DrawRotozoomFrame(texture.data(), frame.data(), static_cast<uint16_t>(s),
                      static_cast<uint16_t>(c));
    benchmark::ClobberMemory();
    // Moves one step per frame, and 359 wraps to 0, so the time averages over many angles instead
    // of one.
    angle = static_cast<int16_t>((angle + 1) % 360);
  }
}

BENCHMARK(PlainCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rotozoom)->Arg(10)->Arg(1000)->Arg(2500)->Unit(benchmark::kMicrosecond);

// Keeps the times as runs are reported and prints the table in Finalize, since the ratios need the
// PlainCopy time. Runs under other names count as frames. Times are in microseconds because both
// benchmarks register that unit; the share relies on it: 1/70 s is about 14286 us, so 1000 us
// shows as 7.00%.
struct RatioReporter : benchmark::ConsoleReporter {
  double copy = 0;
  std::vector<std::pair<std::string, double>> frames;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      double us = r.GetAdjustedCPUTime();
      if (r.benchmark_name() == "PlainCopy") {
        copy = us;
      } else {
        frames.emplace_back(r.benchmark_name(), us);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %10s %14s %18s\n", "frame", "us", "x plain copy", "share of 1/70 s");
    for (const auto& [name, us] : frames) {
      std::printf("%-16s %10.1f %14.1f %17.2f%%\n", name.c_str(), us, us / copy,
                  100 * us / (1e6 / 70));
    }
    std::printf("%-16s %10.1f\n", "PlainCopy", copy);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Takes bits 24-31 of the product as a scattered but repeatable texel: index 1 gives 158, index
  // 2 gives 60.
  for (size_t i = 0; i < texture.size(); ++i)
    texture[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
