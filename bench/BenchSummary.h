#pragma once
// What the benchmark program prints after its runs: each run's time is recorded by name,
// and summary lines registered by any benchmark file are worked out from those times.

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace bench {

// Keeps the fastest time of each name over repeated runs.
void RecordRun(const std::string& name, double secondsPerIteration);
// The recorded time of a run, or nothing when it did not run (filtered out, failed).
std::optional<double> RunSeconds(const std::string& name);

// A line of the closing summary; printed in the order registered. Returns true so that a
// file can register at static initialisation.
using SummaryLine = std::function<std::string()>;
bool AddSummaryLine(SummaryLine line);
void PrintSummary(std::ostream& out);

// "label: value" with the value as the ratio of two recorded runs, or "n/a".
std::string RatioLine(const std::string& label, const std::string& numerator,
                      const std::string& denominator, int decimals);

}  // namespace bench
