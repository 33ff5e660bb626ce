#include "tests/velmora-kit/KitProgram.h"

#include <unistd.h>

#include <QDeadlineTimer>

#include <csignal>

#include "velmora-kit/FileNames.h"

#ifndef VELMORA_KIT_PROGRAM
#error "VELMORA_KIT_PROGRAM must name the velmora-kit program"
#endif

namespace kittest {

Program::Program(const std::vector<std::string>& args) : Program(ProgramStart{args, {}, {}, false, false}) {}

Program::Program(const ProgramStart& start) {
  QStringList arguments;
  // QProcess hands each argument over through QFile::encodeName, which cannot give back a
  // name that is not UTF-8: such names are passed by the test through the file system.
  for (const std::string& arg : start.args) arguments << QString::fromStdString(arg);
  if (!start.outputFile.empty()) process_.setStandardOutputFile(QString::fromStdString(start.outputFile));
  // The program starts as from a terminal, whatever the test inherited: a test run in the
  // background of a script has SIGINT ignored, which the program would keep.
  process_.setChildProcessModifier([blockStops = start.blockStops, waitingStop = start.waitingStop] {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!blockStops) return;
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    // Blocked, it stays pending through exec: there before the program's first step, however
    // late the test would have sent it.
    if (waitingStop) ::kill(::getpid(), waitingStop);
  });
  process_.start(VELMORA_KIT_PROGRAM, arguments);
  process_.waitForStarted();
  if (!start.input.empty()) process_.write(start.input.data(), qint64(start.input.size()));
  if (!start.keepInputOpen) process_.closeWriteChannel();
}

Program::~Program() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
}

bool Program::WaitFor(const std::string& text, int count) {
  QDeadlineTimer deadline(Patience);
  for (;;) {
    out += process_.readAllStandardOutput().toStdString();
    if (Count(text) >= count) return true;
    if (deadline.hasExpired() || (process_.state() == QProcess::NotRunning && !process_.bytesAvailable()))
      return false;
    process_.waitForReadyRead(100);
  }
}

void Program::Signal(int signal) { ::kill(pid_t(process_.processId()), signal); }

int Program::StopWith(int signal) {
  if (signal) Signal(signal);
  if (!process_.waitForFinished(int(std::chrono::milliseconds(Patience).count()))) return -1;
  out += process_.readAllStandardOutput().toStdString();
  err += process_.readAllStandardError().toStdString();
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int Program::Count(const std::string& text) const {
  int count = 0;
  for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++count;
  return count;
}

}  // namespace kittest
