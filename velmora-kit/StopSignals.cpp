#include "velmora-kit/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <utility>

namespace kitcli {

namespace {

std::atomic<bool> asked{false};
bool forTheProcess = false;
int wakeUp[2] = {-1, -1};
struct sigaction previousInt {}, previousTerm {};

void OnSignal(int) {
  asked = true;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[1], &byte, 1);
}

void Install(bool keepIgnored) {
  if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const auto& [signal, previous] : {std::pair{SIGINT, &previousInt}, std::pair{SIGTERM, &previousTerm}}) {
    ::sigaction(signal, nullptr, previous);
    // A program started with the signal ignored (a job in the background of a script) keeps
    // it so, as its parent asked.
    if (keepIgnored && previous->sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

StopSignals::StopSignals() {
  if (forTheProcess) return;
  installed_ = true;
  asked = false;
  Install(false);
  // A signal of an earlier command in this process must not end this one.
  char stale[64];
  if (wakeUp[0] >= 0)
    while (::read(wakeUp[0], stale, sizeof stale) > 0) {
    }
}

StopSignals::~StopSignals() {
  if (!installed_) return;
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

void StopSignals::CatchForTheProcess() {
  forTheProcess = true;
  Install(true);
  // A program started with the signals blocked (as some supervisors and threads leave them)
  // could not be stopped at all; a signal that is waiting is taken now, as a stop.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

bool StopSignals::Asked() { return asked; }

int StopSignals::Descriptor() { return wakeUp[0]; }

}  // namespace kitcli
