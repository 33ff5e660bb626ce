/*
 * Records a kit write so that it can be undone, and undoes it. MakeKitJournal turns two states of
 * a file into paired ranges of old and new bytes; EncodeKitJournal and DecodeKitJournal carry them
 * to and from the stored form. Towards a recovery, FindKitJournal gives the name, ReadKitJournal
 * decodes what is there, StateBefore rebuilds the old bytes, JournalAddsUp replays the write on
 * them and WriteKitState puts a state into the file. TakeBackKitWrites leaves a foreign byte alone
 * where StateBefore refuses it. Original and Written run in parallel, with the same offsets and
 * lengths, and the loops rely on that.
 */
#include "kit/KitJournal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kit/KitCommit.h"
#include "kit/KitFile.h"
#include "platform/ByteOrder.h"
#include "platform/Checksum.h"

namespace {

// Eight characters without a terminator, so sizeof Magic is exactly what is stored and compared.
constexpr char Magic[8] = {'V', 'E', 'L', 'M', 'J', 'R', 'N', '2'};
// magic, writer, file (device, number), sizes, digests, range count; per range its offset
// and length, then the bytes before and the bytes written.
constexpr std::size_t HeaderBytes = sizeof Magic + 1 + 8 + 8 + 8 + 8 + 4 + 4 + 4;
constexpr std::size_t RangeHeaderBytes = 4 + 4;
constexpr std::size_t ChecksumBytes = 4;
// As many links as the system follows in one name before it gives up.
constexpr int MaxLinkHops = 40;
// A journal holds at most the bytes of two kits and the headers of their ranges.
constexpr std::int64_t MaxJournalBytes = 2 * KitFileMaxSize + KitFileMaxSize / 8;

struct WriterWords {
  KitWriter Writer;
  const char* Article;
  const char* Noun;
};
// Serves twice: for the words of the notices, and as the list of writer bytes DecodeKitJournal
// accepts. A KitWriter without a row here would be called an export, and its journals would not
// decode.
constexpr WriterWords WriterTable[] = {
    {KitWriter::Export, "an", "export"},
    {KitWriter::Import, "an", "import"},
    {KitWriter::PaletteChange, "a", "palette change"},
};

const WriterWords& WordsOf(KitWriter writer) {
  for (const WriterWords& words : WriterTable)
    if (words.Writer == writer) return words;
  return WriterTable[0];
}

// Least significant byte first, whatever the machine's own order: 0x0102 in 4 bytes is 02 01 00
// 00.
void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t Little64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The upper half is widened before its shift, since shifting a 32-bit value by 32 is undefined.
  return std::uint64_t(ReadLittle(bytes.data(), bytes.size(), at, 4)) |
         std::uint64_t(ReadLittle(bytes.data(), bytes.size(), at + 4, 4)) << 32;
}

std::uint32_t Digest(const std::vector<std::uint8_t>& bytes) { return Crc32(bytes.data(), bytes.size()); }

bool KitSize(std::int64_t size) { return size > 0 && size <= KitFileMaxSize; }

// Whether the bytes are a kit Velmora writes into: as they are, or QFS-compressed.
bool IsKit(const std::vector<std::uint8_t>& stored) {
  std::vector<std::uint8_t> kit;
  std::optional<QfsForm> packed;
  return KitOfStoredBytes(stored, kit, packed) && CheckKitBytes(kit);
}

}  // namespace

std::string KitWriterText(KitWriter writer) {
  const WriterWords& words = WordsOf(writer);
  return std::string(words.Article) + " " + words.Noun;
}

std::string KitWriterNoun(KitWriter writer) { return WordsOf(writer).Noun; }

std::string KitJournalName(const std::string& kitName) {
  std::filesystem::path name = FileSystemPath(kitName);
  std::error_code error;
  // Follows the links one by one. A relative target counts from the folder of its link: kits/a.fsh
  // leading to ../b.fsh becomes kits/../b.fsh. A link that cannot be read, or a loop that uses up
  // the hops, ends at the name reached so far.
  for (int hop = 0; hop < MaxLinkHops && std::filesystem::is_symlink(name, error); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(name, error);
    if (error) break;
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  return FileSystemName(name) + std::string(KitJournalSuffix);
}

std::string FindKitJournal(const std::string& kitName, const FileIdentity& kit) {
  const std::string own = KitJournalName(kitName);
  std::error_code error;
  // symlink_status does not follow a link, so even a dangling one counts as something there;
  // ReadKitJournal then refuses it instead of the search passing over it.
  if (std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(own), error))) return own;
  // Another name of the same file left it: a hard link, or the name before a rename. Only
  // a whole journal that names this very file counts; anything else there is not looked at.
  const std::filesystem::path folder = FileSystemPath(own).parent_path();
  // A bare file name has an empty parent path, which stands for the current folder. A folder that
  // cannot be opened gives no entries, and the result is the kit's own journal name.
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = FileSystemName(entry.path());
    // A journal still being made ends in the part suffix and so is passed over. is_regular_file
    // looks through a link, which is why is_symlink is asked as well.
    if (!name.ends_with(KitJournalSuffix) || !entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    TFileStream file(name, TFileMode::fmOpenReadNoLink);
    if (!file.Ok() || file.Size() > MaxJournalBytes) continue;
    // The file it names comes first; only a journal that names this one is read whole.
    std::vector<std::uint8_t> bytes(HeaderBytes);
    bytes.resize(std::size_t(file.Read(bytes.data(), std::int64_t(bytes.size()))));
    // The writer's byte follows the magic, so the device starts at byte 9 and the file number at
    // byte 17. A file too short for a header drops out first, before those bytes are read.
    if (bytes.size() < HeaderBytes || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0 ||
        !(FileIdentity{Little64(bytes, sizeof Magic + 1), Little64(bytes, sizeof Magic + 9)} == kit))
      continue;
    bytes.resize(std::size_t(file.Size()));
    // The stream already stands behind the header, so this read carries on from there; the vector
    // is then cut to what really arrived, and the decoder rejects a short one.
    bytes.resize(HeaderBytes + std::size_t(file.Read(bytes.data() + HeaderBytes, file.Size() - std::int64_t(HeaderBytes))));
    KitJournal journal;
    if (file.Ok() && DecodeKitJournal(bytes, journal) && journal.File == kit) return name;
  }
  return own;
}

// Checks the kind of file before opening it, its owner and size before reading it, and the decoded
// identity last. The journal's contents count only after Done: a refused decode can leave it
// partly filled.
Outcome ReadKitJournal(const std::string& name, const TFileStream& kit, KitJournal& journal) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(FileSystemPath(name), error);
  if (std::filesystem::is_symlink(status)) return Refused(Problem::JournalSymlink);
  if (!std::filesystem::is_regular_file(status)) return Refused(Problem::JournalNotRegular);
  // Opened without following links, although the status was just checked: the name could have
  // become a link in between.
  TFileStream file(name, TFileMode::fmOpenReadNoLink);
  const auto unreadable = [&] { return Because(Failed(Problem::JournalUnreadable), SystemFailed(file.ErrorText())); };
  if (!file.Ok()) return unreadable();
  const std::int64_t owner = file.Owner();
  if (owner != NoUser && owner != kit.Owner() && owner != CurrentUser())
    return Refused(Problem::JournalOwner, {std::to_string(owner)});
  const std::int64_t size = file.Size();
  // Comes before the allocation, so that an oversized file cannot demand a buffer of its own size.
  if (size > MaxJournalBytes) return Refused(Problem::JournalTooLong, {std::to_string(size)});
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  bytes.resize(std::size_t(file.Read(bytes.data(), size)));
  if (!file.Ok()) return unreadable();
  if (!DecodeKitJournal(bytes, journal)) return Refused(Problem::JournalNotWhole);
  if (!(journal.File == kit.Identity())) return Refused(Problem::JournalOfAnother);
  return Done();
}

Outcome RemoveJournalPart(const std::string& part) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(FileSystemPath(part), error);
  // Nothing at the name is success: there is nothing to clear away.
  if (!std::filesystem::exists(status)) return Done();
  const Outcome inTheWay = About(Failed(Problem::InTheWay), part);
  if (!std::filesystem::is_regular_file(status)) return inTheWay;
  TFileStream file(part, TFileMode::fmOpenReadNoLink);
  if (!file.Ok() || (file.Owner() != NoUser && file.Owner() != CurrentUser())) return inTheWay;
  char head[sizeof Magic] = {};
  const std::int64_t got = file.Read(head, sizeof head);
  // Compares as many bytes as the file had, up to eight. A part stopped after three bytes passes
  // when those three match, and an empty one passes too.
  if (!file.Ok() || std::memcmp(head, Magic, std::size_t(got)) != 0) return inTheWay;
  // Closed before the removal, since Windows can refuse to delete a file that is still open.
  file.Close();
  return RemoveFile(part);
}

KitJournal MakeKitJournal(const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& written,
                          const std::vector<KitRange>& writes, const FileIdentity& identity, KitWriter writer) {
  KitJournal journal;
  journal.Writer = writer;
  journal.File = identity;
  journal.OriginalSize = std::int64_t(original.size());
  journal.WrittenSize = std::int64_t(written.size());
  journal.OriginalDigest = Digest(original);
  journal.WrittenDigest = Digest(written);
  // Every byte a write touches, and every byte between the two lengths: when the writes
  // leave the kit shorter, the cut takes the tail away, and only the journal keeps it. Writes
  // that overlap or touch become one range, in file order.
  const std::size_t longer = std::max(original.size(), written.size());
  std::vector<bool> covered(longer, false);
  // The ranges serve only to mark positions; the bytes are taken from original and written further
  // down. The order of overlapping writes therefore does not matter here.
  for (const KitRange& range : writes)
    for (std::size_t j = 0; j < range.Bytes.size() && std::size_t(range.Offset) + j < longer; ++j)
      covered[std::size_t(range.Offset) + j] = true;
  // With 10 bytes before and 6 after, this marks 6 to 9. A write of two bytes at 2 then gives two
  // ranges, 2 to 3 and 6 to 9, the second with its old bytes in Original and zeros in Written.
  for (std::size_t p = std::min(original.size(), written.size()); p < longer; ++p) covered[p] = true;
  const auto at = [](const std::vector<std::uint8_t>& bytes, std::size_t p) { return p < bytes.size() ? bytes[p] : 0; };
  for (std::size_t p = 0; p < longer;) {
    if (!covered[p]) {
      ++p;
      continue;
    }
    // Both halves start at the same offset and grow together, which lets the stored form hold one
    // offset and one length for the pair.
    KitRange before{std::int32_t(p), {}}, after{std::int32_t(p), {}};
    for (; p < longer && covered[p]; ++p) {
      before.Bytes.push_back(at(original, p));
      after.Bytes.push_back(at(written, p));
    }
    journal.Original.push_back(std::move(before));
    journal.Written.push_back(std::move(after));
  }
  return journal;
}

// The fields go out in the order DecodeKitJournal reads them by fixed offsets, so a change to
// either needs the same change in the other and in HeaderBytes.
std::vector<std::uint8_t> EncodeKitJournal(const KitJournal& journal) {
  std::vector<std::uint8_t> out(Magic, Magic + sizeof Magic);
  PutLittle(out, std::uint8_t(journal.Writer), 1);
  PutLittle(out, journal.File.Device, 8);
  PutLittle(out, journal.File.Number, 8);
  PutLittle(out, std::uint64_t(journal.OriginalSize), 8);
  PutLittle(out, std::uint64_t(journal.WrittenSize), 8);
  PutLittle(out, journal.OriginalDigest, 4);
  PutLittle(out, journal.WrittenDigest, 4);
  PutLittle(out, journal.Written.size(), 4);
  for (std::size_t i = 0; i < journal.Written.size(); ++i) {
    PutLittle(out, std::uint32_t(journal.Written[i].Offset), 4);
    PutLittle(out, journal.Written[i].Bytes.size(), 4);
    out.insert(out.end(), journal.Original[i].Bytes.begin(), journal.Original[i].Bytes.end());
    out.insert(out.end(), journal.Written[i].Bytes.begin(), journal.Written[i].Bytes.end());
  }
  // The checksum is worked out before its own four bytes are appended, so it covers what stands
  // before it and nothing of itself.
  PutLittle(out, Crc32(out.data(), out.size()), 4);
  return out;
}

bool DecodeKitJournal(const std::vector<std::uint8_t>& bytes, KitJournal& journal) {
  journal = {};
  // The least length also keeps the subtraction below from wrapping round and leaves at least a
  // full header before the checksum.
  if (bytes.size() < HeaderBytes + ChecksumBytes || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return false;
  const std::size_t body = bytes.size() - ChecksumBytes;
  // Checked before any field is used, so a journal cut short or mangled is turned away as a whole.
  if (ReadLittle(bytes.data(), bytes.size(), body, 4) != Crc32(bytes.data(), body)) return false;
  std::size_t at = sizeof Magic;
  const std::uint8_t writer = bytes[at++];
  if (std::none_of(std::begin(WriterTable), std::end(WriterTable),
                   [&](const WriterWords& words) { return std::uint8_t(words.Writer) == writer; }))
    return false;
  journal.Writer = KitWriter(writer);
  journal.File.Device = Little64(bytes, at);
  journal.File.Number = Little64(bytes, at + 8);
  journal.OriginalSize = std::int64_t(Little64(bytes, at + 16));
  journal.WrittenSize = std::int64_t(Little64(bytes, at + 24));
  journal.OriginalDigest = ReadLittle(bytes.data(), bytes.size(), at + 32, 4);
  journal.WrittenDigest = ReadLittle(bytes.data(), bytes.size(), at + 36, 4);
  const std::uint32_t count = ReadLittle(bytes.data(), bytes.size(), at + 40, 4);
  if (!KitSize(journal.OriginalSize) || !KitSize(journal.WrittenSize)) return false;
  const std::int64_t shorter = std::min(journal.OriginalSize, journal.WrittenSize);
  const std::int64_t longer = std::max(journal.OriginalSize, journal.WrittenSize);
  // Ranges in file order, apart, inside the longer size; together they hold every byte
  // between the two sizes, which only the journal can give.
  std::int64_t end = 0, between = shorter;
  at = HeaderBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    // at never passes body, because each range is measured before it is stepped over; the unsigned
    // difference therefore cannot wrap.
    if (body - at < RangeHeaderBytes) return false;
    const std::int64_t offset = ReadLittle(bytes.data(), bytes.size(), at, 4);
    const std::int64_t length = ReadLittle(bytes.data(), bytes.size(), at + 4, 4);
    at += RangeHeaderBytes;
    // A range may begin right where the last one ended, but not before it. Its bytes are stored
    // twice, so half of what is left must hold the length: with 21 bytes left, a length of 10 fits
    // and 11 does not.
    if (length == 0 || offset < end || offset + length > longer || std::int64_t((body - at) / 2) < length) return false;
    // between is how far the stretch from the shorter size is covered without a gap. For sizes 6
    // and 10 it starts at 6; a range 2 to 3 leaves it there, and one of four bytes at 6 raises it
    // to 10. A range starting at 7 instead would leave it at 6, and the journal would be refused.
    if (offset <= between) between = std::max(between, offset + length);
    end = offset + length;
    const auto from = bytes.begin() + std::ptrdiff_t(at);
    journal.Original.push_back({std::int32_t(offset), {from, from + length}});
    journal.Written.push_back({std::int32_t(offset), {from + length, from + 2 * std::ptrdiff_t(length)}});
    at += 2 * std::size_t(length);
  }
  // No bytes may be left over before the checksum. With equal sizes the second condition holds
  // from the start.
  return at == body && between >= longer;
}

Outcome StateBefore(const KitJournal& journal, const std::vector<std::uint8_t>& current,
                    std::vector<std::uint8_t>& before) {
  const std::int64_t size = std::int64_t(current.size());
  const std::int64_t shorter = std::min(journal.OriginalSize, journal.WrittenSize);
  const std::int64_t longer = std::max(journal.OriginalSize, journal.WrittenSize);
  if (size < shorter || size > longer)
    return shorter == longer
               ? Refused(Problem::KitLengthNotLeft,
                         {std::to_string(size), KitWriterNoun(journal.Writer), std::to_string(shorter)})
               : Refused(Problem::KitLengthNotBetween, {std::to_string(size), KitWriterNoun(journal.Writer),
                                                        std::to_string(shorter), std::to_string(longer)});
  // Starts from the file as it is, so bytes outside the ranges are carried over unchecked and
  // judged by the digest at the end.
  before = current;
  before.resize(std::size_t(journal.OriginalSize), 0);
  for (std::size_t r = 0; r < journal.Written.size(); ++r) {
    const KitRange& written = journal.Written[r];
    const KitRange& original = journal.Original[r];
    for (std::size_t j = 0; j < written.Bytes.size(); ++j) {
      const std::int64_t p = std::int64_t(written.Offset) + std::int64_t(j);
      // Tells real bytes from the zeros that fill a range past either end. With 6 bytes before and
      // 10 written, position 7 was not there before, so only the written byte is accepted, not a
      // zero from Original.
      const bool wasThere = p < journal.OriginalSize, wroteThere = p < journal.WrittenSize;
      // Positions past the present end are not compared: a write cut short has no byte there, and
      // the old one comes from the journal.
      if (p < size && !(wasThere && current[std::size_t(p)] == original.Bytes[j]) &&
          !(wroteThere && current[std::size_t(p)] == written.Bytes[j]))
        return Refused(Problem::ByteNeither, {std::to_string(p), KitWriterNoun(journal.Writer)});
      if (wasThere) before[std::size_t(p)] = original.Bytes[j];
    }
  }
  // Catches a change outside the ranges, which the comparison byte by byte cannot see.
  if (Digest(before) != journal.OriginalDigest)
    return Refused(Problem::OtherBytesDiffer, {KitWriterNoun(journal.Writer)});
  return Done();
}

// Replays the write on before, leaving out the filler past the written end, and compares the
// result with WrittenDigest. The digest of before itself is StateBefore's to check.
Outcome JournalAddsUp(const KitJournal& journal, const std::vector<std::uint8_t>& before) {
  std::vector<std::uint8_t> after = before;
  after.resize(std::size_t(journal.WrittenSize), 0);
  for (const KitRange& written : journal.Written)
    for (std::size_t j = 0; j < written.Bytes.size(); ++j)
      if (std::int64_t(written.Offset) + std::int64_t(j) < journal.WrittenSize)
        after[std::size_t(written.Offset) + j] = written.Bytes[j];
  if (Digest(after) != journal.WrittenDigest || !IsKit(before) || !IsKit(after))
    return Refused(Problem::JournalNotAKit, {KitWriterNoun(journal.Writer)});
  return Done();
}

Outcome WriteKitState(TFileStream& kit, const std::vector<std::uint8_t>& current,
                      const std::vector<std::uint8_t>& target) {
  for (std::size_t p = 0; p < target.size();) {
    // A position past the end of current counts as different, so growth is written as part of a
    // run. From AABB to ACCBDD the runs are 1 to 2 and 4 to 5.
    if (p < current.size() && target[p] == current[p]) {
      ++p;
      continue;
    }
    std::size_t end = p;
    while (end < target.size() && !(end < current.size() && target[end] == current[end])) ++end;
    kit.Seek(std::int64_t(p), TSeekOrigin::soBeginning);
    kit.Write(target.data() + p, std::int64_t(end - p));
    p = end;
  }
  // Bytes past the end the state before had go last, in one cut.
  if (target.size() < current.size()) kit.SetSize(std::int64_t(target.size()));
  kit.Sync();
  return kit.Ok() ? Done() : SystemFailed(kit.ErrorText());
}

Outcome TakeBackKitWrites(TFileStream& kit, const KitJournal& journal, TakenBack& taken) {
  taken = {};
  const std::int64_t size = kit.Size();
  // Refused before anything is read or changed, which also bounds the buffer below.
  if (size > KitFileMaxSize) return Failed(Problem::KitLongNow, {std::to_string(size)});
  std::vector<std::uint8_t> current(static_cast<std::size_t>(size));
  kit.Seek(0, TSeekOrigin::soBeginning);
  current.resize(std::size_t(kit.Read(current.data(), size)));
  if (!kit.Ok()) return SystemFailed(kit.ErrorText());

  // The length is the write's while it lies between the two sizes: a write cut short by a
  // full disk or a kill leaves any length between them.
  const std::int64_t length = std::int64_t(current.size());
  // A length outside the two sizes is another program's: target then keeps the present length, and
  // only bytes within it are put back.
  const bool lengthOurs = length >= std::min(journal.OriginalSize, journal.WrittenSize) &&
                          length <= std::max(journal.OriginalSize, journal.WrittenSize);
  std::vector<std::uint8_t> target = current;
  if (lengthOurs) target.resize(std::size_t(journal.OriginalSize), 0);
  for (std::size_t r = 0; r < journal.Written.size(); ++r) {
    const KitRange& written = journal.Written[r];
    const KitRange& before = journal.Original[r];
    for (std::size_t j = 0; j < written.Bytes.size(); ++j) {
      const std::size_t p = std::size_t(written.Offset) + j;
      if (p >= target.size() || std::int64_t(p) >= journal.OriginalSize) continue;
      const bool beyondCurrent = p >= current.size();  // only when the length was ours
      // Past WrittenSize the written bytes are filler, so a match there proves nothing. With 10
      // bytes before, 6 written and 8 there now, bytes 6 and 7 stay as they are, not yet cut,
      // while 8 and 9 come from the journal.
      if (beyondCurrent || (current[p] == written.Bytes[j] && std::int64_t(p) < journal.WrittenSize))
        target[p] = before.Bytes[j];
    }
  }
  taken.Bytes = ChangedBytes(current, target);
  // On failure taken.Bytes already holds the count that was meant to be put back, while taken.Kit
  // stays empty.
  if (Outcome written = WriteKitState(kit, current, target); !written) return written;
  taken.Kit = std::move(target);
  return Done();
}
