// velmora-kit run as several processes at once on one kit: exports racing each other,
// readers beside writers, and another program writing a byte of the kit during an export.
// Every kit ends as the exports would leave it run one after another in the order they
// finished, every status and message is true for that order, and nothing else is left
// beside the kit.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "image/KitRange.h"
#include "kit/FshDirectory.h"
#include "kit/KitJournal.h"
#include "kit/Qfs.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/RaceSupport.h"
#include "tests/velmora-kit/RecolourNotes.h"

namespace racetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Fixture;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// An export's own standard error, without its line about the images an own palette recolours,
// which the tests of export check.
Finished WithoutNotes(Finished run) {
  run.err = kittest::WithoutRecolourNotes(run.err);
  return run;
}

const char* const SampleKit = "kit/sample-kit.fsh";
const char* const KitName = "kit.fsh";
// Failing trials shown before a test gives up: one shows the fault, more only repeat it.
constexpr int ShownFailures = 3;
// The FSH header ends with a four-byte tag that nothing reads.
constexpr std::size_t FshTagAt = FshHeaderBytes - 4;

using Options = std::vector<std::string>;
using Order = std::vector<int>;

// The kit after each order of the exports run one after another on the sample kit, prefixes
// included: every state a race of them may leave.
struct Sequential {
  std::map<Order, Bytes> after;
  std::vector<std::string> wrote;  // what each export says it wrote
};

Sequential RunOneAfterAnother(const std::vector<Options>& exports, const Bytes& start, const fs::path& folder) {
  Sequential s;
  s.wrote.resize(exports.size());
  s.after[{}] = start;
  std::vector<Order> open{{}};
  const fs::path kit = folder / "one-after-another.fsh";
  while (!open.empty()) {
    const Order prefix = open.back();
    open.pop_back();
    for (int i = 0; i < int(exports.size()); ++i) {
      if (std::find(prefix.begin(), prefix.end(), i) != prefix.end()) continue;
      WriteBytes(kit, s.after.at(prefix));
      const Finished run = WithoutNotes(RunToEnd(Command("export", exports[std::size_t(i)], {kit})));
      EXPECT_TRUE(run.status == 0 && run.err.empty() && run.outLines.size() == 1) << Shown(run);
      if (run.outLines.empty()) continue;
      const auto wrote = WroteWhat(run.outLines[0].text, kit);
      EXPECT_TRUE(wrote) << Shown(run);
      s.wrote[std::size_t(i)] = wrote.value_or("");
      Order next = prefix;
      next.push_back(i);
      s.after[next] = ReadBytes(kit);
      open.push_back(next);
    }
  }
  fs::remove(kit);
  return s;
}

// Why the processes' kit and words are not those of running them one after another in an
// order they can have finished in; empty when they are. Each process prints what it wrote
// while it still holds the kit, so the rounds of those lines give the order, two lines of
// one round either way. A process that says it waits names the one that holds the kit,
// which finishes before it; the first to finish had nobody to wait for.
std::string Untrue(const Sequential& s, const fs::path& kit, const std::vector<Finished>& runs) {
  const std::size_t n = runs.size();
  std::string why;
  std::vector<long> rounds(n, -1);
  std::vector<std::optional<std::string>> holders(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Finished& run = runs[i];
    const auto wrote = run.outLines.size() == 1 ? WroteWhat(run.outLines[0].text, kit) : std::nullopt;
    if (run.status != 0 || wrote != s.wrote[i])
      why += "process " + std::to_string(run.pid) + " did not say it wrote " + s.wrote[i] + "\n";
    if (!run.outLines.empty()) rounds[i] = run.outLines[0].round;
    if (run.err.empty()) continue;
    const auto holder = WaitedFor(run.err.substr(0, run.err.size() - 1), kit);
    if (!holder || !run.err.ends_with('\n'))
      why += "process " + std::to_string(run.pid) + " said more than that it waited\n";
    holders[i] = holder.value_or("");
  }
  if (!why.empty()) return why;

  const Bytes final = ReadBytes(kit);
  std::string matches;
  Order order(n);
  std::iota(order.begin(), order.end(), 0);
  do {
    if (s.after.at(order) != final) continue;
    for (int i : order) matches += " " + std::to_string(runs[std::size_t(i)].pid);
    matches += "\n";
    bool fits = true;
    for (std::size_t p = 0; p < n && fits; ++p) {
      const std::size_t i = std::size_t(order[p]);
      for (std::size_t q = p + 1; q < n; ++q) fits = fits && rounds[i] <= rounds[std::size_t(order[q])];
      if (!holders[i]) continue;
      bool named = *holders[i] == "another program" && p > 0;
      for (std::size_t q = 0; q < p; ++q) named = named || *holders[i] == HolderName(runs[std::size_t(order[q])].pid);
      fits = fits && named;
    }
    if (fits) return {};
  } while (std::next_permutation(order.begin(), order.end()));
  return "the kit is what no order they can have finished in leaves, with what they said about waiting; it is "
         "what these orders leave:\n" + (matches.empty() ? " none\n" : matches);
}

struct RaceCase {
  const char* name;
  bool packed;                   // the sample kit stored QFS-compressed, written whole
  std::vector<Options> exports;  // one process each
  int trials;
  int together;  // trials run at once, each on a kit of its own
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

class ExportRace : public testing::TestWithParam<RaceCase> {};

TEST_P(ExportRace, EndsAsTheExportsOneAfterAnotherInTheOrderTheyFinished) {
  const RaceCase& c = GetParam();
  TempDir dir;
  Bytes original = ReadBytes(Fixture(SampleKit));
  if (c.packed) {
    Bytes packed;
    ASSERT_TRUE(QfsPack(original, {}, packed));
    original = packed;
  }
  const Sequential s = RunOneAfterAnother(c.exports, original, dir.Path());
  ASSERT_FALSE(HasFailure());
  std::set<Bytes> ends;
  for (const auto& [order, bytes] : s.after)
    if (order.size() == c.exports.size()) ends.insert(bytes);
  ASSERT_GT(ends.size(), 1u) << "the order the exports run in must show in the kit";

  int failures = 0;
  for (int first = 0; first < c.trials && failures < ShownFailures; first += c.together) {
    Launch launch;
    std::vector<fs::path> folders;
    for (int t = first; t < std::min(c.trials, first + c.together); ++t) {
      folders.push_back(dir / ("trial-" + std::to_string(t)));
      fs::create_directory(folders.back());
      WriteBytes(folders.back() / KitName, original);
      for (const Options& options : c.exports) launch.Add(Command("export", options, {folders.back() / KitName}));
    }
    std::vector<Finished> all = launch.Wait();
    for (Finished& run : all) run = WithoutNotes(run);
    for (std::size_t t = 0; t < folders.size(); ++t) {
      const std::vector<Finished> runs(all.begin() + std::ptrdiff_t(t * c.exports.size()),
                                       all.begin() + std::ptrdiff_t((t + 1) * c.exports.size()));
      const std::string why = Untrue(s, folders[t] / KitName, runs);
      EXPECT_EQ(why, "") << folders[t].filename() << "\n" << Shown(runs);
      EXPECT_EQ(Entries(folders[t]), std::set<std::string>{KitName}) << "nothing is left beside the kit";
      failures += !why.empty() || Entries(folders[t]).size() != 1;
      fs::remove_all(folders[t]);
    }
  }
}

// Each writes different bytes over the same slots or changes the colours another matches
// to, so that a lost or half undone export shows.
const RaceCase RaceCases[] = {
    {"TwoFrontsInTheKitsColours", false,
     {{"--front", Picture("pal8.bmp")}, {"--front", Picture("pal8gs.bmp")}},
     240, 6},
    {"AnOwnPaletteFrontAgainstABack", false,
     {{"--front", Picture("pal8.bmp"), "--palette", "front"}, {"--back", Picture("pal8gs.bmp")}},
     240, 6},
    {"FourExportsInBothModes", false,
     {{"--front", Picture("pal8.bmp"), "--palette", "front"},
      {"--back", Picture("pal8gs.bmp")},
      {"--sleeve", Picture("pal8nonsquare.bmp"), "--palette", "sleeve"},
      {"--front", Picture("pal8gs.bmp"), "--back", Picture("pal8nonsquare.bmp")}},
     120, 3},
    {"AnOwnPaletteFrontAgainstABackInACompressedKit", true,
     {{"--front", Picture("pal8.bmp"), "--palette", "front"}, {"--back", Picture("pal8gs.bmp")}},
     120, 6},
};

INSTANTIATE_TEST_SUITE_P(Processes, ExportRace, testing::ValuesIn(RaceCases),
                         [](const testing::TestParamInfo<RaceCase>& info) { return info.param.name; });

// Exports of two pictures with their own palettes, each of which leaves the kit the same
// whatever it held before, so that the kit is only ever the original or one of the two
// results: extract and info --json run over and over beside them take out one of those
// states whole, never the palette of one with the pixels of another.
TEST(ReadersBesideWriters, TakeOutOnlyWholeKits) {
  constexpr int Extractors = 3;
  constexpr int ExtractsEach = 150, InfoRuns = 150;
  TempDir dir;
  const fs::path folder = dir / "kits", kit = folder / KitName;
  fs::create_directory(folder);
  const std::vector<Options> writers = {{"--front", Picture("pal8.bmp"), "--palette", "front"},
                                        {"--front", Picture("pal8gs.bmp"), "--palette", "front"}};
  std::vector<Bytes> states = {ReadBytes(Fixture(SampleKit))};
  for (const Options& options : writers) {
    WriteBytes(kit, states.front());
    ASSERT_EQ(RunToEnd(Command("export", options, {kit})).status, 0);
    states.push_back(ReadBytes(kit));
  }
  WriteBytes(kit, states[2]);
  ASSERT_EQ(RunToEnd(Command("export", writers[0], {kit})).status, 0);
  ASSERT_EQ(ReadBytes(kit), states[1]) << "an own-palette export leaves the same kit after any other";

  // What a reader takes out of each state, read from the same name.
  struct TakenOut {
    std::map<std::string, Bytes> pictures;
    std::string info;
  };
  const auto extract = [&](const fs::path& into, TakenOut& taken) {
    const Finished run = RunToEnd(Command("extract", {"-o", into.string()}, {kit}));
    for (const auto& entry : fs::directory_iterator(into)) taken.pictures[entry.path().filename().string()] = ReadBytes(entry);
    fs::remove_all(into);
    return run;
  };
  std::vector<TakenOut> wholes(states.size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    WriteBytes(kit, states[i]);
    ASSERT_EQ(extract(dir / "whole", wholes[i]).status, 0);
    ASSERT_EQ(wholes[i].pictures.size(), KitLayout.size());
    wholes[i].info = RunToEnd(Command("info", {"--json"}, {kit})).out;
  }
  WriteBytes(kit, states.front());

  std::mutex mutex;
  std::map<std::string, std::pair<int, std::string>> untrue;  // how many of each, and the first
  const auto report = [&](const std::string& what, const Finished& run) {
    const std::lock_guard<std::mutex> hold(mutex);
    if (untrue[what].first++ == 0) untrue[what].second = Shown(run);
  };
  std::atomic<int> reading = Extractors + 1;
  std::atomic<int> exported = 0;
  std::vector<std::thread> threads;
  for (const Options& options : writers)
    threads.emplace_back([&, options] {
      while (reading > 0) {
        const Finished run = WithoutNotes(RunToEnd(Command("export", options, {kit})));
        bool waitedOnly = true;
        for (const std::string& line : Lines(run.err)) waitedOnly = waitedOnly && WaitedFor(line, kit);
        // An export that finds its own result there (the same writer twice in a row) says so.
        const bool said = run.outLines.size() == 1 &&
                          (WroteWhat(run.outLines[0].text, kit) || AlreadyHeld(run.outLines[0].text, kit));
        if (run.status != 0 || !said || !waitedOnly)
          report("an export", run);
        ++exported;
      }
    });
  for (int e = 0; e < Extractors; ++e)
    threads.emplace_back([&, e] {
      for (int n = 0; n < ExtractsEach; ++n) {
        TakenOut taken;
        const Finished run = extract(dir / ("extract-" + std::to_string(e) + "-" + std::to_string(n)), taken);
        const bool whole = std::any_of(wholes.begin(), wholes.end(), [&](const TakenOut& w) { return w.pictures == taken.pictures; });
        if (run.status != 0 || !SaidOnlyThatItWaited(run.err, kit) || !whole)
          report("an extract that took out no whole kit", run);
      }
      --reading;
    });
  threads.emplace_back([&] {
    for (int n = 0; n < InfoRuns; ++n) {
      const Finished run = RunToEnd(Command("info", {"--json"}, {kit}));
      const bool whole = std::any_of(wholes.begin(), wholes.end(), [&](const TakenOut& w) { return w.info == run.out; });
      if (run.status != 0 || !SaidOnlyThatItWaited(run.err, kit) || !whole) report("an info that saw no whole kit", run);
    }
    --reading;
  });
  for (std::thread& thread : threads) thread.join();

  for (const auto& [what, seen] : untrue) ADD_FAILURE() << seen.first << " times " << what << ", the first:\n" << seen.second;
  const Bytes final = ReadBytes(kit);
  EXPECT_TRUE(final == states[1] || final == states[2]);
  EXPECT_EQ(Entries(folder), std::set<std::string>{KitName});
  std::cout << Extractors * ExtractsEach << " extracts and " << InfoRuns << " info runs beside " << exported
            << " exports\n";
}

// Another program writes one byte outside every slot, in the kit's header or in the 16
// bytes before the palette, while an export runs: at a random moment of the whole command,
// or soon after the export's journal appears, while it writes. The byte stays in every
// case; the export either wrote everything (and says so) or nothing of it stayed, and then
// it says whether it wrote nothing or took back what it wrote, never that the kit is as it
// was, which it is not.
TEST(AnotherProgramsWrite, StaysAndTheMessageSaysWhatTheKitHolds) {
  constexpr int Trials = 200;
  constexpr auto Patience = 10s;
  TempDir dir;
  const fs::path kit = dir / KitName;
  const Options options = {"--front", Picture("pal8.bmp"), "--palette", "front"};
  const Bytes original = ReadBytes(Fixture(SampleKit));
  std::vector<std::size_t> spots;
  for (std::size_t at = FshTagAt; at < FshHeaderBytes; ++at) spots.push_back(at);
  for (std::size_t at = KitPaletteOffset - FshEntryHeaderBytes; at < std::size_t(KitPaletteOffset); ++at)
    spots.push_back(at);

  // The export alone: what it writes, how long the command takes and how long its journal
  // stands.
  WriteBytes(kit, original);
  std::chrono::nanoseconds command{}, journal{};
  Bytes written;
  for (int i = 0; i < 5; ++i) {
    WriteBytes(kit, original);
    JournalWatch watch(kit);
    const auto start = std::chrono::steady_clock::now();
    Launch launch;
    launch.Add(Command("export", options, {kit}));
    launch.Release();
    ASSERT_TRUE(watch.Made(Patience));
    const auto made = std::chrono::steady_clock::now();
    ASSERT_TRUE(watch.Removed(Patience));
    journal = std::max(journal, std::chrono::steady_clock::now() - made);
    ASSERT_EQ(launch.Wait().front().status, 0);
    command = std::max(command, std::chrono::steady_clock::now() - start);
    written = ReadBytes(kit);
  }
  for (std::size_t at : spots) ASSERT_EQ(written[at], original[at]) << "byte " << at << " is outside the writes";

  std::mt19937 random(20261223);
  std::map<std::string, int> outcomes;
  int failures = 0;
  for (int t = 0; t < Trials && failures < ShownFailures; ++t) {
    const bool whileWriting = t % 2 == 1;
    const std::size_t spot = spots[random() % spots.size()];
    const std::uint8_t theirs = std::uint8_t(original[spot] ^ (1 + random() % 255));
    const auto delay = std::chrono::nanoseconds(
        std::uniform_int_distribution<std::int64_t>(0, (whileWriting ? journal : command).count())(random));
    WriteBytes(kit, original);
    JournalWatch watch(kit);
    Launch launch;
    launch.Add(Command("export", options, {kit}));
    launch.Release();
    if (whileWriting) watch.Made(Patience);
    std::this_thread::sleep_for(delay);
    const int other = open(kit.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(pwrite(other, &theirs, 1, off_t(spot)), 1);
    close(other);
    const Finished run = WithoutNotes(launch.Wait().front());

    Bytes final = ReadBytes(kit);
    const bool kept = final.size() == original.size() && final[spot] == theirs;
    if (kept) final[spot] = original[spot];
    const std::string lead = kit.string() + ": Could not write to " + kit.string() + ": ";
    const std::string err = run.err.ends_with('\n') ? run.err.substr(0, run.err.size() - 1) : run.err;
    std::string outcome = "untrue";
    if (run.status == 0 && final == written && run.err.empty() && run.outLines.size() == 1 &&
        WroteWhat(run.outLines[0].text, kit))
      outcome = "written";
    else if (run.status == 1 && final == original && run.out.empty() && err.find('\n') == std::string::npos) {
      if (err == lead + "another program changed the file during the export. Velmora wrote nothing to it.")
        outcome = "nothing written";
      else if (err.starts_with(lead + "read back, the file differs from what was written at byte ") &&
               err.ends_with(". Velmora took back what it had written, but 1 bytes of the file differ from what "
                             "the export found: another program changed them meanwhile."))
        outcome = "taken back";
    }
    ++outcomes[outcome];
    const bool fine = kept && outcome != "untrue" && Entries(dir.Path()) == std::set<std::string>{KitName};
    EXPECT_TRUE(fine) << "byte " << spot << (whileWriting ? " written while the export wrote" : " written")
                      << " after " << delay.count() << " ns: " << (kept ? "kept" : "lost") << "\n" << Shown(run);
    failures += !fine;
  }
  for (const auto& [outcome, count] : outcomes) std::cout << count << " " << outcome << "\n";
}

}  // namespace
}  // namespace racetest
