#pragma once
// Programs run as processes of their own, for the tests that race them against each other
// or kill them: started together behind a gate, their output read as it comes, each line of
// standard output stamped with the round of reading it arrived in, so that the order in which
// processes printed shows. Free of Qt.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace racetest {

struct StampedLine {
  std::string text;
  long round;  // lines of two processes read in the same round came in an unknown order
};

struct Finished {
  pid_t pid = -1;
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
  std::vector<StampedLine> outLines;
};

inline constexpr int KilledBy(int signal) { return 128 + signal; }

// Processes that start together: each is forked at once and waits at the gate; Release lets
// all of them run their programs at the same moment.
class Launch {
public:
  Launch() = default;
  ~Launch();
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // The process's id; args[0] is the program.
  pid_t Add(const std::vector<std::string>& args);
  void Release();
  // Sends signal to every process still running.
  void Signal(int signal);
  // Reads every output to its end and waits for each process, in the order they were added.
  std::vector<Finished> Wait();

private:
  struct Child {
    pid_t pid;
    int out, err;
  };
  std::vector<Child> children_;
  int gate_[2] = {-1, -1};
};

// Runs one program to its end.
Finished RunToEnd(const std::vector<std::string>& args);

}  // namespace racetest
