#include "kit/KitJournal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ByteOrder.h"
#include "platform/Checksum.h"

namespace {

constexpr char Magic[8] = {'V', 'E', 'L', 'M', 'J', 'R', 'N', '1'};
// magic, original size, written size, range count; per range its offset and length.
constexpr std::size_t HeaderBytes = sizeof Magic + 8 + 8 + 4;
constexpr std::size_t RangeHeaderBytes = 4 + 4;
constexpr std::size_t ChecksumBytes = 4;
// As many links as the system follows in one name before it gives up.
constexpr int MaxLinkHops = 40;

void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t Little64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint64_t(ReadLittle(bytes.data(), bytes.size(), at, 4)) |
         std::uint64_t(ReadLittle(bytes.data(), bytes.size(), at + 4, 4)) << 32;
}

}  // namespace

std::string KitJournalName(const std::string& kitName) {
  std::filesystem::path name = FileSystemPath(kitName);
  std::error_code error;
  for (int hop = 0; hop < MaxLinkHops && std::filesystem::is_symlink(name, error); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(name, error);
    if (error) break;
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  return FileSystemName(name) + std::string(KitJournalSuffix);
}

KitJournal MakeKitJournal(const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& written,
                          const std::vector<KitRange>& writes) {
  KitJournal journal;
  journal.OriginalSize = std::int64_t(original.size());
  journal.WrittenSize = std::int64_t(written.size());
  for (const KitRange& range : writes) {
    KitRange before{range.Offset, std::vector<std::uint8_t>(range.Bytes.size(), 0)};
    const std::size_t from = std::size_t(range.Offset);
    if (from < original.size())
      std::copy_n(original.begin() + std::ptrdiff_t(from), std::min(range.Bytes.size(), original.size() - from),
                  before.Bytes.begin());
    journal.Original.push_back(std::move(before));
    journal.Written.push_back(range);
  }
  // Writes that leave the kit shorter end with the file cut, which takes its tail away: the
  // tail is kept as a range past the written end, where only the cut file lacks it. What
  // the range "writes" never stands in the file.
  if (written.size() < original.size()) {
    const auto from = original.begin() + std::ptrdiff_t(written.size());
    journal.Original.push_back({std::int32_t(written.size()), {from, original.end()}});
    journal.Written.push_back({std::int32_t(written.size()), std::vector<std::uint8_t>(original.end() - from, 0)});
  }
  return journal;
}

std::vector<std::uint8_t> EncodeKitJournal(const KitJournal& journal) {
  std::vector<std::uint8_t> out(Magic, Magic + sizeof Magic);
  PutLittle(out, std::uint64_t(journal.OriginalSize), 8);
  PutLittle(out, std::uint64_t(journal.WrittenSize), 8);
  PutLittle(out, journal.Written.size(), 4);
  for (std::size_t i = 0; i < journal.Written.size(); ++i) {
    PutLittle(out, std::uint32_t(journal.Written[i].Offset), 4);
    PutLittle(out, journal.Written[i].Bytes.size(), 4);
    out.insert(out.end(), journal.Original[i].Bytes.begin(), journal.Original[i].Bytes.end());
    out.insert(out.end(), journal.Written[i].Bytes.begin(), journal.Written[i].Bytes.end());
  }
  PutLittle(out, Crc32(out.data(), out.size()), 4);
  return out;
}

bool DecodeKitJournal(const std::vector<std::uint8_t>& bytes, KitJournal& journal) {
  journal = {};
  if (bytes.size() < HeaderBytes + ChecksumBytes || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return false;
  const std::size_t body = bytes.size() - ChecksumBytes;
  if (ReadLittle(bytes.data(), bytes.size(), body, 4) != Crc32(bytes.data(), body)) return false;
  journal.OriginalSize = std::int64_t(Little64(bytes, sizeof Magic));
  journal.WrittenSize = std::int64_t(Little64(bytes, sizeof Magic + 8));
  const std::uint32_t count = ReadLittle(bytes.data(), bytes.size(), sizeof Magic + 16, 4);
  if (journal.OriginalSize < 0 || journal.OriginalSize > KitFileMaxSize || journal.WrittenSize < 0 ||
      journal.WrittenSize > KitFileMaxSize)
    return false;
  std::size_t at = HeaderBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (body - at < RangeHeaderBytes) return false;
    const std::uint32_t offset = ReadLittle(bytes.data(), bytes.size(), at, 4);
    const std::uint32_t length = ReadLittle(bytes.data(), bytes.size(), at + 4, 4);
    at += RangeHeaderBytes;
    if (offset > std::uint32_t(KitFileMaxSize) || (body - at) / 2 < length) return false;
    const auto from = bytes.begin() + std::ptrdiff_t(at);
    journal.Original.push_back({std::int32_t(offset), {from, from + length}});
    journal.Written.push_back({std::int32_t(offset), {from + length, from + 2 * std::ptrdiff_t(length)}});
    at += 2 * std::size_t(length);
  }
  return at == body;
}

Outcome TakeBackKitWrites(TFileStream& kit, const KitJournal& journal, TakenBack& taken) {
  taken = {};
  const std::int64_t size = kit.Size();
  if (size > KitFileMaxSize) return Failed("the file is " + std::to_string(size) + " bytes long now");
  std::vector<std::uint8_t> current(static_cast<std::size_t>(size));
  kit.Seek(0, TSeekOrigin::soBeginning);
  current.resize(std::size_t(kit.Read(current.data(), size)));
  if (!kit.Ok()) return Failed(kit.ErrorText());

  // The length is the export's only while the file has the length the export gave it.
  const bool lengthOurs = std::int64_t(current.size()) == journal.WrittenSize;
  std::vector<std::uint8_t> target = current;
  if (lengthOurs) target.resize(std::size_t(journal.OriginalSize), 0);
  for (std::size_t r = 0; r < journal.Written.size(); ++r) {
    const KitRange& written = journal.Written[r];
    const KitRange& before = journal.Original[r];
    for (std::size_t j = 0; j < written.Bytes.size(); ++j) {
      const std::size_t p = std::size_t(written.Offset) + j;
      if (p >= target.size() || std::int64_t(p) >= journal.OriginalSize) continue;
      const bool beyondCurrent = p >= current.size();  // only when the length was ours
      if (beyondCurrent || (current[p] == written.Bytes[j] && std::int64_t(p) < journal.WrittenSize))
        target[p] = before.Bytes[j];
    }
  }

  // Write the runs that change, then the length.
  for (std::size_t p = 0; p < target.size();) {
    if (p < current.size() && target[p] == current[p]) {
      ++p;
      continue;
    }
    std::size_t end = p;
    while (end < target.size() && !(end < current.size() && target[end] == current[end])) ++end;
    taken.Bytes += std::int64_t(end - p);
    kit.Seek(std::int64_t(p), TSeekOrigin::soBeginning);
    kit.Write(target.data() + p, std::int64_t(end - p));
    p = end;
  }
  // Bytes the export added past the old end go too, and count as put back.
  if (target.size() < current.size()) taken.Bytes += std::int64_t(current.size() - target.size());
  if (target.size() != current.size()) kit.SetSize(std::int64_t(target.size()));
  kit.Sync();
  if (!kit.Ok()) return Failed(kit.ErrorText());
  taken.Kit = std::move(target);
  return Done();
}
