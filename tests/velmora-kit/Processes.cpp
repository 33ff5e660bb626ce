/*
 * Forks programs that wait on a shared pipe, the gate, until one byte for each of them is written,
 * then collects what they print and how they end. Add prepares a process, Release opens the gate,
 * and Wait, which releases first if nobody has, reads all outputs through poll before reaping.
 * Wait leaves the Launch empty, so the destructor's kill and wait then find nothing to do.
 */
#include "tests/velmora-kit/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace racetest {

namespace {

void MakePipe(int (&ends)[2]) {
  // Close-on-exec keeps stray pipe ends out of the programs; an inherited write end would hold
  // back the end of output.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

// Splits what came in this round into lines, keeping an unfinished line for later rounds.
void TakeLines(std::string& partial, const std::string& chunk, long round, std::vector<StampedLine>& lines) {
  partial += chunk;
  for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
    lines.push_back({partial.substr(0, end), round});
    // A line cut between two reads gets the round in which its newline came.
    partial.erase(0, end + 1);
  }
}

}  // namespace

Launch::~Launch() {
  Signal(SIGKILL);
  Wait();
}

pid_t Launch::Add(const std::vector<std::string>& args) {
  if (gate_[0] < 0) MakePipe(gate_);
  int out[2], err[2];
  MakePipe(out);
  MakePipe(err);
  // Everything the child needs is made before the fork: it may only make system calls.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // One byte of the gate for each process; a failed read would start it early, no worse.
    char go;
    while (::read(gate_[0], &go, 1) < 0 && errno == EINTR) {
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  children_.push_back({pid, out[0], err[0]});
  return pid;
}

void Launch::Release() {
  if (gate_[1] < 0) return;
  const std::string bytes(children_.size(), 'g');
  // The parent still holds the read end, so this write raises no SIGPIPE even when the children
  // are already killed.
  if (::write(gate_[1], bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    throw std::runtime_error("the gate did not open");
  ::close(gate_[1]);
  ::close(gate_[0]);
  gate_[0] = gate_[1] = -1;
}

void Launch::Signal(int signal) {
  for (const Child& child : children_) ::kill(child.pid, signal);
}

std::vector<Finished> Launch::Wait() {
  Release();
  std::vector<Finished> finished(children_.size());
  std::vector<std::string> partial(children_.size());
  std::vector<pollfd> fds;
  // Child c has its output at 2c and its errors at 2c + 1; the loop below relies on this.
  for (const Child& child : children_) {
    fds.push_back({child.out, POLLIN, 0});
    fds.push_back({child.err, POLLIN, 0});
  }
  std::size_t open = fds.size();
  char buffer[4096];
  for (long round = 0; open > 0; ++round) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the slot stays and the numbering holds.
        fds[i].fd = -1;
        --open;
        continue;
      }
      Finished& f = finished[i / 2];
      const std::string chunk(buffer, std::size_t(got));
      if (i % 2 == 0) {
        TakeLines(partial[i / 2], chunk, round, f.outLines);
        f.out += chunk;
      } else {
        f.err += chunk;
      }
    }
  }
  // Reaping comes after reading: a process blocked on a full pipe would never end.
  for (std::size_t c = 0; c < children_.size(); ++c) {
    int status = 0;
    while (::waitpid(children_[c].pid, &status, 0) < 0 && errno == EINTR) {
    }
    finished[c].pid = children_[c].pid;
    // A process ended by SIGKILL, signal 9, gives 137.
    finished[c].status = WIFEXITED(status) ? WEXITSTATUS(status) : KilledBy(WTERMSIG(status));
    // Last text without a newline belongs to no round, hence -1.
    if (!partial[c].empty()) finished[c].outLines.push_back({partial[c], -1});
  }
  children_.clear();
  return finished;
}

Finished RunToEnd(const std::vector<std::string>& args) {
  Launch launch;
  launch.Add(args);
  return launch.Wait().front();
}

}  // namespace racetest
