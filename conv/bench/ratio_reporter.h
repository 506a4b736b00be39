#pragma once
// Console output of a benchmark program followed by the ratios it exists
// for: the CPU time of one benchmark against another measured in the same
// run, so a reading never mixes machines or moments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Each pair names a benchmark (as printed, arguments included) and the
  // one it is divided by.
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> ratios)
      : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Seconds per iteration, whatever unit the benchmark prints in.
      if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
        cpuSeconds_[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::string text = "\nRatios of CPU time (this run):\n";
    for (const auto& [name, base] : ratios_) {
      const auto a = cpuSeconds_.find(name);
      const auto b = cpuSeconds_.find(base);
      if (a == cpuSeconds_.end() || b == cpuSeconds_.end() || b->second <= 0) continue;
      char line[256];
      (void)std::snprintf(line, sizeof line, "  %-40s / %-36s = %6.2f\n", name.c_str(), base.c_str(),
                          a->second / b->second);
      text += line;
    }
    (void)std::fputs(text.c_str(), stdout);
  }

 private:
  std::vector<std::pair<std::string, std::string>> ratios_;
  std::map<std::string, double> cpuSeconds_;
};

// Runs the benchmarks chosen on the command line and prints the ratios.
inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qx::bench
