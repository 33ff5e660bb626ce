#pragma once
// The rollback journal beside a kit while a command writes into it: which file it belongs
// to, digests of the file as it was and as written, the bytes the writes replace and the
// bytes they put there. It is on the disk, whole, before the kit's first byte is touched and
// removed once the kit is on the disk whole. A program killed or a machine stopped in
// between leaves it behind, and whoever opens the kit next puts the kit back with it, but
// only a kit that is, byte for byte, as that write found it, left it, or part way between.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Fsh.h"
#include "platform/FileStream.h"
#include "platform/Outcome.h"

inline constexpr std::string_view KitJournalSuffix = ".velmora-journal";
// Added to the journal's name while the journal is made, until it is whole.
inline constexpr std::string_view KitJournalPartSuffix = ".part";

// The command whose write a journal undoes, as the notices name it.
enum class KitWriter : std::uint8_t { Export, Import, PaletteChange };

// "an export", "an import", "a palette change"; and without the article.
std::string KitWriterText(KitWriter writer);
std::string KitWriterNoun(KitWriter writer);

struct KitJournal {
  KitWriter Writer = KitWriter::Export;
  FileIdentity File;               // the kit the write went into
  std::int64_t OriginalSize = 0;   // of the file before the write
  std::int64_t WrittenSize = 0;    // and after it
  std::uint32_t OriginalDigest = 0, WrittenDigest = 0;  // CRC-32 of the whole file, before and after
  std::vector<KitRange> Original;  // what each range held before (bytes past the old end: 0)
  std::vector<KitRange> Written;   // what the write puts there (bytes past the new end: 0)
};

// "<kit>.velmora-journal", beside the file the name leads to: a kit reached through a
// symbolic link has its journal beside the kit itself.
std::string KitJournalName(const std::string& kitName);

// The journal of the open kit's file, whatever name it has: the one at KitJournalName when
// anything is there, else a journal in that folder that names this file (left through a
// hard link or under a name the kit had before), else KitJournalName.
std::string FindKitJournal(const std::string& kitName, const FileIdentity& kit);

// The journal of writes that take the file of identity from original to written; when
// written is the shorter, the tail the file loses is in it too.
KitJournal MakeKitJournal(const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& written,
                          const std::vector<KitRange>& writes, const FileIdentity& identity,
                          KitWriter writer = KitWriter::Export);

// Reads the journal at name for the open kit: refused, saying what was found, for anything
// but a regular file (a symbolic link is not followed) owned by the kit's owner or by the
// user running the command, holding a whole journal of that very file.
Outcome ReadKitJournal(const std::string& name, const TFileStream& kit, KitJournal& journal);

// Removes what a stop left at part, the name a journal is made under: a regular file of the
// user's that holds the beginning of a journal. Anything else there is left, and refused.
Outcome RemoveJournalPart(const std::string& part);

std::vector<std::uint8_t> EncodeKitJournal(const KitJournal& journal);
// False for bytes that are not a whole journal of a kit's size: one cut short or mangled,
// another file's, or one whose ranges overlap, run past both sizes or leave part of the
// change of length undescribed.
bool DecodeKitJournal(const std::vector<std::uint8_t>& bytes, KitJournal& journal);

// The file as the write found it, when current (the file now) is as it found it, as it left
// it or part way between, within the journal's ranges and lengths; refused, saying what
// differs, for anything else.
Outcome StateBefore(const KitJournal& journal, const std::vector<std::uint8_t>& current,
                    std::vector<std::uint8_t>& before);
// Whether the journal's own account adds up: its writes take before to the state whose
// digest it holds, and both states are kits. Refused, saying so, when not.
Outcome JournalAddsUp(const KitJournal& journal, const std::vector<std::uint8_t>& before);

// Writes into the open kit, which holds current, what turns it into target: the runs that
// differ, then the length. Each state between is part way from current to target; the kit
// is synced before this returns.
Outcome WriteKitState(TFileStream& kit, const std::vector<std::uint8_t>& current,
                      const std::vector<std::uint8_t>& target);

struct TakenBack {
  std::int64_t Bytes = 0;         // bytes put back to what they held before the write, or cut
                                  // off where the write made the kit longer
  std::vector<std::uint8_t> Kit;  // the kit's bytes afterwards
};

// For the commit that wrote them, after a failure: puts back, in the open kit, each byte
// that still holds what the write put there, and the length while it is the write's (the
// written size, the size before, or between, as a write cut short leaves it); a byte that
// holds anything else is another program's and stays. The kit is synced before this returns.
Outcome TakeBackKitWrites(TFileStream& kit, const KitJournal& journal, TakenBack& taken);
