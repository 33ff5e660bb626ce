#pragma once
// Ctrl+C and SIGTERM while velmora-kit exports: they end the command after the export in
// progress, never in the middle of one.

namespace kitcli {

// Catches SIGINT and SIGTERM while it lives and puts the former handlers back after.
class StopSignals {
public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Whether a stop was asked for.
  static bool Asked();
  // A descriptor that becomes readable when a stop is asked for, for an event loop to watch.
  static int Descriptor();
};

}  // namespace kitcli
