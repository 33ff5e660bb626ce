/*
 * Builds argument lists for the program under test, takes apart the lines it prints, and follows a
 * kit's journal through inotify. The line readers share Between, which demands the exact wording
 * around the variable part, so a message worded otherwise counts as no match. A JournalWatch has
 * to exist before the process it observes is started, since inotify reports only what happens
 * after the watch is added.
 */
#include "tests/velmora-kit/RaceSupport.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

#include "kit/KitJournal.h"
#include "tests/support/TestSupport.h"

namespace racetest {

std::string Picture(const std::string& name) { return testsupport::Fixture("bmpsuite/g/" + name).string(); }

std::vector<std::string> Command(const std::string& command, const std::vector<std::string>& options,
                                 const std::vector<std::filesystem::path>& kits) {
  std::vector<std::string> args{Program, command};
  args.insert(args.end(), options.begin(), options.end());
  for (const auto& kit : kits) args.push_back(kit.string());
  return args;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // Without a closing newline find gives npos, which min cuts to the text's size: "a\nb" and
    // "a\nb\n" both give two lines, and empty text gives none.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

namespace {

std::optional<std::string> Between(const std::string& line, const std::string& lead, const std::string& tail) {
  // The length test stops lead and tail from sharing characters: "abcd" starts with "abc" and ends
  // with "cd", but 4 < 5 rejects it, where the length passed to substr would otherwise wrap
  // around.
  if (line.size() < lead.size() + tail.size() || !line.starts_with(lead) || !line.ends_with(tail)) return std::nullopt;
  return line.substr(lead.size(), line.size() - lead.size() - tail.size());
}

}  // namespace

std::optional<std::string> WroteWhat(const std::string& line, const std::filesystem::path& kit) {
  return Between(line, kit.string() + ": wrote ", "");
}

std::optional<std::string> AlreadyHeld(const std::string& line, const std::filesystem::path& kit) {
  return Between(line, kit.string() + ": nothing written: it already holds ", " as given");
}

std::optional<std::string> WaitedFor(const std::string& line, const std::filesystem::path& kit) {
  return Between(line, kit.string() + ": waiting for ", " to finish with it");
}

bool SaidOnlyThatItWaited(const std::string& err, const std::filesystem::path& kit) {
  for (const std::string& line : Lines(err))
    if (!WaitedFor(line, kit)) return false;
  // Lines hides whether the last line was ended, so a message cut off before its newline is caught
  // here.
  return err.empty() || err.ends_with('\n');
}

std::string HolderName(pid_t pid) { return "velmora-kit, process " + std::to_string(pid); }

std::string PutBackNotice(const std::filesystem::path& kit, std::int64_t changed) {
  if (changed == 0)
    return kit.string() + ": an export into it was stopped before it had begun to write; the kit is as it was.";
  return kit.string() + ": an export into it was stopped before it had finished; Velmora put back the " +
         std::to_string(changed) + " bytes it had changed, so the kit is as it was before that export.";
}

JournalWatch::JournalWatch(const std::filesystem::path& kit)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(KitJournalName(kit.filename().string())) {
  // The journal is made under a name of its own and renamed to its name once whole.
  inotify_add_watch(fd_, kit.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE);
}

JournalWatch::~JournalWatch() { close(fd_); }

bool JournalWatch::Made(std::chrono::milliseconds patience) { return WaitFor(IN_CREATE | IN_MOVED_TO, patience); }
bool JournalWatch::Removed(std::chrono::milliseconds patience) { return WaitFor(IN_DELETE, patience); }

// Events of another kind ahead of the match are dropped for good, so ask for Made before Removed:
// the reverse order discards the creation.
bool JournalWatch::WaitFor(std::uint32_t event, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    while (!events_.empty()) {
      const bool match = events_.front() & event;
      events_.pop_front();
      if (match) return true;
    }
    alignas(inotify_event) char buffer[4096];
    // The descriptor is non-blocking, so an empty queue returns -1 at once and the loop below is
    // skipped.
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len > 0 && name_ == e->name) events_.push_back(e->mask);
      // Records vary in length, as the padded name follows the fixed part; the step must cover
      // both.
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // Tested after the read, so that even zero patience sees events already queued.
    if (events_.empty() && left.count() <= 0) return false;
    // Sleeps only when the read brought nothing, for at most the time left; the queue is then read
    // once more before giving up.
    if (got <= 0) {
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, int(std::max<std::int64_t>(left.count(), 0)));
    }
  }
}

std::string Shown(const Finished& run) {
  std::string text = "process " + std::to_string(run.pid) + ", status " + std::to_string(run.status) + "\n";
  for (const StampedLine& line : run.outLines)
    text += "  out (round " + std::to_string(line.round) + "): " + line.text + "\n";
  if (!run.err.empty()) text += "  err: " + run.err;
  return text;
}

std::string Shown(const std::vector<Finished>& runs) {
  std::string text;
  for (const Finished& run : runs) text += Shown(run);
  return text;
}

}  // namespace racetest
