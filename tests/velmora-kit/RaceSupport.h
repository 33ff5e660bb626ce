#pragma once
// What the tests that race or kill velmora-kit share: the program, its commands as argument
// lists, and the words it uses for a kit it waited for or put back.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/velmora-kit/Processes.h"

#ifndef VELMORA_KIT_PROGRAM
#error "VELMORA_KIT_PROGRAM must name the velmora-kit program"
#endif

namespace racetest {

using Bytes = std::vector<std::uint8_t>;

inline const std::string Program = VELMORA_KIT_PROGRAM;

// A picture of the BMP suite, by its name in the good set.
std::string Picture(const std::string& name);

// velmora-kit COMMAND OPTIONS... KITS...
std::vector<std::string> Command(const std::string& command, const std::vector<std::string>& options,
                                 const std::vector<std::filesystem::path>& kits);

std::vector<std::string> Lines(const std::string& text);

// Every entry of folder, by name.
std::set<std::string> Entries(const std::filesystem::path& folder);

// "<kit>: wrote <what>": what, or none for any other line.
std::optional<std::string> WroteWhat(const std::string& line, const std::filesystem::path& kit);

// "<kit>: nothing written: it already holds <what> as given": what, or none.
std::optional<std::string> AlreadyHeld(const std::string& line, const std::filesystem::path& kit);

// "<kit>: waiting for <holder> to finish with it": the holder, or none for any other line.
std::optional<std::string> WaitedFor(const std::string& line, const std::filesystem::path& kit);
// Whether all the run says on standard error is that it waited for kit, if anything.
bool SaidOnlyThatItWaited(const std::string& err, const std::filesystem::path& kit);
// How the holder names a velmora-kit process.
std::string HolderName(pid_t pid);

// What a command that found a stopped export's journal beside kit says, for a kit that held
// changed bytes other than before the export.
std::string PutBackNotice(const std::filesystem::path& kit, std::int64_t changed);

// Watches the kit's folder for the kit's journal, from the moment it is made.
class JournalWatch {
public:
  explicit JournalWatch(const std::filesystem::path& kit);
  ~JournalWatch();
  JournalWatch(const JournalWatch&) = delete;
  JournalWatch& operator=(const JournalWatch&) = delete;

  // Whether the journal was made, or removed, since the watch began or the last such
  // answer, waiting for it at most patience.
  bool Made(std::chrono::milliseconds patience);
  bool Removed(std::chrono::milliseconds patience);

private:
  bool WaitFor(std::uint32_t event, std::chrono::milliseconds patience);
  int fd_;
  std::string name_;
  std::deque<std::uint32_t> events_;  // read, not yet waited for
};

// For failure output: each process's status and output.
std::string Shown(const std::vector<Finished>& runs);
std::string Shown(const Finished& run);

}  // namespace racetest
