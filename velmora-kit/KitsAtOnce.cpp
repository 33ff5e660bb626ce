#include "velmora-kit/KitsAtOnce.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <map>
#include <system_error>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>

#include "kit/KitBackup.h"
#include "platform/Outcome.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

enum class KitEnd { Done, Refused, Stopped };

struct KitInProgress {
  explicit KitInProgress(const Console& console) : Held(console) {}
  HeldConsole Held;
  bool Finished = false;
  KitEnd End = KitEnd::Refused;
};

// The kits of each turn in their order, the turns in the order of their first kits.
std::vector<std::vector<std::size_t>> KitsByTurn(const QStringList& kits) {
  const std::vector<std::size_t> turns = TurnsOfKits(kits);
  std::vector<std::vector<std::size_t>> byTurn;
  std::map<std::size_t, std::size_t> turnOf;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const auto [at, added] = turnOf.try_emplace(turns[i], byTurn.size());
    if (added) byTurn.emplace_back();
    byTurn[at->second].push_back(i);
  }
  return byTurn;
}

}  // namespace

std::vector<std::size_t> TurnsOfKits(const QStringList& kits) {
  std::map<std::pair<dev_t, ino_t>, std::size_t> byFile;
  std::map<std::string, std::size_t> byName;
  std::vector<std::size_t> turns;
  std::vector<std::string> names;
  for (qsizetype i = 0; i < kits.size(); ++i) {
    const std::string name = FileBytes(kits[i]);
    names.push_back(name);
    struct stat file {};
    if (::stat(name.c_str(), &file) == 0)
      turns.push_back(byFile.try_emplace({file.st_dev, file.st_ino}, std::size_t(i)).first->second);
    else
      turns.push_back(byName.try_emplace(name, std::size_t(i)).first->second);
  }
  // A kit's simple backup replaces the file of that name, so a kit named so shares the turn
  // of the kit it would back up: written after it, or before it, never at once.
  std::map<std::string, std::size_t> firstNamed;
  for (std::size_t i = 0; i < names.size(); ++i) firstNamed.try_emplace(names[i], i);
  std::vector<std::size_t> joined(turns.size());
  std::iota(joined.begin(), joined.end(), std::size_t(0));
  const auto first = [&](std::size_t turn) {
    while (joined[turn] != turn) turn = joined[turn];
    return turn;
  };
  for (std::size_t i = 0; i < names.size(); ++i)
    if (const auto backup = firstNamed.find(KitBackupName(names[i], KitBackupStyle::Simple)); backup != firstNamed.end()) {
      const std::size_t a = first(turns[i]), b = first(turns[backup->second]);
      joined[std::max(a, b)] = std::min(a, b);
    }
  for (std::size_t& turn : turns) turn = first(turn);
  return turns;
}

bool EachKitAtOnce(const QStringList& kits, const BatchWords& words, Console& console,
                   const std::function<bool(const QString& kit, HeldConsole& held)>& work) {
  const std::size_t count = std::size_t(kits.size());
  if (count == 0) return true;
  std::mutex guard;
  std::condition_variable changed;
  std::vector<std::unique_ptr<KitInProgress>> progress;
  for (std::size_t i = 0; i < count; ++i) {
    progress.push_back(std::make_unique<KitInProgress>(console));
    progress.back()->Held.Sink.Guard = &guard;
    progress.back()->Held.Sink.Changed = &changed;
  }

  const auto runKit = [&](std::size_t i) {
    KitInProgress& kit = *progress[i];
    KitEnd end = KitEnd::Stopped;
    // The first kit is always done: the command has begun with it.
    if (i == 0 || !StopSignals::Asked()) {
      bool ok = false;
      if (const Outcome raised = Guarded([&] { ok = work(kits[qsizetype(i)], kit.Held); }); !raised)
        Fail(kit.Held.Lines, FileBytes(kits[qsizetype(i)]), OutcomeText(raised));
      end = ok ? KitEnd::Done : KitEnd::Refused;
    }
    const std::lock_guard<std::mutex> held(guard);
    kit.End = end;
    kit.Finished = true;
    changed.notify_all();
  };

  // The first kit alone, on this thread, its lines straight on (what the kits share is
  // made for it); then each turn on the first free thread.
  PassingOn passing;
  progress[0]->Held.Sink.Live = &console;
  progress[0]->Held.Sink.Passing = &passing;
  runKit(0);
  const std::vector<std::vector<std::size_t>> turns = KitsByTurn(kits);
  std::atomic<std::size_t> nextTurn{1};
  const auto runTurns = [&] {
    for (std::size_t t = nextTurn++; t < turns.size(); t = nextTurn++)
      for (const std::size_t i : turns[t]) runKit(i);
  };
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, turns.size());
  std::vector<std::thread> workers;
  // A thread the system will not give leaves the turns to those it gave, or to this one.
  for (std::size_t t = 0; count > 1 && t < threads; ++t) try {
      workers.emplace_back(t == 0 ? std::function<void()>([&] {
        for (std::size_t k = 1; k < turns[0].size(); ++k) runKit(turns[0][k]);
        runTurns();
      })
                                  : std::function<void()>(runTurns));
    } catch (const std::system_error&) {
      break;
    }
  const bool alone = workers.empty();

  // The kits' lines are passed on in their order: a kit's held ones when its turn comes,
  // then the rest as it says them. The console is written under the guard alone.
  BatchCounts counts;
  std::unique_lock<std::mutex> held(guard);
  for (std::size_t i = 0; i < count; ++i) {
    KitInProgress& kit = *progress[i];
    PassOn(kit.Held.Sink.Pieces, passing, console);
    std::vector<HeldPiece>().swap(kit.Held.Sink.Pieces);
    kit.Held.Sink.Live = &console;
    kit.Held.Sink.Passing = &passing;
    if (alone && !kit.Finished) {
      held.unlock();
      runKit(i);
      held.lock();
    }
    changed.wait(held, [&] { return kit.Finished; });
    if (kit.End == KitEnd::Stopped) Fail(console, FileBytes(kits[qsizetype(i)]), StoppedText(words));
    ++(kit.End == KitEnd::Done ? counts.Done : kit.End == KitEnd::Refused ? counts.Refused : counts.Stopped);
    console.failed = console.failed || kit.Held.Lines.failed;
  }
  held.unlock();
  for (std::thread& worker : workers) worker.join();
  SayBatchSummary(int(count), counts, words, console);
  return counts.Done == int(count);
}

}  // namespace kitcli
