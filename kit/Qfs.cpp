#include "kit/Qfs.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace {

constexpr std::uint8_t KnownFlags = QfsBaseFlags | QfsPackedSizeFlag | QfsWideSizesFlag;

// Each command puts out at most this many bytes per byte it takes in the stream: a long
// copy of 1028 bytes in 4. A declared size above this times the stream's length cannot be
// reached, so it is refused before anything is allocated.
constexpr std::uint64_t MostOutputPerByte = QfsLongCopy.MaxLength / QfsLongCopy.Bytes;

Outcome DamagedBecause(Problem why, std::vector<std::string> values = {}) {
  return Because(Refused(Problem::QfsDamaged), Refused(why, std::move(values)));
}

Outcome FewerThanDeclared(std::uint64_t declared) {
  return DamagedBecause(Problem::QfsFewerThanDeclared, {std::to_string(declared)});
}

Outcome MoreThanDeclared(std::uint64_t declared) {
  return DamagedBecause(Problem::QfsMoreThanDeclared, {std::to_string(declared)});
}

Outcome OverLimit(std::uint64_t declared, std::int64_t limit) {
  return Refused(Problem::QfsOverLimit, {std::to_string(declared), std::to_string(std::max<std::int64_t>(limit, 0))});
}

// One command as its first bytes state it.
struct Command {
  std::size_t Bytes = 1;
  std::uint32_t Literals = 0;
  std::uint32_t Length = 0;    // of the copy; 0 for a literal run and the stop command
  std::uint32_t Distance = 0;
  bool Stop = false;
};

// The command whose first byte is at in; false when the stream ends inside it. Bit by bit,
// with L the literals it carries, N its length less the least, D its distance less 1:
//   short copy   0DDNNNLL DDDDDDDD
//   medium copy  10NNNNNN LLDDDDDD DDDDDDDD
//   long copy    110DNNLL DDDDDDDD DDDDDDDD NNNNNNNN
//   literal run  111LLLLL, up to 0xFB: (L + 1) * 4 literals
//   stop         111111LL
bool ReadCommand(std::span<const std::uint8_t> stored, std::size_t in, Command& command) {
  const std::uint8_t first = stored[in];
  if (first < QfsMediumCopy.First) command.Bytes = QfsShortCopy.Bytes;
  else if (first < QfsLongCopy.First) command.Bytes = QfsMediumCopy.Bytes;
  else if (first < QfsLiteralRunCommand) command.Bytes = QfsLongCopy.Bytes;
  else command.Bytes = 1;
  if (stored.size() - in < command.Bytes) return false;

  const std::uint32_t b1 = command.Bytes > 1 ? stored[in + 1] : 0;
  const std::uint32_t b2 = command.Bytes > 2 ? stored[in + 2] : 0;
  const std::uint32_t b3 = command.Bytes > 3 ? stored[in + 3] : 0;
  if (first < QfsMediumCopy.First) {
    command.Literals = first & 0x03;
    command.Length = ((first >> 2) & 0x07) + QfsShortCopy.MinLength;
    command.Distance = (((first >> 5) & 0x03) << 8) + b1 + 1;
  } else if (first < QfsLongCopy.First) {
    command.Literals = b1 >> 6;
    command.Length = (first & 0x3F) + QfsMediumCopy.MinLength;
    command.Distance = ((b1 & 0x3F) << 8) + b2 + 1;
  } else if (first < QfsLiteralRunCommand) {
    command.Literals = first & 0x03;
    command.Length = (((first >> 2) & 0x03) << 8) + b3 + QfsLongCopy.MinLength;
    command.Distance = (((first >> 4) & 0x01) << 16) + (b1 << 8) + b2 + 1;
  } else if (first < QfsStopCommand) {
    command.Literals = ((first & 0x1F) + 1) * QfsLiteralRunStep;
  } else {
    command.Literals = first & 0x03;
    command.Stop = true;
  }
  return true;
}

}  // namespace

std::size_t QfsHeaderBytes(std::uint8_t flags) {
  if ((flags & ~KnownFlags) != 0 || (flags & QfsBaseFlags) == 0) return 0;
  const std::size_t field = (flags & QfsWideSizesFlag) ? QfsWideSizeBytes : QfsNarrowSizeBytes;
  return QfsMagicAt + 1 + ((flags & QfsPackedSizeFlag) ? 2 * field : field);
}

bool IsQfs(std::span<const std::uint8_t> bytes) {
  return bytes.size() > QfsMagicAt && bytes[QfsMagicAt] == QfsMagic && QfsHeaderBytes(bytes[0]) != 0;
}

Outcome QfsUnpack(std::span<const std::uint8_t> stored, std::int64_t maxUnpacked, std::vector<std::uint8_t>& unpacked,
                  QfsForm& form) {
  unpacked.clear();
  form = QfsForm{};
  if (!IsQfs(stored)) {
    unpacked.clear();
    return Refused(Problem::QfsNotQfs);
  }
  const std::uint8_t flags = stored[0];
  const std::size_t headerBytes = QfsHeaderBytes(flags);
  if (stored.size() < headerBytes) {
    unpacked.clear();
    return DamagedBecause(Problem::QfsHeaderCut);
  }
  const std::size_t field = (flags & QfsWideSizesFlag) ? QfsWideSizeBytes : QfsNarrowSizeBytes;
  const std::size_t sizesAt = QfsMagicAt + 1;
  const bool hasPackedSize = (flags & QfsPackedSizeFlag) != 0;
  const auto size = [&](std::size_t at) { return ReadBig(stored.data(), stored.size(), at, int(field)); };
  const std::uint32_t packedSize = hasPackedSize ? size(sizesAt) : 0;
  const std::uint32_t declared = size(hasPackedSize ? sizesAt + field : sizesAt);

  if (maxUnpacked < 0 || declared > static_cast<std::uint64_t>(maxUnpacked)) {
    unpacked.clear();
    return OverLimit(declared, maxUnpacked);
  }
  const std::uint64_t body = stored.size() - headerBytes;
  if ((declared + MostOutputPerByte - 1) / MostOutputPerByte > body) {
    unpacked.clear();
    return FewerThanDeclared(declared);
  }

  std::vector<std::uint8_t> out(declared);
  std::size_t in = headerBytes;
  std::size_t at = 0;
  for (;;) {
    // A stream may end without a stop command once every declared byte is out.
    if (in == stored.size()) {
      if (at != out.size()) {
        unpacked.clear();
        return FewerThanDeclared(declared);
      }
      break;
    }
    Command command;
    if (!ReadCommand(stored, in, command)) {
      unpacked.clear();
      return DamagedBecause(Problem::QfsCommandCut);
    }
    in += command.Bytes;
    if (command.Literals > stored.size() - in) {
      unpacked.clear();
      return DamagedBecause(Problem::QfsCommandCut);
    }
    if (command.Literals > out.size() - at) {
      unpacked.clear();
      return MoreThanDeclared(declared);
    }
    std::copy_n(stored.begin() + std::ptrdiff_t(in), command.Literals, out.begin() + std::ptrdiff_t(at));
    in += command.Literals;
    at += command.Literals;
    if (command.Stop) {
      if (at != out.size()) {
        unpacked.clear();
        return FewerThanDeclared(declared);
      }
      break;
    }
    if (command.Length == 0) continue;
    if (command.Distance > at) {
      unpacked.clear();
      return DamagedBecause(Problem::QfsBeforeStart);
    }
    if (command.Length > out.size() - at) {
      unpacked.clear();
      return MoreThanDeclared(declared);
    }
    // Byte by byte: a copy may overlap the bytes it puts out (distance 1 repeats one byte).
    std::uint8_t* to = out.data() + at;
    const std::uint8_t* from = to - command.Distance;
    for (std::uint32_t i = 0; i < command.Length; ++i) to[i] = from[i];
    at += command.Length;
  }

  form.Flags = flags;
  form.PackedSize = packedSize;
  form.UnpackedSize = declared;
  form.PackedSizeCountsHeader = !(hasPackedSize && packedSize == body);
  unpacked = std::move(out);
  return Done();
}
