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
    // Repeated benchmarks print their mean, median and spread only.
    std::vector<Run> shown;
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate) shown.push_back(run);
    ConsoleReporter::ReportRuns(shown.empty() ? runs : shown);
    for (const Run& run : runs) {
      // CPU seconds and iterations over all repetitions of a benchmark.
      if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        Total& t = totals_[run.run_name.str()];
        t.seconds += run.cpu_accumulated_time;
        t.iterations += static_cast<double>(run.iterations);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::string text = "\nRatios of CPU time (this run):\n";
    for (const auto& [name, base] : ratios_) {
      const auto a = totals_.find(name);
      const auto b = totals_.find(base);
      if (a == totals_.end() || b == totals_.end() || b->second.seconds <= 0) continue;
      char line[256];
      (void)std::snprintf(line, sizeof line, "  %-24s / %-24s = %6.2f\n", name.c_str(), base.c_str(),
                          a->second.PerIteration() / b->second.PerIteration());
      text += line;
    }
    (void)std::fputs(text.c_str(), stdout);
  }

 private:
  struct Total {
    double seconds = 0;
    double iterations = 0;
    double PerIteration() const { return seconds / iterations; }
  };
  std::vector<std::pair<std::string, std::string>> ratios_;
  std::map<std::string, Total> totals_;
};

// Runs the benchmarks chosen on the command line and prints the ratios.
// Unless the command line says otherwise, each benchmark runs three times
// in an order shuffled with the others', so that a change of the machine's
// load during the run weighs on both sides of a ratio alike.
inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> ratios) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    repetitionsGiven = repetitionsGiven || std::string(argv[i]).starts_with("--benchmark_repetitions");
  std::string repetitions = "--benchmark_repetitions=3";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) args.insert(args.end(), {repetitions.data(), interleave.data()});
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qx::bench
