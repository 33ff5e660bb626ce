#pragma once
// velmora-kit run as its own program, for what only a process shows: signals, the watch
// over time, the real standard streams.

#include <QProcess>

#include <chrono>
#include <string>
#include <vector>

namespace kittest {

// Long enough for a sanitised build on a busy machine; nothing waits for it to pass.
inline constexpr auto Patience = std::chrono::seconds(120);

struct ProgramStart {
  std::vector<std::string> args;  // after the program's name, each as the system's bytes
  std::string input;              // written to its standard input, which is then closed
  std::string outputFile;         // its standard output goes here instead of a pipe
  bool blockStops = false;        // started with SIGINT and SIGTERM blocked
  bool keepInputOpen = false;     // its standard input stays open, with nothing more to come
  int waitingStop = 0;            // with blockStops: this signal already waits when it begins
};

// The program's standard output, read as it comes.
class Program {
public:
  explicit Program(const std::vector<std::string>& args);
  explicit Program(const ProgramStart& start);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits until the output holds text count times; false when it never does.
  bool WaitFor(const std::string& text, int count = 1);
  // Sends signal (none: 0) and waits for the program to end; its exit status, or -1 when it
  // did not end of itself.
  int StopWith(int signal);
  int Finish() { return StopWith(0); }
  void Signal(int signal);

  std::string out, err;

private:
  int Count(const std::string& text) const;
  QProcess process_;
};

}  // namespace kittest
