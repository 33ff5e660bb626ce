// Runs every registered benchmark, then prints the summary lines worked out from them.

#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/BenchSummary.h"

namespace {

// Shows the runs as usual and keeps each one's real time per iteration for the summary.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
  // Plain text, so the output reads the same in a terminal, a file or a log.
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
        bench::RecordRun(run.benchmark_name(),
                         run.real_accumulated_time / static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout.flush();
  bench::PrintSummary(std::cout);
  return 0;
}
