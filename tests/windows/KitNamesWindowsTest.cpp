// The kit layer's own file work under names beyond Windows' ANSI code page, run under Wine:
// what it does by name beside the stream (the journal's presence, backups by number, the
// simple backup's replacement) must reach the file the name means.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/KitBackup.h"
#include "kit/KitFile.h"
#include "kit/KitJournal.h"
#include "tests/windows/WindowsTestSupport.h"

using namespace windowstests;

namespace {

const std::string KitName = "Trikot-\xc3\xbc-\xe2\x82\xac.fsh";  // ü, €

// A kit of the fixed layout's length, signature first, for the checks an export opens it with.
Bytes MakeKit(std::uint8_t fill) {
  Bytes kit(std::size_t(KitFileMinSize), fill);
  std::copy(KitSignature.begin(), KitSignature.end(), kit.begin());
  return kit;
}

// An export stopped between its first write and the journal's removal: whoever opens the
// kit next finds the journal by the kit's name and puts the kit back.
TEST(WindowsKitNames, AStoppedExportIsPutBack) {
  TempDir dir;
  const std::string kit = dir / KitName;
  const Bytes original = MakeKit(1);
  const std::vector<KitRange> writes = {{200, Bytes(50, 7)}};
  Bytes written = original;
  std::copy(writes[0].Bytes.begin(), writes[0].Bytes.end(), written.begin() + 200);
  WriteBytes(kit, written);
  const FileIdentity identity = TFileStream(kit, TFileMode::fmOpenRead).Identity();
  WriteBytes(KitJournalName(kit), EncodeKitJournal(MakeKitJournal(original, written, writes, identity)));

  KitFile opened;
  ASSERT_TRUE(OpenKit(kit, KitAccess::Export, opened));
  EXPECT_EQ(opened.Bytes, original);
  EXPECT_NE(opened.Notice, "");
  opened.File.reset();
  EXPECT_EQ(ReadBytes(kit), original);
  EXPECT_FALSE(std::filesystem::exists(PathOf(KitJournalName(kit))));
}

TEST(WindowsKitNames, BackupsTakeTheKitsName) {
  TempDir dir;
  const std::string kit = dir / KitName;
  struct Step {
    KitBackupStyle style;
    Bytes bytes;
    std::string name;
  } steps[] = {
      {KitBackupStyle::Simple, {1}, kit + "~"},      {KitBackupStyle::Simple, {2}, kit + "~"},
      {KitBackupStyle::Numbered, {3}, kit + ".~1~"}, {KitBackupStyle::Numbered, {4}, kit + ".~2~"},
  };
  for (const Step& step : steps) {
    std::string name;
    ASSERT_TRUE(BackUpKit(kit, step.bytes, step.style, name));
    EXPECT_EQ(name, step.name);
    EXPECT_EQ(ReadBytes(name), step.bytes);
  }
  WriteBytes(kit + ".~9~", {9});
  EXPECT_EQ(KitBackupName(kit, KitBackupStyle::Numbered), kit + ".~10~");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 4) << "no part file is left";
}

}  // namespace
