#include "kit/KitCommit.h"

#include <algorithm>

#include "kit/KitJournal.h"
#include "kit/Qfs.h"
#include "platform/FileStream.h"

namespace {

constexpr const char* LeftAsItWasText = "The kit file was left as it was.";
constexpr const char* NothingWrittenText = "Velmora wrote nothing to it.";
constexpr const char* MovedMeanwhileText = "another program removed or replaced the file during the export";

std::string CouldNotWrite(const std::string& kit, const std::string& reason) {
  return "Could not write to " + kit + ": " + reason + ".";
}

// The whole file, and one byte more than expected when there is one: the read itself shows
// a file that another program made longer a moment ago.
Outcome ReadAll(TFileStream& file, std::size_t expected, std::vector<std::uint8_t>& bytes) {
  bytes.resize(expected + 1);
  file.Seek(0, TSeekOrigin::soBeginning);
  bytes.resize(std::size_t(file.Read(bytes.data(), std::int64_t(bytes.size()))));
  return file.Ok() ? Done() : Failed(file.ErrorText());
}

std::string Difference(TFileStream& file, const std::vector<std::uint8_t>& found, const std::vector<std::uint8_t>& wanted) {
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
  if (!file.Ok()) return Failed(file.ErrorText());
  file.Write(bytes.data(), std::int64_t(bytes.size()));
  file.Sync();
  if (!file.Close()) {
    const std::string reason = file.ErrorText();
    RemoveFile(part);
    return Failed(reason);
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
Outcome TakeBack(KitFile& kit, const KitJournal& journal, const std::string& journalName, const std::string& why) {
  TFileStream& file = *kit.File;
  file.ClearError();
  TakenBack taken;
  Outcome back = TakeBackKitWrites(file, journal, taken);
  std::vector<std::uint8_t> found;
  if (back) back = ReadAll(file, taken.Kit.size(), found);
  if (back && found != taken.Kit) back = Failed(Difference(file, found, taken.Kit));
  if (!back)
    return {OutcomeKind::Damaged, DamagedText(kit.Name, why, back.Reason, journalName) +
                                      ", and Velmora puts them back when it next opens the kit."};
  RemoveFile(journalName);
  SyncFolderOf(journalName);
  if (taken.Kit == kit.Stored) return LeftAsItWas(kit.Name, why);
  return Failed(CouldNotWrite(kit.Name, why) + " Velmora took back what it had written, but " +
                std::to_string(ChangedBytes(kit.Stored, taken.Kit)) +
                " bytes of the file differ from what the export found: another program changed them meanwhile.");
}

}  // namespace

std::string ReadBackDifference(const std::vector<std::uint8_t>& found, std::int64_t foundSize,
                               const std::vector<std::uint8_t>& wanted) {
  if (found.size() != wanted.size())
    return "read back, the file is " + std::to_string(foundSize) + " bytes long instead of " +
           std::to_string(wanted.size());
  if (found == wanted) return {};
  const auto at = std::mismatch(found.begin(), found.end(), wanted.begin()).first - found.begin();
  return "read back, the file differs from what was written at byte " + std::to_string(at);
}

Outcome NotWritten(const std::string& kitName, const std::string& reason) {
  return Failed(CouldNotWrite(kitName, reason) + " " + NothingWrittenText);
}

Outcome LeftAsItWas(const std::string& kitName, const std::string& why) {
  return Failed(CouldNotWrite(kitName, why) + " " + LeftAsItWasText);
}

std::string DamagedText(const std::string& kitName, const std::string& why, const std::string& putBackWhy,
                        const std::string& keptIn) {
  return CouldNotWrite(kitName, why) + " Putting its original bytes back failed too (" + putBackWhy +
         "), so the kit file may be damaged; its original bytes are kept in " + keptIn;
}

Outcome StoredKitBytes(const std::string& kitName, const std::vector<std::uint8_t>& kit,
                       const std::optional<QfsForm>& packed, std::vector<std::uint8_t>& stored) {
  if (!packed) {
    stored = kit;
    return Done();
  }
  if (Outcome done = QfsPack(kit, *packed, stored); !done)
    return NotWritten(kitName, "it cannot be compressed again as it was found (" + done.Reason + ")");
  return Done();
}

Outcome CommitKitWrites(KitFile& kit, const std::vector<KitRange>& writes, const std::vector<std::uint8_t>& expected) {
  TFileStream& file = *kit.File;
  // Nothing is written into a file that is no longer the one the export worked from.
  std::vector<std::uint8_t> current;
  if (Outcome read = ReadAll(file, kit.Stored.size(), current); !read) return NotWritten(kit.Name, read.Reason);
  if (current != kit.Stored) return NotWritten(kit.Name, ChangedMeanwhileText);
  if (!file.StillNamed()) return NotWritten(kit.Name, MovedMeanwhileText);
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
    return NotWritten(kit.Name, "its journal " + journalName + " cannot be made (" + made.Reason + ")");

  for (const KitRange& range : writes) {
    file.Seek(range.Offset, TSeekOrigin::soBeginning);
    file.Write(range.Bytes.data(), std::int64_t(range.Bytes.size()));
  }
  if (expected.size() != kit.Stored.size()) file.SetSize(std::int64_t(expected.size()));
  if (!file.Sync()) return TakeBack(kit, journal, journalName, file.ErrorText());
  std::vector<std::uint8_t> found;
  if (Outcome read = ReadAll(file, expected.size(), found); !read) return TakeBack(kit, journal, journalName, read.Reason);
  if (found != expected) return TakeBack(kit, journal, journalName, Difference(file, found, expected));
  // Removing the journal is what makes the export final: until it is gone, a stop would put
  // the kit back.
  if (Outcome removed = RemoveFile(journalName); !removed)
    return TakeBack(kit, journal, journalName, "its journal " + journalName + " cannot be removed (" + removed.Reason + ")");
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
