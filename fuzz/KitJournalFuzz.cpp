// Any bytes as the journal that a command finds beside a kit, then put back against a kit
// that is part way between the journal's two states (each byte of its ranges the one or the
// other, its length anywhere between the two), sometimes with a byte changed by someone
// else, sometimes with the digests forged to fit. A journal that is accepted must bring the
// kit to its own state before, byte for byte, in a real file too; anything else is a finding.
//
// Input: one byte of choices, then the journal without its checksum, which the target adds
// so that the fuzzer reaches what lies behind it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "fuzz/Require.h"
#include "kit/KitJournal.h"
#include "platform/Checksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t ForgedDigests = 0x80;
constexpr std::uint8_t ChangedByte = 0x40;

// The bytes outside every range: a kit's signature, then a pattern.
std::uint8_t Outside(std::size_t p) {
  return p < KitSignature.size() ? std::uint8_t(KitSignature[p]) : std::uint8_t(p * 31 + (p >> 8));
}

// Base resized to size, with the ranges laid over it as far as they fall inside.
Bytes Laid(Bytes base, std::int64_t size, const std::vector<KitRange>& ranges) {
  base.resize(std::size_t(size), 0);
  for (const KitRange& range : ranges)
    for (std::size_t j = 0; j < range.Bytes.size(); ++j)
      if (std::int64_t(range.Offset) + std::int64_t(j) < size) base[std::size_t(range.Offset) + j] = range.Bytes[j];
  return base;
}

// The state the journal says the write found, taking the bytes outside its ranges from kit.
Bytes BeforeOf(const KitJournal& journal, const Bytes& kit) { return Laid(kit, journal.OriginalSize, journal.Original); }

Bytes AfterOf(const KitJournal& journal, const Bytes& before) { return Laid(before, journal.WrittenSize, journal.Written); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choices = data[0];
  Bytes bytes(data + 1, data + size);
  const std::uint32_t crc = Crc32(bytes.data(), bytes.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(crc >> (8 * i)));
  KitJournal journal;
  if (!DecodeKitJournal(bytes, journal)) return 0;
  Require(EncodeKitJournal(journal) == bytes, "a journal that does not encode to its own bytes");
  Require(journal.OriginalSize > 0 && journal.OriginalSize <= KitFileMaxSize && journal.WrittenSize > 0 &&
              journal.WrittenSize <= KitFileMaxSize,
          "a journal of a kit of no length or longer than any kit");
  Require(journal.Original.size() == journal.Written.size(), "a range without its bytes before");

  // The kit in front: a length between the two, each byte of a range the one state's or the
  // other's, chosen by the checksum's bits.
  const std::int64_t shorter = std::min(journal.OriginalSize, journal.WrittenSize);
  const std::int64_t longer = std::max(journal.OriginalSize, journal.WrittenSize);
  std::uint32_t bits = crc ^ (std::uint32_t(choices) * 0x9E3779B9u);
  const auto next = [&] {
    bits = bits * 1664525u + 1013904223u;
    return bits >> 16;
  };
  const std::int64_t length = shorter + std::int64_t(next()) % (longer - shorter + 1);
  Bytes kit(static_cast<std::size_t>(length));
  for (std::size_t p = 0; p < kit.size(); ++p) kit[p] = Outside(p);
  for (std::size_t r = 0; r < journal.Written.size(); ++r)
    for (std::size_t j = 0; j < journal.Written[r].Bytes.size(); ++j) {
      const std::int64_t p = std::int64_t(journal.Written[r].Offset) + std::int64_t(j);
      if (p >= length) break;
      const bool takeWritten = p >= journal.OriginalSize || (p < journal.WrittenSize && (next() & 1));
      kit[std::size_t(p)] = takeWritten ? journal.Written[r].Bytes[j] : journal.Original[r].Bytes[j];
    }
  const Bytes own = BeforeOf(journal, kit);
  if (choices & ForgedDigests) {
    journal.OriginalDigest = Crc32(own.data(), own.size());
    const Bytes after = AfterOf(journal, own);
    journal.WrittenDigest = Crc32(after.data(), after.size());
  }
  if ((choices & ChangedByte) && !kit.empty()) kit[next() % kit.size()] ^= std::uint8_t(1 + next() % 255);

  Bytes before;
  if (!StateBefore(journal, kit, before) || !JournalAddsUp(journal, before)) return 0;
  Require(before == own, "an accepted journal brings the kit to a state other than its own before");
  Require(Crc32(before.data(), before.size()) == journal.OriginalDigest, "a state before without the journal's digest");

  // And so in a file: written from the kit in front, it reads back as that state.
  const std::string& name = WriteFuzzTempFile(kit.data(), kit.size());
  {
    TFileStream file(name, TFileMode::fmOpenReadWrite);
    Require(bool(WriteKitState(file, kit, before)), "the state before cannot be written");
  }
  Bytes found;
  Require(bool(ReadWholeFile(name, found, KitFileMaxSize)) && found == before,
          "the file put back differs from the state before");
  return 0;
}
