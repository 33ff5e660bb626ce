/*
 * Checks the QFS packer and unpacker against each other, against streams written out by hand and
 * against an independent implementation. A shared set of inputs is packed in each header form,
 * unpacked, and packed again from the form the unpacker reported, while size bounds catch a packer
 * that finds too few repeats. Hand-made command streams fix the exact bit layout, and damaged or
 * cut ones fix the refusal texts and the emptied output. The helpers are deterministic, so a
 * failure comes back the same on the next run. The cross-checks write their files first, run the
 * outside tool once on the whole batch, then read the results back by index.
 */
#include "kit/Qfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/QfsOracle.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The codec's outcome as the checks below read it: whether it was done, the reason apart.
bool QfsUnpack(std::span<const std::uint8_t> stored, std::int64_t maxUnpacked, Bytes& unpacked, QfsForm& form,
               std::string& reason) {
  // The leading :: reaches the codec's own function; the bare name would find this five-argument
  // wrapper first. The reason is overwritten on success too, so one string can serve a whole loop
  // without carrying an older refusal into the next check.
  const Outcome outcome = ::QfsUnpack(stored, maxUnpacked, unpacked, form);
  reason = OutcomeText(outcome);
  return outcome.Ok();
}

// Here the form is an input, where the unpack wrapper fills it in. A call with {} packs in the
// plain form, whose header is five bytes.
bool QfsPack(std::span<const std::uint8_t> unpacked, const QfsForm& form, Bytes& packed, std::string& reason) {
  const Outcome outcome = ::QfsPack(unpacked, form, packed);
  reason = OutcomeText(outcome);
  return outcome.Ok();
}

// The flag bytes 0x10, 0x11, 0x90 and 0x91, with headers of 5, 8, 6 and 10 bytes: the packed-size
// flag adds a second size field, and the wide flag makes each size field four bytes instead of
// three.
constexpr std::uint8_t EachForm[] = {
    QfsBaseFlags,
    QfsBaseFlags | QfsPackedSizeFlag,
    QfsBaseFlags | QfsWideSizesFlag,
    QfsBaseFlags | QfsPackedSizeFlag | QfsWideSizesFlag,
};

// The standard fixes the sequence mt19937 gives for a seed, so the bytes are the same with every
// library. Taking the low eight bits directly keeps that; a standard distribution may give
// different values from one library to another.
Bytes Random(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The first argument is taken by value, so a caller's vector stays as it was, and nested calls
// pass their temporaries along without another copy.
Bytes Join(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Random bytes in which pieces repeat at the largest and just past the largest distance of
// each copy command, and at lengths around each command's longest.
Bytes RepeatsAtTheLimits() {
  // The distance counts back from the repeat's first byte and must not exceed the bytes already
  // made. The 140000 random bytes at the start cover the largest, 131073.
  struct Repeat {
    std::uint32_t Distance, Length;
  };
  // The distances step over each command's reach: 1024 fits a short copy and 1025 needs a medium
  // one, 16384 fits a medium and 16385 needs a long one, and 131073 is past them all. The lengths
  // do the same at 10 and 11, 67 and 68, 1028 and 1029.
  const Repeat repeats[] = {{1024, 3},   {1025, 4},    {16384, 4},    {16385, 5},     {131072, 5},
                            {131072, 1028}, {131073, 50}, {7, 10},     {7, 11},        {300, 67},
                            {300, 68},   {20000, 1028}, {20000, 1029}, {2, 3000},     {65537, 200}};
  Bytes bytes = Random(140000, 7);
  for (const Repeat& r : repeats) {
    const std::size_t at = bytes.size();
    bytes.resize(at + r.Length);
    // Copied one byte at a time because a repeat may overlap itself: at distance 2 and length
    // 3000, all but the first two bytes are read from bytes this same loop has just written. A
    // block copy would read them before they are set.
    for (std::uint32_t i = 0; i < r.Length; ++i) bytes[at + i] = bytes[at + i - r.Distance];
    // The sum of distance and length differs for every entry, so each gap has its own seed. Equal
    // seeds would make two gaps identical and add a 400-byte repeat that the table does not state.
    const Bytes gap = Random(400, r.Distance + r.Length);
    bytes.insert(bytes.end(), gap.begin(), gap.end());
  }
  return bytes;
}

// A drawn picture of 256 x 128: diagonal stripes of eight colours, 40 pixels wide, and a
// disc. Its rows repeat the row above, shifted, behind runs of one colour.
Bytes FlatAreas() {
  constexpr int width = 256, height = 128;
  Bytes bytes(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2, dy = y - height / 2;
      const bool disc = dx * dx + dy * dy < (height / 3) * (height / 3);
      // The stripes take the values 192 to 199 and the disc adds 32, giving 224 to 231, so nothing
      // overflows the byte. The disc's radius is 128 / 3 = 42 in whole numbers.
      bytes[y * width + x] = std::uint8_t(192 + (x + y) / 40 % 8 + (disc ? 32 : 0));
    }
  return bytes;
}

// The name labels failures and is also the key by which the compression bounds find their input,
// so renaming an entry means changing it there too.
struct NamedInput {
  std::string Name;
  Bytes Data;
};

// Built on the first call and kept until the program ends, so the references, iterators and
// indices the tests take from separate calls all refer to the same vector. The 70001 random bytes
// are 625 full literal runs and one byte over, which leaves a tail for the stop command.
const std::vector<NamedInput>& Inputs() {
  static const std::vector<NamedInput> inputs = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"two bytes", {0x42, 0x42}},
      {"short text", Text("abcabcabcabcabd, abcabcabcabcabd!")},
      {"all the same byte", Bytes(100000, 0x55)},
      {"random", Random(70001, 1)},
      {"repeats at the limits", RepeatsAtTheLimits()},
      {"flat areas", FlatAreas()},
      {"sample kit", ReadBytes(Fixture("kit/sample-kit.fsh"))},
  };
  return inputs;
}

// The plain form's header for a declared size, then the commands.
Bytes Stream(std::uint32_t declared, const Bytes& commands) {
  // The size is stored high byte first in three bytes: 132100 becomes 02 04 04. A size above
  // 16777215 would lose its top bits here, so streams that need one spell out a wide header
  // themselves.
  Bytes stream = {QfsBaseFlags, QfsMagic, std::uint8_t(declared >> 16), std::uint8_t(declared >> 8),
                  std::uint8_t(declared)};
  return Join(stream, commands);
}

// Literal-run commands for bytes whose count is a multiple of 4.
Bytes LiteralRuns(const Bytes& bytes) {
  Bytes commands;
  // 1024 bytes make nine runs of 112 and a last one of 16. A count that is not a multiple of 4
  // would break the stream, since the command states its length only in steps of 4.
  for (std::size_t at = 0; at < bytes.size(); at += QfsMaxLiteralRun) {
    const std::size_t run = std::min<std::size_t>(QfsMaxLiteralRun, bytes.size() - at);
    // The command holds the number of steps less one: 4 bytes give 0xE0, and 112 bytes give 0xE0 +
    // 28 - 1 = 0xFB. The values from 0xFC on are stop commands, which is why 112 is the longest
    // run.
    commands.push_back(std::uint8_t(QfsLiteralRunCommand + run / QfsLiteralRunStep - 1));
    commands.insert(commands.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + run));
  }
  return commands;
}

// The range is not checked, so from + count must stay within the bytes.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + count));
}

// The commands come without a header; the tests put one in front that declares the size of the
// expected bytes.
struct HandMade {
  std::string Name;
  Bytes Commands;
  Bytes Expected;
};

// Streams made by hand, each command at the ends of what it can state.
std::vector<HandMade> CommandsAtTheirLimits() {
  const Bytes stop = {QfsStopCommand};
  // Each length is the farthest distance of one copy command, so a copy right after these bytes
  // reaches back to the very first of them.
  const Bytes p1k = Random(1024, 11), p16k = Random(16384, 12), p128k = Random(131072, 13);
  const Bytes run112 = Random(112, 14);
  // For the medium copy, BF gives length 63 + 4 = 67; the next BF holds 2 literals in its top two
  // bits and, with FF, distance 16383 + 1. The literals go out before the copy, so it starts from
  // 16386 - 16384 = 2, hence the slice from 2. For the long copy, DC FF FF FF gives length 768 +
  // 255 + 5 = 1028 and distance 65536 + 65535 + 1 = 131072.
  return {
      {"short copy of 3 at distance 1 after 3 literals", {0x03, 0x00, 'x', 'y', 'z', 0xFC}, Text("xyzzzz")},
      {"short copy of 10 at distance 1024", Join(LiteralRuns(p1k), {0x7C, 0xFF, 0xFC}),
       Join(p1k, Slice(p1k, 0, 10))},
      {"medium copy of 67 at distance 16384 after 2 literals",
       Join(LiteralRuns(p16k), {0xBF, 0xBF, 0xFF, 'a', 'b', 0xFC}),
       Join(Join(p16k, Text("ab")), Slice(p16k, 2, 67))},
      {"long copy of 1028 at distance 131072", Join(LiteralRuns(p128k), {0xDC, 0xFF, 0xFF, 0xFF, 0xFC}),
       Join(p128k, Slice(p128k, 0, 1028))},
      {"long copy of 1028 overlapping its own output", {0xCD, 0x00, 0x00, 0xFF, 'q', 0xFC}, Bytes(1029, 'q')},
      {"literal run of 112", Join(Join({0xFB}, run112), stop), run112},
      {"stop command with 3 literals", {0xFF, 1, 2, 3}, {1, 2, 3}},
      {"no stop command after the last byte", {0xE0, 1, 2, 3, 4}, {1, 2, 3, 4}},
      {"bytes after the stop command", {0xFD, 9, 0xAA, 0xBB}, {9}},
  };
}

}  // namespace

// Two bytes decide: the flags and the magic. 0x50 carries a bit outside the four forms, and the
// one-byte and empty starts must answer false without a read past their end.
TEST(IsQfs, KnowsTheFourHeaders) {
  struct Case {
    Bytes Start;
    bool Qfs;
  } cases[] = {
      {{0x10, 0xFB}, true},  {{0x11, 0xFB}, true}, {{0x90, 0xFB}, true}, {{0x91, 0xFB}, true},
      {Text("SHPI"), false}, {{0x50, 0xFB}, false}, {{0x00, 0xFB}, false}, {{0x10, 0xFA}, false},
      {{0x10}, false},       {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsQfs(c.Start), c.Qfs) << ::testing::PrintToString(c.Start);
}

// Packing again from the reported form shows that the form holds every choice the header makes, so
// a stream that was unpacked can be stored again byte for byte.
TEST(QfsPack, RoundTripsEveryInputInEveryForm) {
  for (const NamedInput& input : Inputs())
    for (std::uint8_t flags : EachForm) {
      SCOPED_TRACE(input.Name + ", flags " + std::to_string(flags));
      Bytes packed, again, unpacked;
      std::string reason;
      ASSERT_TRUE(QfsPack(input.Data, {flags}, packed, reason)) << reason;
      EXPECT_TRUE(IsQfs(packed));
      // Literal runs of 112 bytes at most: an incompressible input grows by one byte in 112.
      const std::size_t n = input.Data.size();
      // For the 70001 random bytes in the plain form this allows 5 + 70001 + 626 + 1 = 70633
      // bytes, the last one for the stop command.
      EXPECT_LE(packed.size(), QfsHeaderBytes(flags) + n + (n + QfsMaxLiteralRun - 1) / QfsMaxLiteralRun + 1);
      QfsForm form;
      ASSERT_TRUE(QfsUnpack(packed, std::numeric_limits<std::uint32_t>::max(), unpacked, form, reason))
          << reason;
      EXPECT_TRUE(unpacked == input.Data);
      EXPECT_EQ(form.Flags, flags);
      EXPECT_EQ(form.UnpackedSize, n);
      ASSERT_TRUE(QfsPack(input.Data, form, again, reason));
      EXPECT_TRUE(again == packed) << "packing again gave other bytes";
    }
}

// A packer that wrote nothing but literals would pass every round trip; these bounds fail it. The
// 100000 equal bytes need about 98 long copies, some 392 bytes. The short text's 33 bytes fit in
// 19: the header, two medium copies with three literals each, and a stop command with one.
TEST(QfsPack, CompressesRepeats) {
  struct Case {
    std::string Name;
    std::size_t MostPacked;
  } cases[] = {
      {"all the same byte", 500},  // 100000 bytes in long copies of 1028, 4 bytes each
      {"short text", 20},
      {"flat areas", 32768 / 16},  // each row the row above, behind runs of one colour
      {"sample kit", KitFileMinSize / 10},  // diagonal patterns beside random filler
  };
  for (const Case& c : cases) {
    const auto input = std::find_if(Inputs().begin(), Inputs().end(),
                                    [&](const NamedInput& i) { return i.Name == c.Name; });
    ASSERT_NE(input, Inputs().end());
    Bytes packed;
    std::string reason;
    ASSERT_TRUE(QfsPack(input->Data, {}, packed, reason));
    EXPECT_LE(packed.size(), c.MostPacked) << c.Name;
  }
}

TEST(QfsPack, WritesTheHeaderOfEachForm) {
  // "abc" packs into a stop command carrying it: FF 61 62 63 after the header.
  const Bytes body = {0xFF, 'a', 'b', 'c'};
  // The packed size may count the whole stream or only what follows the header: with four bytes of
  // commands, 0x11 stores 8 + 4 = 12 or 4, and 0x91 stores 10 + 4 = 14 or 4.
  struct Case {
    std::uint8_t Flags;
    bool CountsHeader;
    Bytes Header;
  } cases[] = {
      {0x10, true, {0x10, 0xFB, 0, 0, 3}},
      {0x11, true, {0x11, 0xFB, 0, 0, 12, 0, 0, 3}},
      {0x11, false, {0x11, 0xFB, 0, 0, 4, 0, 0, 3}},
      {0x90, true, {0x90, 0xFB, 0, 0, 0, 3}},
      {0x91, true, {0x91, 0xFB, 0, 0, 0, 14, 0, 0, 0, 3}},
      {0x91, false, {0x91, 0xFB, 0, 0, 0, 4, 0, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Header));
    Bytes packed, unpacked;
    std::string reason;
    // One object goes both ways: the packer reads it, then the unpacker overwrites it with what it
    // found, so the checks at the end see the header's values and not the request.
    QfsForm form{c.Flags, c.CountsHeader};
    ASSERT_TRUE(QfsPack(Text("abc"), form, packed, reason)) << reason;
    EXPECT_EQ(packed, Join(c.Header, body));
    EXPECT_EQ(QfsHeaderBytes(c.Flags), c.Header.size());
    ASSERT_TRUE(QfsUnpack(packed, KitFileMaxSize, unpacked, form, reason)) << reason;
    EXPECT_EQ(unpacked, Text("abc"));
    EXPECT_EQ(form.Flags, c.Flags);
    EXPECT_EQ(form.PackedSizeCountsHeader, c.CountsHeader || !(c.Flags & QfsPackedSizeFlag));
    EXPECT_EQ(form.UnpackedSize, 3u);
  }
}

TEST(QfsPack, RefusesWhatItsFormCannotState) {
  std::string reason;
  // Starts with a byte in it, so the check for an empty result shows that a refusal clears the
  // output.
  Bytes packed = {1};
  for (std::uint8_t flags : {0x00, 0x01, 0x12, 0x50, 0xFB}) {
    EXPECT_FALSE(QfsPack(Text("abc"), {flags}, packed, reason)) << int(flags);
    EXPECT_EQ(reason, "the QFS form asked for has an unknown flag byte");
    EXPECT_TRUE(packed.empty());
  }
  // A kit of the largest size needs 4-byte fields: 3 bytes state at most 16777215.
  const Bytes largest(static_cast<std::size_t>(KitFileMaxSize), 0x20);
  EXPECT_FALSE(QfsPack(largest, {QfsBaseFlags}, packed, reason));
  EXPECT_EQ(reason, "the bytes are too many for the size fields of the QFS form asked for");
  EXPECT_TRUE(QfsPack(largest, {QfsBaseFlags | QfsWideSizesFlag}, packed, reason)) << reason;
}

TEST(QfsUnpack, ReadsEachCommandAtItsLimits) {
  for (const HandMade& c : CommandsAtTheirLimits()) {
    SCOPED_TRACE(c.Name);
    Bytes unpacked;
    QfsForm form;
    std::string reason;
    ASSERT_TRUE(QfsUnpack(Stream(std::uint32_t(c.Expected.size()), c.Commands), KitFileMaxSize, unpacked,
                          form, reason))
        << reason;
    EXPECT_TRUE(unpacked == c.Expected);
  }
}

// The packed sizes here match neither way of counting. They must not cause a refusal, and such a
// field is reported as counting the header.
TEST(QfsUnpack, ReadsTheSizesOfEachHeaderForm) {
  // The unpacked size comes after the packed-size field, whatever that field holds.
  struct Case {
    Bytes Header;
  } cases[] = {
      {{0x10, 0xFB, 0, 0, 3}},
      {{0x11, 0xFB, 0xAB, 0xCD, 0xEF, 0, 0, 3}},
      {{0x90, 0xFB, 0, 0, 0, 3}},
      {{0x91, 0xFB, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Header));
    Bytes unpacked;
    QfsForm form;
    std::string reason;
    ASSERT_TRUE(QfsUnpack(Join(c.Header, {0xFF, 'a', 'b', 'c'}), KitFileMaxSize, unpacked, form, reason))
        << reason;
    EXPECT_EQ(unpacked, Text("abc"));
    EXPECT_EQ(form.Flags, c.Header[0]);
    EXPECT_TRUE(form.PackedSizeCountsHeader);
  }
}

TEST(QfsUnpack, RefusesDamagedStreams) {
  const std::string damaged = "its compressed data is damaged ";
  Bytes plainKit = ReadBytes(Fixture("kit/sample-kit.fsh"));
  // Some cases by their numbers: 02 02 asks for 2 literals and a copy from distance 3, one more
  // than the two bytes then written. 01 00 gives 1 literal and 3 copied bytes, 4 where 3 are
  // declared. 03 00 with its literals gives 6 of 9. E1 promises 8 literals and has 3. The case
  // that declares 4 GB passes the largest possible limit, so that the shortage of data is what
  // refuses it and not the limit.
  struct Case {
    std::string Name;
    Bytes Stored;
    std::int64_t Limit;
    std::string Reason;
  } cases[] = {
      {"a kit that is not packed", plainKit, KitFileMaxSize, "it does not begin with a QFS header"},
      {"an unknown flag", {0x50, 0xFB, 0, 0, 1, 0xFD, 1}, KitFileMaxSize, "it does not begin with a QFS header"},
      {"a wrong magic", {0x10, 0xFA, 0, 0, 1, 0xFD, 1}, KitFileMaxSize, "it does not begin with a QFS header"},
      {"a header cut short", {0x10, 0xFB, 0, 0}, KitFileMaxSize, damaged + "(the header is cut short)"},
      {"a wide header with the packed size cut short", {0x91, 0xFB, 0, 0, 0, 9, 0, 0, 0}, KitFileMaxSize,
       damaged + "(the header is cut short)"},
      {"one byte more than a kit can have", {0x90, 0xFB, 0x01, 0x00, 0x00, 0x01, 0xFC}, KitFileMaxSize,
       "it declares 16777217 bytes unpacked, more than the limit of 16777216 bytes"},
      {"more than the caller's limit", Stream(3, {0xFF, 'a', 'b', 'c'}), 2,
       "it declares 3 bytes unpacked, more than the limit of 2 bytes"},
      {"4 GB declared by a few bytes", {0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC},
       std::numeric_limits<std::int64_t>::max(),
       damaged + "(it holds fewer than the 4294967295 bytes it declares)"},
      {"a copy command cut short", Stream(5, {0x80, 0x00}), KitFileMaxSize,
       damaged + "(it ends in the middle of a command)"},
      {"a literal run cut short", Stream(8, {0xE1, 1, 2, 3}), KitFileMaxSize,
       damaged + "(it ends in the middle of a command)"},
      {"the stop command's literals cut short", Stream(3, {0xFF, 1}), KitFileMaxSize,
       damaged + "(it ends in the middle of a command)"},
      {"a back-reference with no output yet", Stream(3, {0x00, 0x00}), KitFileMaxSize,
       damaged + "(a back-reference reaches before the start)"},
      {"a back-reference one byte before the start", Stream(5, {0x02, 0x02, 'a', 'b', 0xFC}), KitFileMaxSize,
       damaged + "(a back-reference reaches before the start)"},
      {"a copy past the declared size", Stream(3, {0x01, 0x00, 'a', 0xFC}), KitFileMaxSize,
       damaged + "(it holds more than the 3 bytes it declares)"},
      {"literals past the declared size", Stream(2, {0xFF, 'a', 'b', 'c'}), KitFileMaxSize,
       damaged + "(it holds more than the 2 bytes it declares)"},
      {"a stop before the declared size", Stream(5, {0xFD, 'a'}), KitFileMaxSize,
       damaged + "(it holds fewer than the 5 bytes it declares)"},
      {"an end before the declared size", Stream(9, {0x03, 0x00, 'a', 'b', 'c'}), KitFileMaxSize,
       damaged + "(it holds fewer than the 9 bytes it declares)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Filled beforehand, so that an empty result proves the refusal cleared it.
    Bytes unpacked = {1, 2};
    QfsForm form;
    std::string reason;
    EXPECT_FALSE(QfsUnpack(c.Stored, c.Limit, unpacked, form, reason));
    EXPECT_EQ(reason, c.Reason);
    EXPECT_TRUE(unpacked.empty());
  }
}

TEST(QfsUnpack, RefusesEveryCutOfAStream) {
  // The slice begins 2000 bytes before the first repeat, so the repeats at distances 1024, 1025
  // and 7 have their source inside it, while those from 16384 on reach back to bytes outside it.
  const Bytes input = Slice(RepeatsAtTheLimits(), 138000, 6000);
  Bytes packed;
  std::string reason;
  ASSERT_TRUE(QfsPack(input, {}, packed, reason));
  for (std::size_t cut = 0; cut < packed.size(); ++cut) {
    Bytes unpacked;
    QfsForm form;
    // Looks at the first bytes of the packed stream without copying them. A cut of 0 passes an
    // empty span, which must be refused like any other.
    const bool read = QfsUnpack(std::span(packed).first(cut), KitFileMaxSize, unpacked, form, reason);
    // Only the stop command itself may go when it carries no literals.
    if (read) {
      EXPECT_EQ(cut, packed.size() - 1);
      EXPECT_TRUE(unpacked == input);
    } else {
      EXPECT_FALSE(reason.empty());
    }
  }
}

// The independent implementation (qfs-compression) reads only the plain form's header, so
// the cross-checks use that form; the commands do not depend on the form.
TEST(QfsOracle, UnpacksWhatWePack) {
  TempDir dir;
  // Pairs of source and target in the order of the inputs, so the same index finds the input and
  // its result. The files are named by number and not by the input's name.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
  for (std::size_t i = 0; i < Inputs().size(); ++i) {
    Bytes packed;
    std::string reason;
    ASSERT_TRUE(QfsPack(Inputs()[i].Data, {}, packed, reason)) << reason;
    WriteBytes(dir / ("ours-" + std::to_string(i) + ".qfs"), packed);
    files.emplace_back(dir / ("ours-" + std::to_string(i) + ".qfs"), dir / ("back-" + std::to_string(i)));
  }
  // An empty text means the run succeeded. The assertion ends the test here otherwise, before it
  // reads targets that may not have been made.
  ASSERT_EQ(RunQfsOracle(dir, "unpack", files), "");
  for (std::size_t i = 0; i < Inputs().size(); ++i)
    EXPECT_TRUE(ReadBytes(files[i].second) == Inputs()[i].Data) << Inputs()[i].Name;
}

TEST(QfsOracle, PacksWhatWeUnpack) {
  TempDir dir;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
  for (std::size_t i = 0; i < Inputs().size(); ++i) {
    WriteBytes(dir / ("in-" + std::to_string(i)), Inputs()[i].Data);
    files.emplace_back(dir / ("in-" + std::to_string(i)), dir / ("theirs-" + std::to_string(i) + ".qfs"));
  }
  ASSERT_EQ(RunQfsOracle(dir, "pack", files), "");
  for (std::size_t i = 0; i < Inputs().size(); ++i) {
    SCOPED_TRACE(Inputs()[i].Name);
    const Bytes theirs = ReadBytes(files[i].second);
    Bytes unpacked, ours;
    QfsForm form;
    std::string reason;
    ASSERT_TRUE(QfsUnpack(theirs, KitFileMaxSize, unpacked, form, reason)) << reason;
    EXPECT_TRUE(unpacked == Inputs()[i].Data);
    EXPECT_EQ(form.Flags, QfsBaseFlags);
    // Ours compresses about as well: a weak match finder would still read back exactly.
    ASSERT_TRUE(QfsPack(Inputs()[i].Data, form, ours, reason));
    // A twentieth of slack, in whole numbers: 1000 bytes allow 50 more, while a stream under 20
    // bytes allows none, so there ours may not be longer at all.
    EXPECT_LE(ours.size(), theirs.size() + theirs.size() / 20) << "ours " << ours.size() << ", theirs "
                                                                     << theirs.size();
  }
}

// Shows that the expected bytes worked out by hand follow the format itself and not just this
// codec's reading of it, including the stream without a stop command and the one with bytes after
// it.
TEST(QfsOracle, ReadsTheHandMadeStreamsAlike) {
  TempDir dir;
  const auto cases = CommandsAtTheirLimits();
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    WriteBytes(dir / ("hand-" + std::to_string(i) + ".qfs"),
               Stream(std::uint32_t(cases[i].Expected.size()), cases[i].Commands));
    files.emplace_back(dir / ("hand-" + std::to_string(i) + ".qfs"), dir / ("out-" + std::to_string(i)));
  }
  ASSERT_EQ(RunQfsOracle(dir, "unpack", files), "");
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(ReadBytes(files[i].second) == cases[i].Expected) << cases[i].Name;
}
