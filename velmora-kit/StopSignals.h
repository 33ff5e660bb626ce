#pragma once
// Ctrl+C and SIGTERM while velmora-kit works: they end the command after the work in
// progress (the kit it is on), never in the middle of it, and the command ends with its own
// status.

namespace kitcli {

// Catches SIGINT and SIGTERM while it lives and puts the former handlers back after. A
// command's scope inside one that the program set up for the whole process does nothing,
// so that a signal that came before the command began is not lost.
class StopSignals {
public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Catches them from now until the process ends, first thing in main: a signal that
  // comes after the command has finished no longer ends the process with its own status.
  static void CatchForTheProcess();
  // Whether a stop was asked for.
  static bool Asked();
  // A descriptor that becomes readable when a stop is asked for, for an event loop to watch.
  static int Descriptor();

private:
  bool installed_ = false;
};

}  // namespace kitcli
