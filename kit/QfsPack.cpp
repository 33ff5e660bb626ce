// The packer: greedy parsing with one step of lazy matching, over hash chains of the
// 3-byte prefixes (runs of one value keyed apart) in the long copy's window, searched a
// bounded number of steps, plus the byte before and the last copy's distance.

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "kit/Qfs.h"

namespace {

constexpr std::uint32_t Window = QfsLongCopy.MaxDistance;
static_assert((Window & (Window - 1)) == 0, "the chain is indexed by position modulo the window");
constexpr std::uint32_t MinMatch = QfsShortCopy.MinLength;
// Up to four heads for each position of the window, so that few 3-byte prefixes share a
// chain by chance; a short input gets tables of its own size.
constexpr int MostHashBits = 18;
constexpr int LeastHashBits = 8;
// Candidates looked at per position. Twice as many pack the sample kit 2% smaller, whose
// longest repeats lie behind many short ones, and a noisy picture 4% smaller, but take half
// as long again on it.
constexpr int MaxChainSteps = 32;
// A match this long is taken without checking whether the next position has a better one.
constexpr std::uint32_t LazyLimit = 32;
constexpr std::uint32_t NoPosition = std::numeric_limits<std::uint32_t>::max();

struct Match {
  std::uint32_t Length = 0;
  std::uint32_t Distance = 0;
  int Saving = 0;  // bytes saved over putting the same bytes out as literals
};

// The smallest copy command that can state the match, or none.
const QfsCopyCommand* CommandFor(std::uint32_t length, std::uint32_t distance) {
  for (const QfsCopyCommand* command : {&QfsShortCopy, &QfsMediumCopy, &QfsLongCopy})
    if (length >= command->MinLength && length <= command->MaxLength && distance <= command->MaxDistance)
      return command;
  return nullptr;
}

struct Chains {
  int HashBits = MostHashBits;
  std::uint32_t Mask = Window - 1;  // a position's place in Previous
  std::vector<std::uint32_t> Head;
  std::vector<std::uint32_t> Previous;  // the chain, back one window at most
  std::uint32_t RunEnd = 0;  // of the run of one byte value last looked at
};

Chains MakeChains(std::size_t size) {
  Chains chains;
  const std::size_t positions = std::bit_ceil(std::clamp<std::size_t>(size, 1, Window));
  chains.HashBits = std::clamp(int(std::bit_width(positions)) + 1, LeastHashBits, MostHashBits);
  chains.Mask = std::uint32_t(positions - 1);
  chains.Head.assign(std::size_t(1) << chains.HashBits, NoPosition);
  chains.Previous.assign(positions, NoPosition);
  return chains;
}

// Inside a run of one byte value (a flat area of a picture) every position has the same
// prefix, and a chain of them would hold only the run itself, whose matches end where the
// run ends. Such a position is keyed instead by its value and how far the run goes on, so
// that its chain leads to the places in earlier runs that end alike: the row above, for
// one. The run itself is still offered, as the candidate at distance 1.
constexpr std::uint32_t RunKey = 1u << 24;
constexpr std::uint32_t LongestKeyedRun = 255;

// Positions are keyed in rising order (each at most twice), so each run is measured once.
std::uint32_t Key(Chains& chains, std::span<const std::uint8_t> input, std::uint32_t pos) {
  const std::uint8_t* at = input.data() + pos;
  if (at[0] != at[1] || at[1] != at[2])
    return (std::uint32_t(at[0]) << 16) | (std::uint32_t(at[1]) << 8) | at[2];
  if (pos >= chains.RunEnd) {
    chains.RunEnd = pos + MinMatch;
    while (chains.RunEnd < input.size() && input[chains.RunEnd] == at[0]) ++chains.RunEnd;
  }
  return RunKey | (std::uint32_t(at[0]) << 8) | std::min(chains.RunEnd - pos, LongestKeyedRun);
}

std::uint32_t Hash(const Chains& chains, std::uint32_t key) {
  return (key * 2654435761u) >> (32 - chains.HashBits);
}

// Only positions with MinMatch bytes from them are hashed.
void Insert(Chains& chains, std::span<const std::uint8_t> input, std::uint32_t pos) {
  std::uint32_t& head = chains.Head[Hash(chains, Key(chains, input, pos))];
  chains.Previous[pos & chains.Mask] = head;
  head = pos;
}

// How many bytes from a and b agree, up to most; eight at a time.
std::uint32_t AgreeingBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t most) {
  std::uint32_t length = 0;
  while (most - length >= sizeof(std::uint64_t)) {
    std::uint64_t x, y;
    std::memcpy(&x, a + length, sizeof x);
    std::memcpy(&y, b + length, sizeof y);
    if (x != y) {
      const std::uint64_t differ = x ^ y;
      return length + std::uint32_t((std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                                 : std::countl_zero(differ)) /
                                    8);
    }
    length += sizeof(std::uint64_t);
  }
  while (length < most && a[length] == b[length]) ++length;
  return length;
}

// Takes the candidate at distance when it saves more than best; true when nothing longer
// can be found.
bool Consider(std::span<const std::uint8_t> input, std::uint32_t pos, std::uint32_t distance,
              std::uint32_t most, Match& best) {
  const std::uint8_t* here = input.data() + pos;
  const std::uint32_t length = AgreeingBytes(here, here - distance, most);
  if (const QfsCopyCommand* command = CommandFor(length, distance)) {
    const int saving = int(length) - int(command->Bytes);
    if (saving > best.Saving) best = {length, distance, saving};
  }
  return best.Length == most;
}

// The best match at pos among its chain, the byte before it and the distance of the last
// copy put out (where a long repeat goes on after a copy of the longest length).
Match FindMatch(Chains& chains, std::span<const std::uint8_t> input, std::uint32_t pos,
                std::uint32_t lastDistance) {
  Match best;
  const std::uint32_t most = std::min<std::uint64_t>(QfsLongCopy.MaxLength, input.size() - pos);
  const std::uint8_t* here = input.data() + pos;
  std::uint32_t candidate = chains.Head[Hash(chains, Key(chains, input, pos))];
  for (int step = 0; step < MaxChainSteps && candidate != NoPosition && candidate < pos; ++step) {
    const std::uint32_t distance = pos - candidate;
    if (distance > Window) break;
    // A farther candidate saves more only when it is longer, and the nearer ones come
    // first: one that differs at the best length so far can be passed over unread.
    const std::uint8_t* there = input.data() + candidate;
    if (there[best.Length] == here[best.Length]) {
      const std::uint32_t length = AgreeingBytes(here, there, most);
      if (const QfsCopyCommand* command = CommandFor(length, distance)) {
        const int saving = int(length) - int(command->Bytes);
        if (saving > best.Saving) best = {length, distance, saving};
        if (length == most) return best;
      }
    }
    const std::uint32_t next = chains.Previous[candidate & chains.Mask];
    if (next >= candidate) break;
    candidate = next;
  }
  for (std::uint32_t distance : {std::uint32_t(1), lastDistance})
    if (distance != 0 && distance <= pos && distance <= Window && here[-std::ptrdiff_t(distance)] == here[0] &&
        Consider(input, pos, distance, most, best))
      break;
  return best;
}

// Literal runs of whole steps of 4 until at most QfsMaxCarriedLiterals are left for the
// command that follows.
void PutLiteralRuns(std::span<const std::uint8_t> input, std::uint32_t& from, std::uint32_t to,
                    std::vector<std::uint8_t>& out) {
  while (to - from > QfsMaxCarriedLiterals) {
    const std::uint32_t run = std::min(QfsMaxLiteralRun, (to - from) / QfsLiteralRunStep * QfsLiteralRunStep);
    out.push_back(std::uint8_t(QfsLiteralRunCommand + run / QfsLiteralRunStep - 1));
    out.insert(out.end(), input.begin() + from, input.begin() + from + run);
    from += run;
  }
}

void PutCopy(const Match& match, std::uint32_t literals, std::vector<std::uint8_t>& out) {
  const std::uint32_t d = match.Distance - 1;
  const QfsCopyCommand* command = CommandFor(match.Length, match.Distance);
  if (command == &QfsShortCopy) {
    out.push_back(std::uint8_t(QfsShortCopy.First | ((d >> 8) << 5) | ((match.Length - QfsShortCopy.MinLength) << 2) |
                               literals));
    out.push_back(std::uint8_t(d));
  } else if (command == &QfsMediumCopy) {
    out.push_back(std::uint8_t(QfsMediumCopy.First | (match.Length - QfsMediumCopy.MinLength)));
    out.push_back(std::uint8_t((literals << 6) | (d >> 8)));
    out.push_back(std::uint8_t(d));
  } else {
    const std::uint32_t length = match.Length - QfsLongCopy.MinLength;
    out.push_back(std::uint8_t(QfsLongCopy.First | ((d >> 16) << 4) | ((length >> 8) << 2) | literals));
    out.push_back(std::uint8_t(d >> 8));
    out.push_back(std::uint8_t(d));
    out.push_back(std::uint8_t(length));
  }
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[at + i] = std::uint8_t(value >> (8 * (count - 1 - i)));
}

}  // namespace

Outcome QfsPack(std::span<const std::uint8_t> unpacked, const QfsForm& form, std::vector<std::uint8_t>& packed) {
  packed.clear();
  const std::size_t headerBytes = QfsHeaderBytes(form.Flags);
  if (headerBytes == 0) {
    packed.clear();
    return Refused(Problem::QfsUnknownForm);
  }
  const std::size_t field = (form.Flags & QfsWideSizesFlag) ? QfsWideSizeBytes : QfsNarrowSizeBytes;
  const std::uint64_t fieldMost = (std::uint64_t(1) << (8 * field)) - 1;
  if (unpacked.size() > fieldMost) {
    packed.clear();
    return Refused(Problem::QfsTooLarge);
  }

  std::vector<std::uint8_t> out(headerBytes);
  out.reserve(headerBytes + unpacked.size() + unpacked.size() / QfsMaxLiteralRun + 2);
  const std::uint32_t size = static_cast<std::uint32_t>(unpacked.size());
  Chains chains = MakeChains(unpacked.size());
  std::uint32_t literalsFrom = 0;
  std::uint32_t pos = 0;
  std::uint32_t lastDistance = 0;
  Match ahead;  // found for pos one step before, when a lazy look moved on to it
  bool haveAhead = false;
  while (size - pos >= MinMatch) {
    const Match match = haveAhead ? ahead : FindMatch(chains, unpacked, pos, lastDistance);
    haveAhead = false;
    Insert(chains, unpacked, pos);
    if (match.Length == 0) {
      ++pos;
      continue;
    }
    if (match.Length < LazyLimit && size - (pos + 1) >= MinMatch) {
      ahead = FindMatch(chains, unpacked, pos + 1, lastDistance);
      if (ahead.Saving > match.Saving) {
        haveAhead = true;
        ++pos;
        continue;
      }
    }
    PutLiteralRuns(unpacked, literalsFrom, pos, out);
    const std::uint32_t carried = pos - literalsFrom;
    PutCopy(match, carried, out);
    lastDistance = match.Distance;
    out.insert(out.end(), unpacked.begin() + literalsFrom, unpacked.begin() + pos);
    const std::uint32_t end = pos + match.Length;
    for (++pos; pos < end && size - pos >= MinMatch; ++pos) Insert(chains, unpacked, pos);
    pos = end;
    literalsFrom = end;
  }
  PutLiteralRuns(unpacked, literalsFrom, size, out);
  out.push_back(std::uint8_t(QfsStopCommand | (size - literalsFrom)));
  out.insert(out.end(), unpacked.begin() + literalsFrom, unpacked.end());

  const bool hasPackedSize = (form.Flags & QfsPackedSizeFlag) != 0;
  const std::uint64_t packedSize = form.PackedSizeCountsHeader ? out.size() : out.size() - headerBytes;
  if (hasPackedSize && packedSize > fieldMost) {
    packed.clear();
    return Refused(Problem::QfsTooLarge);
  }
  out[0] = form.Flags;
  out[QfsMagicAt] = QfsMagic;
  std::size_t at = QfsMagicAt + 1;
  if (hasPackedSize) {
    PutBigEndian(out, at, static_cast<std::uint32_t>(packedSize), field);
    at += field;
  }
  PutBigEndian(out, at, size, field);
  packed = std::move(out);
  return Done();
}
