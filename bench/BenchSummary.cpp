/*
 * Holds run times and summary callbacks in two tables shared by the functions here. The callbacks
 * run only in PrintSummary, so the times they look up must be recorded before it.
 */
#include "bench/BenchSummary.h"

#include <cstdio>
#include <map>
#include <vector>

namespace bench {

namespace {
std::map<std::string, double>& Runs() {
  static std::map<std::string, double> runs;
  return runs;
}
// Built on first call, so another file's static initialiser can register a line whatever the
// initialisation order.
std::vector<SummaryLine>& Lines() {
  static std::vector<SummaryLine> lines;
  return lines;
}
}  // namespace

// Of repeated runs the fastest counts: the others were slowed by something else.
void RecordRun(const std::string& name, double secondsPerIteration) {
  // An existing entry is left alone here, so times 3, 2, 5 end as 2.
  auto [entry, added] = Runs().try_emplace(name, secondsPerIteration);
  if (!added && secondsPerIteration < entry->second) entry->second = secondsPerIteration;
}

std::optional<double> RunSeconds(const std::string& name) {
  const auto found = Runs().find(name);
  if (found == Runs().end()) return std::nullopt;
  return found->second;
}

bool AddSummaryLine(SummaryLine line) {
  Lines().push_back(std::move(line));
  return true;
}

void PrintSummary(std::ostream& out) {
  for (const SummaryLine& line : Lines()) out << line() << '\n';
}

std::string RatioLine(const std::string& label, const std::string& numerator,
                      const std::string& denominator, int decimals) {
  const auto top = RunSeconds(numerator);
  const auto bottom = RunSeconds(denominator);
  // A zero denominator also ends here, before the division.
  if (!top || !bottom || *bottom <= 0) return label + ": n/a";
  char value[64];
  std::snprintf(value, sizeof value, "%.*f", decimals, *top / *bottom);
  return label + ": " + value;
}

}  // namespace bench
