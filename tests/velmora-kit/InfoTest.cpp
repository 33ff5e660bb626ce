// velmora-kit info: what a kit holds and whether an export can use it, read without writing.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

// The directory entries of the sample kit, in their order in the file.
struct StatedEntry {
  // The four characters that stand at the start of the entry in the file.
  const char* name;
  std::size_t slot;  // in KitLayout
};
// The directory goes level by level, front, back and sleeve each time, while KitLayout keeps the
// three levels of an image together. That is why the slots run 0, 3, 6, then 1, 4, 7, then 2, 5,
// 8.
const StatedEntry SampleEntries[] = {{"frnt", 0}, {"back", 3}, {"slev", 6}, {"frn1", 1}, {"bak1", 4},
                                     {"sle1", 7}, {"frn2", 2}, {"bak2", 5}, {"sle2", 8}};
// Where things stand in the file: the entries follow a header of 16 bytes, each has 4 bytes of
// name and 4 of offset, and an image's own header takes the 16 bytes before its pixels. The offset
// of entry 6 is thus at 16 + 6 * 8 + 4 = 68.
constexpr std::size_t DirectoryAt = 16, EntryBytes = 8, HeaderBefore = 16;

// Uses EXPECT because googletest's ASSERT cannot return from a function that has a value. After a
// failure the result is an empty array, so callers check the size before they use an element.
QJsonArray InfoJson(const KitRun& run) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << Shown(run);
  EXPECT_TRUE(document.isArray()) << Shown(run);
  return document.array();
}

// Gives an empty object if there is no kit in the output, so the test goes on and its checks fail
// one by one instead of reading past the end of the array.
QJsonObject OnlyKit(const KitRun& run) {
  const QJsonArray kits = InfoJson(run);
  EXPECT_EQ(kits.size(), 1) << Shown(run);
  return kits.isEmpty() ? QJsonObject() : kits[0].toObject();
}

// The sample's kit range is a cube of 4 x 4 x 4 colours in steps of 85, red changing fastest and
// blue slowest. k = 8 gives red 0, green 2 * 85 = 170 and blue 0, so "#00aa00". k must be from 0
// to 63; the 7 characters and the closing null just fill the buffer.
std::string CubeColour(int k) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", 85 * (k % 4), 85 * (k / 4 % 4), 85 * (k / 16));
  return text;
}

// Builds the slot's name as info prints it in text and uses it as a key in "outside_kit_range",
// for example "back-16x16".
std::string SlotName(const KitSlot& slot) {
  return std::string(KitImageNames[static_cast<int>(slot.Type)]) + "-" + std::to_string(slot.Width) + "x" +
         std::to_string(slot.Height);
}

// Compares whole lines, indentation included. A search for "sleeve-16x12: 0" inside the text would
// not notice a wrong indent or more text behind the 0.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text))
    if (l == line) return true;
  return false;
}

TEST(Info, TheSampleKitAsItStandsAndUnwritten) {
  testsupport::TempDir dir;
  const auto kit = dir.Copy(SampleKit);
  const auto before = testsupport::ReadBytes(kit);

  const KitRun run = RunKit({"info", "--json", kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(run.err, "");
  const QJsonObject info = OnlyKit(run);
  EXPECT_EQ(info["file"].toString().toStdString(), kit.string());
  EXPECT_EQ(info["usable"], true);
  EXPECT_EQ(info["needs_force"], false);
  // The key has to be there with the value null: Qt gives "undefined" for a missing key, and
  // isNull() is false for that.
  EXPECT_TRUE(info["problem"].isNull());
  EXPECT_EQ(info["size"].toInteger(), 24216);
  EXPECT_EQ(info["layout_ok"], true);

  const QJsonArray entries = info["entries"].toArray();
  ASSERT_EQ(entries.size(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(SampleEntries[i].name);
    const KitSlot& slot = KitLayout[SampleEntries[i].slot];
    const QJsonObject entry = entries[i].toObject();
    EXPECT_EQ(entry["name"].toString().toStdString(), SampleEntries[i].name);
    // An entry points to the image's header and the slot's Offset to its pixels, 16 bytes further
    // on. For the front that is 104 - 16 = 88, the number in the text output below.
    EXPECT_EQ(entry["offset"].toInteger(), slot.Offset - 16);
    EXPECT_EQ(entry["code"].toInt(), 0x7B);
    EXPECT_EQ(entry["width"].toInteger(), slot.Width);
    EXPECT_EQ(entry["height"].toInteger(), slot.Height);
  }
  const QJsonArray range = info["kit_range"].toArray();
  ASSERT_EQ(range.size(), 64);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(range[k].toString().toStdString(), CubeColour(k)) << "entry " << 192 + k;
  const QJsonObject outside = info["outside_kit_range"].toObject();
  EXPECT_EQ(outside.size(), 9);
  // The default of -1 makes a missing slot fail; toInteger() without it would give 0, the very
  // number expected here.
  for (const KitSlot& slot : KitLayout) EXPECT_EQ(outside[QString::fromStdString(SlotName(slot))].toInteger(-1), 0);

  // The same as text.
  const KitRun text = RunKit({"info", kit.string()});
  EXPECT_EQ(text.status, 0) << Shown(text);
  EXPECT_EQ(Lines(text.out).at(0), kit.string());
  EXPECT_TRUE(HasLine(text.out, "  export: usable")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "  size: 24216 bytes")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "    frnt  header at 88  code 0x7B  100 x 100")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "  layout: every image stands where the fixed layout expects it")) << text.out;
  // The text shows the colours in rows of eight, so this is the row for entries 192 to 199.
  EXPECT_TRUE(HasLine(text.out, "    #000000 #550000 #aa0000 #ff0000 #005500 #555500 #aa5500 #ff5500")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "    sleeve-16x12: 0")) << text.out;

  // info ran twice by now, as JSON and as text, and neither run may have changed a byte.
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
}

// A directory that disagrees with the fixed layout is reported at its first slot, in the
// order of KitLayout; the kit passes the export's checks, but velmora-kit export takes it
// only with --force, and info says so.
TEST(Info, ADirectoryThatDisagreesNamesTheFirstSlot) {
  struct Case {
    const char* what;
    // Changes the bytes of a kit in place. The loop gives it a fresh copy of the sample, so the
    // changes do not add up from case to case.
    std::function<void(std::vector<std::uint8_t>&)> change;
    const char* slot;
  };
  // The numbers are positions in the sample: 11544 is the back's header, 22320 and 18760 are the
  // pixels of sleeve-32x24 and front-50x50, and 104 those of front-100x100. The width is 2 bytes,
  // 4 bytes into an image's header. The order of the cases matters, since cases[2] and cases[3]
  // are used again after the loop.
  const Case cases[] = {
      {"the back's entry moved by 8 bytes",
       [](auto& kit) { PutLittle(kit, DirectoryAt + 1 * EntryBytes + 4, 4, 11544 + 8); }, "back-64x64"},
      {"the width in the header of sle1",
       [](auto& kit) { PutLittle(kit, 22320 - HeaderBefore + 4, 2, 33); }, "sleeve-32x24"},
      {"eight entries stated, sle2 left out", [](auto& kit) { PutLittle(kit, 8, 4, 8); }, "sleeve-16x12"},
      {"frn2's header past the end of the file",
       [](auto& kit) { PutLittle(kit, DirectoryAt + 6 * EntryBytes + 4, 4, 0x7FFFFFF0); }, "front-25x25"},
      {"two entries swapped in size: front's first",
       [](auto& kit) {
         // Both widths are now wrong, so two slots disagree. front-100x100 must be the one named,
         // as it comes first in KitLayout.
         PutLittle(kit, 104 - HeaderBefore + 4, 2, 50);
         PutLittle(kit, 18760 - HeaderBefore + 4, 2, 100);
       },
       "front-100x100"},
  };
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = sample;
    c.change(bytes);
    // Each case names a different slot, so the files do not overwrite one another.
    const auto kit = dir / (std::string(c.slot) + ".fsh");
    testsupport::WriteBytes(kit, bytes);

    const KitRun run = RunKit({"info", "--json", kit.string()});
    // A kit that needs --force is still reported in full, so the command succeeds; the doubt is
    // told by "needs_force" and "layout_ok", not by the status.
    EXPECT_EQ(run.status, 0) << Shown(run);
    const QJsonObject info = OnlyKit(run);
    EXPECT_EQ(info["usable"], true);
    EXPECT_EQ(info["needs_force"], true);
    EXPECT_TRUE(info["problem"].isNull());
    EXPECT_EQ(info["layout_ok"], false);
    EXPECT_EQ(info["misplaced_slot"].toString().toStdString(), c.slot);

    const KitRun text = RunKit({"info", kit.string()});
    EXPECT_TRUE(HasLine(text.out, std::string("  export: usable only with --force: the file's directory does not put ") +
                                      c.slot + " where the fixed layout expects it"))
        << text.out;
    EXPECT_NE(text.out.find(std::string("  layout: differs at ") + c.slot + ":"), std::string::npos) << text.out;
    EXPECT_EQ(testsupport::ReadBytes(kit), bytes);
  }

  // The entry whose header lies outside the file has no code, width or height.
  std::vector<std::uint8_t> bytes = sample;
  cases[3].change(bytes);
  testsupport::WriteBytes(dir / "outside.fsh", bytes);
  const QJsonObject frn2 = OnlyKit(RunKit({"info", "--json", (dir / "outside.fsh").string()}))["entries"]
                               .toArray()[6]
                               .toObject();
  EXPECT_EQ(frn2["name"].toString(), "frn2");
  // The offset is reported as the directory states it, although it points far past the end. It
  // comes from the entry itself, while the code and the size would have to be read from the
  // image's header.
  EXPECT_EQ(frn2["offset"].toInteger(), 0x7FFFFFF0);
  EXPECT_TRUE(frn2["code"].isNull());
  EXPECT_TRUE(frn2["width"].isNull());
  EXPECT_TRUE(frn2["height"].isNull());

  // Eight entries stated: eight listed.
  bytes = sample;
  // The number of entries stands at byte 8 of the header. The ninth entry's bytes are still in the
  // file, but info goes by the number stated.
  cases[2].change(bytes);
  testsupport::WriteBytes(dir / "eight.fsh", bytes);
  EXPECT_EQ(OnlyKit(RunKit({"info", "--json", (dir / "eight.fsh").string()}))["entries"].toArray().size(), 8);
}

TEST(Info, KitRangeColoursAndPixelsOutsideItAreThoseOfTheFile) {
  testsupport::TempDir dir;
  std::vector<std::uint8_t> bytes = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  const KitSlot& front50 = KitLayout[1];
  const KitSlot& back16 = KitLayout[5];
  // 5 and 191 are both below the range, 191 by just one, so front-50x50 must count 2. The 0 in the
  // last pixel of back-16x16 tests the other end of a slot and must count 1.
  bytes[std::size_t(front50.Offset)] = 5;
  bytes[std::size_t(front50.Offset) + 1] = 191;
  bytes[std::size_t(back16.Offset) + 16 * 16 - 1] = 0;
  const std::size_t entry200 = std::size_t(KitPaletteOffset) + 4 * 200;  // blue, green, red, 255
  // The file has blue first and the text has red first, so the bytes 3, 2, 1 must be shown as
  // "#010203". Entry 200 is number 200 - 192 = 8 of the range.
  bytes[entry200] = 3, bytes[entry200 + 1] = 2, bytes[entry200 + 2] = 1;
  bytes[std::size_t(KitPaletteOffset) + 4 * 10] = 77;  // outside the range: not reported
  const auto kit = dir / "changed.fsh";
  testsupport::WriteBytes(kit, bytes);

  const QJsonObject info = OnlyKit(RunKit({"info", "--json", kit.string()}));
  const QJsonArray range = info["kit_range"].toArray();
  ASSERT_EQ(range.size(), 64);
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(range[k].toString().toStdString(), k == 8 ? "#010203" : CubeColour(k)) << "entry " << 192 + k;
  const QJsonObject outside = info["outside_kit_range"].toObject();
  for (const KitSlot& slot : KitLayout) {
    // The two changed slots are known by their address. This works because front50, back16 and the
    // loop's slot all refer to the elements of KitLayout itself and are not copies.
    const int expected = &slot == &front50 ? 2 : &slot == &back16 ? 1 : 0;
    EXPECT_EQ(outside[QString::fromStdString(SlotName(slot))].toInteger(-1), expected) << SlotName(slot);
  }
  const KitRun text = RunKit({"info", kit.string()});
  EXPECT_TRUE(HasLine(text.out, "    front-50x50: 2")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "    #000000 #550000 #aa0000 #ff0000 #005500 #555500 #aa5500 #ff5500")) << text.out;
  // Entry 200 is the first of the second row of eight; the row before it must be as in the sample.
  EXPECT_TRUE(HasLine(text.out, "    #010203 #55aa00 #aaaa00 #ffaa00 #00ff00 #55ff00 #aaff00 #ffff00")) << text.out;
}

// A file that is no kit, or one cut short: only what the file holds is reported, and the
// JSON objects have the same keys, null where the file holds nothing.
TEST(Info, OnlyWhatTheFileHolds) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  testsupport::TempDir dir;
  // The signature and one byte more: the field after the signature is begun but not complete, so
  // its value must be null and not a number made from one byte.
  testsupport::WriteBytes(dir / "five.fsh", {'S', 'H', 'P', 'I', 'e'});
  testsupport::WriteBytes(dir / "cut.fsh", {sample.begin(), sample.begin() + 12000});
  const auto good = dir.Copy(SampleKit, "good.fsh");

  const KitRun run = RunKit({"info", "--json", good.string(), (dir / "five.fsh").string(), (dir / "cut.fsh").string()});
  const QJsonArray kits = InfoJson(run);
  ASSERT_EQ(kits.size(), 3);
  // The good kit's keys are the measure, so a reader of the JSON can ask for the same keys
  // whatever state a kit is in.
  for (const auto& kit : kits) EXPECT_EQ(kit.toObject().keys(), kits[0].toObject().keys());
  const QJsonObject five = kits[1].toObject(), cut = kits[2].toObject();
  EXPECT_EQ(five["size"].toInteger(), 5);
  EXPECT_EQ(five["signature"].toString(), "SHPI");
  for (const char* key : {"stated_size", "stated_entries", "tag", "layout_ok", "misplaced_slot", "kit_range"})
    EXPECT_TRUE(five[key].isNull()) << key;
  for (const auto& count : five["outside_kit_range"].toObject()) EXPECT_TRUE(count.isNull());

  // Cut inside the first image, after the palette: the palette is there, the images are not.
  EXPECT_EQ(cut["kit_range"].toArray().size(), 64);
  // False and not null: the cut file still holds its directory, so its layout can be judged,
  // whereas the five bytes above leave nothing to judge.
  EXPECT_EQ(cut["layout_ok"], false);
  const QJsonObject outside = cut["outside_kit_range"].toObject();
  for (const KitSlot& slot : KitLayout) {
    // A slot counts as held when its last pixel is in the file. front-100x100 ends at 104 + 10000
    // = 10104 and gets a number; back-64x64 would end at 11560 + 4096 = 15656, past 12000, and
    // gets null.
    const bool held = slot.Offset + std::int32_t(slot.Width * slot.Height) <= 12000;
    EXPECT_EQ(outside[QString::fromStdString(SlotName(slot))].isNull(), !held) << SlotName(slot);
  }

  const KitRun text = RunKit({"info", (dir / "five.fsh").string()});
  EXPECT_TRUE(HasLine(text.out, "  directory: signature \"SHPI\", the file ends inside the FSH header (16 bytes)"))
      << text.out;
  EXPECT_TRUE(HasLine(text.out, "  layout: not judged: the file holds no FSH directory")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "  kit range (entries 192 to 255): not in the file")) << text.out;
  EXPECT_TRUE(HasLine(text.out, "    front-100x100: not in the file")) << text.out;
  // Black would be the first colour of a palette read as zeros, so its absence shows that no
  // colours were made up for a palette that is not there.
  EXPECT_EQ(text.out.find("#000000"), std::string::npos) << text.out;
}

// A file that an export cannot use is still reported, with the reason in the export's
// words; one that cannot be read at all fails the command, and the others are reported.
TEST(Info, FilesThatAnExportCannotUse) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    // Makes the file when its case runs and returns the path. The missing file's case makes
    // nothing and just returns a path.
    std::function<std::filesystem::path()> make;
    const char* problem;
    // Whether info can list anything of the file. It decides the status, the lines on the error
    // output and whether the entries are null.
    bool readable;
  };
  const Case cases[] = {
      {"missing", [&] { return dir / "missing.fsh"; }, "the file does not exist", false},
      {"a folder",
       [&] {
         std::filesystem::create_directory(dir / "folder.fsh");
         return dir / "folder.fsh";
       },
       "it is not a file", false},
      {"one byte short",
       [&] {
         testsupport::WriteBytes(dir / "short.fsh", {sample.begin(), sample.end() - 1});
         return dir / "short.fsh";
       },
       "the file is 24215 bytes long, shorter than a kit file (24216 bytes)", true},
      {"another signature",
       [&] {
         std::vector<std::uint8_t> bytes = sample;
         bytes[0] = 'X';
         testsupport::WriteBytes(dir / "other.fsh", bytes);
         return dir / "other.fsh";
       },
       "the file does not begin with the FSH signature \"SHPI\"", false},  // no FSH file: nothing to list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto kit = c.make();
    // A good kit goes first in each run to show that a bad one beside it does not spoil its
    // report. The case's name is part of the file name, so each copy is a new file.
    const auto good = dir.Copy(SampleKit, std::string("good-") + c.what + ".fsh");
    const KitRun run = RunKit({"info", "--json", good.string(), kit.string()});
    EXPECT_EQ(run.status, c.readable ? 0 : 1) << Shown(run);
    const QJsonArray kits = InfoJson(run);
    ASSERT_EQ(kits.size(), 2) << Shown(run);
    EXPECT_EQ(kits[0].toObject()["usable"], true);
    const QJsonObject info = kits[1].toObject();
    EXPECT_EQ(info["file"].toString().toStdString(), kit.string());
    EXPECT_EQ(info["usable"], false);
    EXPECT_EQ(info["problem"].toString().toStdString(), c.problem);
    if (c.readable) {
      EXPECT_EQ(run.err, "2 kits read\n");
      EXPECT_EQ(info["entries"].toArray().size(), 9);
    } else {
      // The 9 is the length of ": Cannot ". What follows differs from case to case, so just the
      // start is compared.
      EXPECT_EQ(run.err.substr(0, kit.string().size() + 9), kit.string() + ": Cannot ") << Shown(run);
      // Two lines: the reason for the file refused and the count at the end. The good kit gets no
      // line of its own.
      EXPECT_EQ(Lines(run.err).size(), 2u) << Shown(run);
      EXPECT_EQ(Lines(run.err).back(), "1 kit read, 1 refused") << Shown(run);
      // Nothing of it is known: the same keys, each null.
      EXPECT_TRUE(info["layout_ok"].isNull());
      EXPECT_TRUE(info["entries"].isNull());
      EXPECT_EQ(info.keys(), kits[0].toObject().keys());
    }
    const KitRun text = RunKit({"info", kit.string()});
    EXPECT_EQ(text.status, c.readable ? 0 : 1) << Shown(text);
    if (c.readable) {
      EXPECT_TRUE(HasLine(text.out, std::string("  export: not usable: ") + c.problem)) << text.out;
    }
  }
  // Asking about a file that does not exist must not create it.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.fsh"));
}

// A kit that the system will not open or read, as on a share gone or a failing disk: each
// command that looks into kits says why, writes nothing and ends with status 1.
TEST(LookingCommands, AKitTheSystemCannotReadIsReportedAndNothingWritten) {
  testsupport::TempDir dir;
  const auto kit = dir.Copy(SampleKit);
  const std::string out = (dir / "out").string();
  struct Case {
    std::vector<std::string> args;
    bool json;
  };
  // The outputs named here lie inside the test's folder, so a picture or palette written in spite
  // of the failure would show in the list of files.
  const Case cases[] = {
      {{"info", kit.string()}, false},
      {{"info", "--json", kit.string()}, true},
      {{"extract", "-o", out, kit.string()}, false},
      {{"palette", kit.string()}, false},
      {{"palette", "-o", out + ".gpl", kit.string()}, false},
      {{"show", "-o", out + ".png", kit.string()}, false},
  };
  for (const FileOperation failing : {FileOperation::Open, FileOperation::Read})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.args) + " with every " + testsupport::FileOperationName(failing) +
                   " failing");
      const auto files = FilesIn(dir.Path());
      KitRun run;
      {
        // The block ends the faults before the checks, which list the folder themselves and must
        // not fail with it. The function returns an error number for the kind of operation under
        // test and 0 to let others through; it ignores the running number, so every such operation
        // fails.
        testsupport::FileFaults faults([&](int, const testsupport::FileOperationSeen& op) {
          return op.kind == failing ? testsupport::DistinctError(op.kind) : 0;
        });
        run = RunKit(c.args);
      }
      const std::string reason = testsupport::DistinctReason(failing);
      EXPECT_EQ(run.status, 1) << Shown(run);
      EXPECT_EQ(run.err, kit.string() + ": Cannot read " + kit.string() + ": " + reason + ".\n");
      // info --json prints an object even for a kit it could not read, so a program reading the
      // output finds the reason there. The other commands print nothing.
      if (c.json) {
        const QJsonObject info = OnlyKit(run);
        EXPECT_EQ(info["usable"], false);
        EXPECT_EQ(info["problem"].toString().toStdString(), "the file cannot be read (" + reason + ")");
      } else {
        EXPECT_EQ(run.out, "");
      }
      EXPECT_EQ(FilesIn(dir.Path()), files);
    }
}

TEST(Info, AFileThatCannotBeOpenedForWritingIsNotUsable) {
  // The administrator may write a read-only file; a read-only file of the kernel's is
  // closed to everyone.
  const std::filesystem::path file = "/sys/devices/system/cpu/online";
  // "r+" asks for reading and writing but neither creates nor empties a file, so the probe leaves
  // the file as it is. If it succeeds, this user may write the file and the test has nothing to
  // show.
  std::FILE* probe = std::fopen(file.c_str(), "r+");
  if (probe) std::fclose(probe);
  if (!std::filesystem::exists(file) || probe) GTEST_SKIP() << "no file here that this user cannot write";
  const QJsonObject info = OnlyKit(RunKit({"info", "--json", file.string()}));
  EXPECT_EQ(info["usable"], false);
  EXPECT_EQ(info["problem"].toString(), "the file cannot be opened for reading and writing");
}

}  // namespace
}  // namespace kittest
