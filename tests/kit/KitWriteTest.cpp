// The one step of every command that writes a kit: the backup on the disk, under its name,
// before the kit's first byte changes; nothing made or written when the writes cannot be
// worked out.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/KitJournal.h"
#include "kit/KitWrite.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one byte into the front's first pixel.
Outcome OneByte(const KitFile&, Bytes& result, std::vector<KitRange>& writes) {
  writes.push_back({KitLayout[0].Offset, {std::uint8_t(result[std::size_t(KitLayout[0].Offset)] + 1)}});
  ApplyKitRange(result, writes.back());
  return Done();
}

TEST(WriteIntoKit, SyncsTheBackupAndItsFolderBeforeTheKitChanges) {
  for (const KitBackupStyle style : {KitBackupStyle::Simple, KitBackupStyle::Numbered}) {
    SCOPED_TRACE(style == KitBackupStyle::Simple ? "simple" : "numbered");
    TempDir dir;
    const std::string kit = dir.Copy("kit/sample-kit.fsh", "home.fsh").string();
    const Bytes before = ReadBytes(kit);
    std::vector<FileOperationSeen> ops;
    KitWriteReport report;
    {
      FileFaults faults;
      report = WriteIntoKit(kit, {false, false, {}, style}, OneByte);
      ops = faults.seen;
    }
    ASSERT_TRUE(report.Result) << OutcomeText(report.Result);
    EXPECT_EQ(ReadBytes(report.BackupName), before);
    const auto at = [&](auto&& is) { return std::find_if(ops.begin(), ops.end(), is) - ops.begin(); };
    const auto backupSynced = at([&](const FileOperationSeen& op) {
      return op.kind == FileOperation::Sync && op.fileName.find('~') != std::string::npos;
    });
    const auto kitWritten = at([&](const FileOperationSeen& op) {
      return op.kind == FileOperation::Write && op.fileName == kit;
    });
    // The journal of the write is made after the backup, and syncs the folder too.
    const auto journalMade = at([&](const FileOperationSeen& op) { return op.fileName == KitJournalName(kit); });
    const auto folderSynced = std::find_if(ops.begin() + backupSynced, ops.end(), [&](const FileOperationSeen& op) {
      return op.kind == FileOperation::Sync && op.fileName == dir.Path().string();
    }) - ops.begin();
    ASSERT_LT(kitWritten, std::ptrdiff_t(ops.size()));
    EXPECT_LT(backupSynced, journalMade);
    EXPECT_LT(journalMade, kitWritten);
    EXPECT_LT(folderSynced, journalMade) << "the backup's name is on the disk before the write begins";
  }
}

TEST(WriteIntoKit, WritesAndKeepsNothingWhenTheWritesCannotBeWorkedOut) {
  TempDir dir;
  const std::string kit = dir.Copy("kit/sample-kit.fsh", "home.fsh").string();
  const Bytes before = ReadBytes(kit);
  const auto files = FilesIn(dir.Path());
  const KitWriteReport report =
      WriteIntoKit(kit, {false, false, {}, KitBackupStyle::Simple},
                   [](const KitFile&, Bytes& result, std::vector<KitRange>&) {
                     result[0] = 'X';  // worked on, then given up
                     return Refused(Problem::InvalidBitmap);
                   });
  EXPECT_FALSE(report.Result);
  EXPECT_EQ(OutcomeText(report.Result), "Bitmap image is not valid");
  EXPECT_EQ(ReadBytes(kit), before);
  EXPECT_EQ(FilesIn(dir.Path()), files);
}

}  // namespace
