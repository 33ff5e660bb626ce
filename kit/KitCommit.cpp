#include "kit/KitCommit.h"

#include <algorithm>

#include "kit/KitJournal.h"
#include "kit/Qfs.h"
#include "platform/FileStream.h"

namespace {

// The whole file, and one byte more than expected when there is one: the read itself shows
// a file that another program made longer a moment ago.
Outcome ReadAll(TFileStream& file, std::size_t expected, std::vector<std::uint8_t>& bytes) {
  bytes.resize(expected + 1);
  file.Seek(0, TSeekOrigin::soBeginning);
  bytes.resize(std::size_t(file.Read(bytes.data(), std::int64_t(bytes.size()))));
  return file.Ok() ? Done() : SystemFailed(file.ErrorText());
}

Outcome Difference(TFileStream& file, const std::vector<std::uint8_t>& found, const std::vector<std::uint8_t>& wanted) {
  const std::int64_t size = found.size() > wanted.size() ? file.Size() : std::int64_t(found.size());
  return ReadBackDifference(found, size, wanted);
}

// Made whole under a name of its own and only then given the journal's name, which never
// holds anything but a whole journal: a stop while it is written leaves the part, which
// the next journal made there removes.
Outcome MakeJournal(const std::string& name, const KitJournal& journal) {
  const std::vector<std::uint8_t> bytes = EncodeKitJournal(journal);
  const std::string part = name + std::string(KitJournalPartSuffix);
  if (Outcome cleared = RemoveJournalPart(part); !cleared) return cleared;
  TFileStream file(part, TFileMode::fmCreateNew);
  if (!file.Ok()) return SystemFailed(file.ErrorText());
  file.Write(bytes.data(), std::int64_t(bytes.size()));
  file.Sync();
  if (!file.Close()) {
    const std::string reason = file.ErrorText();
    RemoveFile(part);
    return SystemFailed(reason);
  }
  if (Outcome named = RenameNoReplace(part, name); !named) {
    RemoveFile(part);
    return named;
  }
  // The journal's name must be on the disk too before the kit is touched.
  if (Outcome synced = SyncFolderOf(name); !synced) {
    RemoveFile(name);
    return synced;
  }
  return Done();
}

Outcome CommitStored(KitFile& kit, const std::vector<KitRange>& writes, const std::vector<std::uint8_t>& expected,
                     const std::vector<std::uint8_t>& kitBytes);

// Takes back what the export wrote after why stopped it, and says what the file holds.
Outcome TakeBack(KitFile& kit, const KitJournal& journal, const std::string& journalName, const Outcome& why) {
  TFileStream& file = *kit.File;
  file.ClearError();
  TakenBack taken;
  Outcome back = TakeBackKitWrites(file, journal, taken);
  std::vector<std::uint8_t> found;
  if (back) back = ReadAll(file, taken.Kit.size(), found);
  if (back && found != taken.Kit) back = Difference(file, found, taken.Kit);
  if (!back) return KitDamaged(Problem::KitDamaged, kit.Name, why, back, journalName);
  RemoveFile(journalName);
  SyncFolderOf(journalName);
  if (taken.Kit == kit.Stored) return LeftAsItWas(kit.Name, why);
  return About(Because(Failed(Problem::KitTakenBackChanged, {std::to_string(ChangedBytes(kit.Stored, taken.Kit))}), why),
               kit.Name);
}

}  // namespace

Outcome ReadBackDifference(const std::vector<std::uint8_t>& found, std::int64_t foundSize,
                           const std::vector<std::uint8_t>& wanted) {
  if (found.size() != wanted.size())
    return Failed(Problem::ReadBackLength, {std::to_string(foundSize), std::to_string(wanted.size())});
  if (found == wanted) return Done();
  const auto at = std::mismatch(found.begin(), found.end(), wanted.begin()).first - found.begin();
  return Failed(Problem::ReadBackDiffers, {std::to_string(at)});
}

Outcome NotWritten(const std::string& kitName, Outcome reason) {
  return About(Because(Failed(Problem::KitNotWritten), std::move(reason)), kitName);
}

Outcome LeftAsItWas(const std::string& kitName, Outcome why) {
  return About(Because(Failed(Problem::KitLeftAsItWas), std::move(why)), kitName);
}

Outcome KitDamaged(Problem kind, const std::string& kitName, Outcome why, const Outcome& putBackWhy,
                   const std::string& keptIn) {
  Outcome damaged{OutcomeKind::Damaged, kind, kitName, {OutcomeText(putBackWhy), keptIn}, nullptr};
  return Because(std::move(damaged), std::move(why));
}

Outcome StoredKitBytes(const std::string& kitName, const std::vector<std::uint8_t>& kit,
                       const std::optional<QfsForm>& packed, std::vector<std::uint8_t>& stored) {
  if (!packed) {
    stored = kit;
    return Done();
  }
  if (Outcome done = QfsPack(kit, *packed, stored); !done)
    return NotWritten(kitName, Because(Failed(Problem::KitNotRepacked), done));
  return Done();
}

Outcome CommitKitWrites(KitFile& kit, const std::vector<KitRange>& writes, const std::vector<std::uint8_t>& expected) {
  TFileStream& file = *kit.File;
  // Nothing is written into a file that is no longer the one the export worked from.
  std::vector<std::uint8_t> current;
  if (Outcome read = ReadAll(file, kit.Stored.size(), current); !read) return NotWritten(kit.Name, read);
  if (current != kit.Stored) return NotWritten(kit.Name, Failed(Problem::ChangedMeanwhile));
  if (!file.StillNamed()) return NotWritten(kit.Name, Failed(Problem::MovedMeanwhile));
  if (expected == kit.Bytes) return Done();

  // A compressed kit is written whole, packed again as it was found.
  std::vector<std::uint8_t> stored;
  if (Outcome packed = StoredKitBytes(kit.Name, expected, kit.Packed, stored); !packed) return packed;
  const std::vector<KitRange> storedWrites = kit.Packed ? std::vector<KitRange>{KitRange{0, stored}} : writes;
  return CommitStored(kit, storedWrites, stored, expected);
}

namespace {

Outcome CommitStored(KitFile& kit, const std::vector<KitRange>& writes, const std::vector<std::uint8_t>& expected,
                     const std::vector<std::uint8_t>& kitBytes) {
  TFileStream& file = *kit.File;
  const KitJournal journal = MakeKitJournal(kit.Stored, expected, writes, file.Identity(), kit.Writer);
  const std::string journalName = KitJournalName(kit.Name);
  if (Outcome made = MakeJournal(journalName, journal); !made)
    return NotWritten(kit.Name, About(Because(Failed(Problem::JournalNotMade), made), journalName));

  for (const KitRange& range : writes) {
    file.Seek(range.Offset, TSeekOrigin::soBeginning);
    file.Write(range.Bytes.data(), std::int64_t(range.Bytes.size()));
  }
  if (expected.size() != kit.Stored.size()) file.SetSize(std::int64_t(expected.size()));
  if (!file.Sync()) return TakeBack(kit, journal, journalName, SystemFailed(file.ErrorText()));
  std::vector<std::uint8_t> found;
  if (Outcome read = ReadAll(file, expected.size(), found); !read) return TakeBack(kit, journal, journalName, read);
  if (found != expected) return TakeBack(kit, journal, journalName, Difference(file, found, expected));
  // Removing the journal is what makes the export final: until it is gone, a stop would put
  // the kit back.
  if (Outcome removed = RemoveFile(journalName); !removed)
    return TakeBack(kit, journal, journalName, About(Because(Failed(Problem::JournalNotRemoved), removed), journalName));
  SyncFolderOf(journalName);
  kit.Stored = expected;
  kit.Bytes = kitBytes;
  return Done();
}

}  // namespace

std::int64_t ChangedBytes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  const std::size_t common = std::min(before.size(), after.size());
  std::int64_t changed = std::int64_t(std::max(before.size(), after.size()) - common);
  for (std::size_t i = 0; i < common; ++i) changed += before[i] != after[i];
  return changed;
}
