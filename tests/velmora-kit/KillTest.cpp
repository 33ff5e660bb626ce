// velmora-kit killed with SIGKILL in the middle of a batch: at each file operation in turn
// (the command runs in a child process whose fault seam kills it there), at each operation
// of the next command's putting back, and the program itself at random moments. Whatever
// the moment, the next command finds every kit as it was or completely written, says what
// it put back, and leaves no journal.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/KitCommit.h"
#include "kit/KitJournal.h"
#include "kit/Qfs.h"
#include "platform/Seams.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/RaceSupport.h"
#include "velmora-kit/VelmoraKit.h"

namespace racetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Fixture;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

const char* const SampleKit = "kit/sample-kit.fsh";
constexpr auto Patience = 10s;
constexpr int ShownFailures = 3;
constexpr int SampledEnds = 10;

// Runs velmora-kit in this process, which is a child of the test's, on its own Qt
// application and with its output dropped; its exit status.
int RunInChild(const std::vector<std::string>& args) {
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, STDOUT_FILENO);
  dup2(quiet, STDERR_FILENO);
  static int argc = 1;
  static char name[] = "velmora-kit";
  static char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  std::istringstream in;
  std::ostringstream out, err;
  kitcli::Console console{in, out, err};
  return kitcli::RunVelmoraKit(kitcli::ArgumentsOf(args), console);
}

// Runs velmora-kit in a child process of this one, killed with SIGKILL at its file operation
// number killAt (0: never); the child's status as Finished gives it. With operations, the
// number of file operations of a run that ended by itself.
int RunKilledAt(const std::vector<std::string>& args, int killAt, int* operations = nullptr) {
  int count[2];
  if (pipe2(count, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::atomic<int> seen = 0;  // the kits are written on several threads
    SetFileFaultHandler([&](FileOperation, const std::string&) {
      if (++seen == killAt) raise(SIGKILL);
      return 0;
    });
    const int status = RunInChild(args);
    const int operations = seen;
    if (write(count[1], &operations, sizeof operations) != sizeof operations) _exit(126);
    _exit(status);
  }
  close(count[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (operations && read(count[0], operations, sizeof *operations) != sizeof *operations) *operations = -1;
  close(count[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : KilledBy(WTERMSIG(status));
}

// A kit a kill left part written, which of the batch's kits it is, and the journal beside it.
struct PartWritten {
  std::size_t Kit = 0;
  Bytes Journal;
};
using PartsWritten = std::map<Bytes, PartWritten>;

class KilledBatch : public testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(folder);
    for (int i = 0; i < Kits; ++i) kits.push_back(folder / ("kit-" + std::to_string(i) + ".fsh"));
    Start(ReadBytes(Fixture(SampleKit)));
  }

  // Every kit holds start, and exported what the batch makes of it.
  void Start(const Bytes& start) {
    original = start;
    WriteBytes(kits[0], original);
    ASSERT_EQ(RunToEnd(Command("export", options, {kits[0]})).status, 0);
    exported = ReadBytes(kits[0]);
    Reset();
  }

  // The kits keep their files, which the journals a kill leaves name, and are written over.
  void Reset() {
    for (const auto& entry : fs::directory_iterator(folder))
      if (std::find(kits.begin(), kits.end(), entry.path()) == kits.end()) fs::remove(entry.path());
    for (const fs::path& kit : kits) WriteBytes(kit, original);
  }

  // What the kill left, and the next command, which must put it right: every kit whole,
  // those with a journal as they were before, a notice for each that says how many bytes
  // were put back, and no journal after. The batch begins its kits in their order, several
  // at once: the kits it was still on when killed (those with a journal, and those as they
  // were before the last kit it wrote or began to write) are no more than it has threads.
  // Whether all of that holds; each kit left part written is kept in partWritten for the
  // caller, with its journal and which kit it is (a journal puts back only its own file).
  bool NextCommandFindsEveryKitWhole(const std::string& when, PartsWritten* partWritten = nullptr) {
    std::vector<Bytes> left;
    std::vector<bool> journaled;
    std::vector<std::string> notices;
    for (const fs::path& kit : kits) {
      left.push_back(ReadBytes(kit));
      journaled.push_back(fs::exists(KitJournalName(kit.string())));
      if (!journaled.back()) continue;
      notices.push_back(PutBackNotice(kit, ChangedBytes(left.back(), original)));
      if (partWritten && left.back() != original && left.back() != exported)
        partWritten->emplace(left.back(), PartWritten{left.size() - 1, ReadBytes(KitJournalName(kit.string()))});
    }
    const Finished next = RunToEnd(Command("info", {}, kits));
    // Each notice is a line about its kit; the command's closing count of kits is not.
    std::vector<std::string> aboutKits;
    for (const std::string& line : Lines(next.err))
      if (line.starts_with(folder.string())) aboutKits.push_back(line);
    bool whole = next.status == 0 && aboutKits == notices;
    std::size_t lastTouched = 0;  // one past the last kit written or begun
    for (std::size_t i = 0; i < kits.size(); ++i)
      if (journaled[i] || left[i] != original) lastTouched = i + 1;
    std::size_t inProgress = 0;
    for (std::size_t i = 0; i < kits.size(); ++i) {
      const Bytes now = ReadBytes(kits[i]);
      if (journaled[i])
        whole = whole && now == original;
      else
        whole = whole && now == left[i] && (now == original || now == exported);
      inProgress += journaled[i] || (i < lastTouched && left[i] == original);
    }
    whole = whole && inProgress <= std::max(1u, std::thread::hardware_concurrency());
    std::set<std::string> names;
    for (const fs::path& kit : kits) names.insert(kit.filename().string());
    whole = whole && Entries(folder) == names;
    EXPECT_TRUE(whole) << when << ": the next command\n" << Shown(next);
    return whole;
  }

  // The batch killed at each of its file operations in turn, each kill checked by the next
  // command; each kit a kill left part written, with its journal.
  PartsWritten KillAtEachOperation() {
    std::vector<std::string> batch = Command("export", options, kits);
    batch.front() = "velmora-kit";
    PartsWritten partWritten;
    int k = 1;
    for (int failures = 0; failures < ShownFailures; ++k) {
      Reset();
      const int status = RunKilledAt(batch, k);
      if (status != KilledBy(SIGKILL)) {
        EXPECT_EQ(status, 0) << "undisturbed, the batch is done";
        for (const fs::path& kit : kits) EXPECT_EQ(ReadBytes(kit), exported);
        break;
      }
      failures += !NextCommandFindsEveryKitWhole("killed at operation " + std::to_string(k), &partWritten);
    }
    EXPECT_GT(k, 3 * Kits) << "the batch's operations were all reached";
    std::cout << "the batch killed at each of its " << k - 1 << " file operations\n";
    return partWritten;
  }

  static constexpr int Kits = 3;
  TempDir dir;
  fs::path folder = dir / "kits";
  std::vector<fs::path> kits;
  const std::vector<std::string> options = {"--front", Picture("pal8.bmp"), "--palette", "front"};
  Bytes original, exported;
};

// Every file operation of the batch in turn, then every operation of the next command's
// putting back of a kit the kill left part written.
TEST_F(KilledBatch, AtEachFileOperation) {
  const PartsWritten partWritten = KillAtEachOperation();
  ASSERT_FALSE(partWritten.empty()) << "some kill left a kit part written";

  // Putting back takes an operation or two for each run of bytes to restore, hundreds for
  // a front: its first and last operations and a sample between them.
  int p = 0;
  for (const auto& [part, written] : partWritten) {
    ++p;
    const fs::path& kit = kits[written.Kit];
    const std::vector<std::string> look = {"velmora-kit", "info", kit.string()};
    const auto partKit = [&] {
      Reset();
      WriteBytes(kit, part);
      WriteBytes(KitJournalName(kit.string()), written.Journal);
    };
    partKit();
    int operations = 0;
    ASSERT_EQ(RunKilledAt(look, 0, &operations), 0);
    ASSERT_EQ(ReadBytes(kit), original);
    std::set<int> sample;
    for (int j = 1; j <= operations; ++j)
      if (j <= SampledEnds || j > operations - SampledEnds || j % (operations / SampledEnds + 1) == 0) sample.insert(j);
    std::cout << kit.filename().string() << " part written (" << p << " of " << partWritten.size() << "), put back in " << operations
              << " operations, killed at " << sample.size() << " of them\n";
    int failures = 0;
    for (auto j = sample.begin(); j != sample.end() && failures < ShownFailures; ++j) {
      partKit();
      EXPECT_EQ(RunKilledAt(look, *j), KilledBy(SIGKILL));
      failures += !NextCommandFindsEveryKitWhole("part written kit " + std::to_string(p) +
                                                 ", its putting back killed at operation " + std::to_string(*j));
    }
  }
}

// Kits stored QFS-compressed are written whole, each in one write and a change of length.
TEST_F(KilledBatch, AtEachFileOperationOfCompressedKits) {
  Bytes packed;
  ASSERT_TRUE(QfsPack(original, {}, packed));
  Start(packed);
  ASSERT_NE(exported.size(), packed.size());
  KillAtEachOperation();
}

// The program itself, killed at a random moment of the batch, or soon after the journal of
// a random kit appears, while that kit is written.
TEST_F(KilledBatch, AtRandomMoments) {
  constexpr int Trials = 40;
  kits.clear();
  for (int i = 0; i < 20; ++i) kits.push_back(folder / ("kit-" + std::to_string(i) + ".fsh"));
  Reset();
  // How long the batch takes, and one kit's journal stands.
  std::chrono::nanoseconds batch{}, journal{};
  for (int i = 0; i < 3; ++i) {
    Reset();
    JournalWatch watch(kits[kits.size() / 2]);
    Launch launch;
    const auto start = std::chrono::steady_clock::now();
    launch.Add(Command("export", options, kits));
    launch.Release();
    ASSERT_TRUE(watch.Made(Patience));
    const auto made = std::chrono::steady_clock::now();
    ASSERT_TRUE(watch.Removed(Patience));
    journal = std::max(journal, std::chrono::steady_clock::now() - made);
    ASSERT_EQ(launch.Wait().front().status, 0);
    batch = std::max(batch, std::chrono::steady_clock::now() - start);
  }

  std::mt19937 random(20261223);
  std::map<std::string, int> kills;
  int failures = 0;
  for (int t = 0; t < Trials && failures < ShownFailures; ++t) {
    Reset();
    const bool whileWriting = t % 2 == 1;
    const fs::path& target = kits[random() % kits.size()];
    const auto delay = std::chrono::nanoseconds(
        std::uniform_int_distribution<std::int64_t>(0, (whileWriting ? journal : batch).count())(random));
    JournalWatch watch(target);
    Launch launch;
    launch.Add(Command("export", options, kits));
    launch.Release();
    if (whileWriting) watch.Made(Patience);
    std::this_thread::sleep_for(delay);
    launch.Signal(SIGKILL);
    const int status = launch.Wait().front().status;
    int journals = 0;
    for (const fs::path& kit : kits) journals += fs::exists(KitJournalName(kit.string()));
    ++kills[status != KilledBy(SIGKILL) ? "after the batch" : journals ? "with a journal left" : "between two commits"];
    failures += !NextCommandFindsEveryKitWhole((whileWriting ? "killed while writing " + target.string() : "killed") +
                                               " after " + std::to_string(delay.count()) + " ns");
  }
  for (const auto& [when, count] : kills) std::cout << count << " killed " << when << "\n";
}

// An export held at each operation on its kit, while extract and info --json start beside
// it: they take out the kit as it was or as the export leaves it, never its writes half
// done, and once the export holds the kit they wait for it to finish.
TEST(HeldExport, ReadersWaitForIt) {
  constexpr auto Grace = 100ms;  // for a reader that did not wait to be done
  TempDir dir;
  const fs::path kit = dir / "kit.fsh";
  const std::vector<std::string> options = {"--front", Picture("pal8.bmp"), "--palette", "front"};
  const Bytes original = ReadBytes(Fixture(SampleKit));
  std::vector<std::string> exportArgs = Command("export", options, {kit});
  exportArgs.front() = "velmora-kit";
  struct Whole {
    std::map<std::string, Bytes> pictures;
    std::string info;
  };
  const auto takeOut = [&](Launch& launch, int n) {
    const fs::path into = dir / ("out-" + std::to_string(n));
    launch.Add(Command("extract", {"-o", into.string()}, {kit}));
    launch.Add(Command("info", {"--json"}, {kit}));
    return into;
  };
  const auto collect = [&](const fs::path& into, const std::vector<Finished>& runs, Whole& whole) {
    for (const auto& entry : fs::directory_iterator(into)) whole.pictures[entry.path().filename().string()] = ReadBytes(entry);
    fs::remove_all(into);
    whole.info = runs[1].out;
    // Readers that find the kit held say whom they wait for, and nothing else.
    return runs[0].status == 0 && runs[1].status == 0 && SaidOnlyThatItWaited(runs[0].err, kit) &&
           SaidOnlyThatItWaited(runs[1].err, kit);
  };
  std::vector<Whole> wholes(2);
  for (std::size_t i = 0; i < wholes.size(); ++i) {
    WriteBytes(kit, original);
    if (i == 1) {
      ASSERT_EQ(RunToEnd(Command("export", options, {kit})).status, 0);
    }
    Launch launch;
    const fs::path into = takeOut(launch, 0);
    ASSERT_TRUE(collect(into, launch.Wait(), wholes[i]));
  }
  const Bytes exported = ReadBytes(kit);

  int held = 0;
  for (int k = 1;; ++k) {
    WriteBytes(kit, original);
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe2(toParent, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(toParent[0]);
      close(toChild[1]);
      int seen = 0;
      bool locked = false;
      SetFileFaultHandler([&](FileOperation operation, const std::string& name) {
        if (name != kit.string()) return 0;
        if (++seen == k) {
          char go = locked ? 'L' : 'N';
          if (write(toParent[1], &go, 1) != 1 || read(toChild[0], &go, 1) != 1) _exit(125);
        }
        locked = locked || operation == FileOperation::Lock;  // held once this operation has run
        return 0;
      });
      _exit(RunInChild(exportArgs));
    }
    close(toParent[1]);
    close(toChild[0]);
    char where = 0;
    const bool reached = read(toParent[0], &where, 1) == 1;
    close(toParent[0]);
    Launch readers;
    fs::path into;
    if (reached) {
      into = takeOut(readers, k);
      readers.Release();
      std::this_thread::sleep_for(Grace);
    }
    const char go = 'g';
    if (reached) {
      EXPECT_EQ(write(toChild[1], &go, 1), 1);
    }
    close(toChild[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(ReadBytes(kit), exported);
    if (!reached) break;
    const std::vector<Finished> runs = readers.Wait();
    Whole seen;
    const bool ran = collect(into, runs, seen);
    const auto is = [&](const Whole& whole) { return whole.pictures == seen.pictures && whole.info == seen.info; };
    // Before the lock each reader may run on either side of the export; each still sees a
    // whole kit, though a slow one may see it after the other saw it before.
    const auto eachWhole = [&] {
      const auto picturesOf = [&](const Whole& whole) { return whole.pictures == seen.pictures; };
      const auto infoOf = [&](const Whole& whole) { return whole.info == seen.info; };
      return (picturesOf(wholes[0]) || picturesOf(wholes[1])) && (infoOf(wholes[0]) || infoOf(wholes[1]));
    };
    EXPECT_TRUE(ran && (is(wholes[1]) || (where == 'N' && eachWhole())))
        << "held at its operation " << k << (where == 'L' ? " on the kit, which it had locked" : " on the kit") << "\n"
        << Shown(runs);
    held += where == 'L';
  }
  EXPECT_GT(held, 10) << "the export held the kit through its commit";
}

}  // namespace
}  // namespace racetest
