// Speed of the fractal views: the plain extended-precision loop against the fast rows, on one
// core and with rows computed ahead on the workers, measured in the same run. Ends with a table
// of the times and their ratios.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fractal/rows.h"
#include "platform/workers.h"

namespace {

uint8_t picture[kMaxRows][kMaxColumns];
PreparedView prepared;

const FractalView& View(const benchmark::State& state) {
  return FractalViews[state.range(0) - 1];
}

void Plain(benchmark::State& state) {
  const FractalView& v = View(state);
  for (auto _ : state) {
    for (uint16_t j = 0; j < v.rows; ++j) ReferenceRow(v, j, picture[j]);
    benchmark::DoNotOptimize(picture);
  }
}

void FastOneCore(benchmark::State& state) {
  const FractalView& v = View(state);
  for (auto _ : state) {
    PrepareView(v, prepared);
    for (uint16_t j = 0; j < v.rows; ++j) ComputeRow(prepared, j, picture[j]);
    benchmark::DoNotOptimize(picture);
  }
}

void FastWorkers(benchmark::State& state) {
  const FractalView& v = View(state);
  WorkerCount();  // threads started before the clock runs
  for (auto _ : state) {
    StartRows(v);
    for (uint16_t j = 0; j < v.rows; ++j) benchmark::DoNotOptimize(WaitRow(j));
    StopRows();
  }
}

BENCHMARK(Plain)->DenseRange(1, kFractalViews)->Unit(benchmark::kMillisecond);
BENCHMARK(FastOneCore)->DenseRange(1, kFractalViews)->Unit(benchmark::kMillisecond);
BENCHMARK(FastWorkers)->DenseRange(1, kFractalViews)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, followed by a table of milliseconds per picture and ratios.
struct RatioReporter : benchmark::ConsoleReporter {
  std::map<std::pair<std::string, std::string>, double> millis;  // (name, view) -> ms

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      millis[{run.run_name.function_name, run.run_name.args}] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nview   plain ms   fast 1 core ms  ratio   fast " << WorkerCount() + 1
        << " threads ms  ratio\n";
    for (int n = 1; n <= kFractalViews; ++n) {
      const std::string view = std::to_string(n);
      const double plain = millis[{"Plain", view}];
      const double one = millis[{"FastOneCore", view}];
      const double all = millis[{"FastWorkers", view}];
      if (plain <= 0 || one <= 0 || all <= 0) continue;
      out << (n < 10 ? "   " : "  ") << n << Field{plain, 11} << Field{one, 17}
          << Field{plain / one, 7} << Field{all, 21} << Field{plain / all, 7} << "\n";
    }
  }

  // value with one decimal, right-aligned in width characters
  struct Field {
    double value;
    int width;
  };
  friend std::ostream& operator<<(std::ostream& out, Field f) {
    const long tenths = static_cast<long>(f.value * 10 + 0.5);
    const std::string digits = std::to_string(tenths / 10);
    for (int pad = f.width - static_cast<int>(digits.size()) - 2; pad > 0; --pad) out << ' ';
    return out << digits << '.' << static_cast<char>('0' + tenths % 10);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
