// --backup on the commands that write kits: the kit's bytes as they were, on the disk under
// a GNU-style name before the kit is touched, and named in the line; nothing new without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/Qfs.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::FileFaults;
using testsupport::FileOperationSeen;

const std::string Pal8 = testsupport::Fixture("bmpsuite/g/pal8.bmp").string();
const std::string Pal8Grey = testsupport::Fixture("bmpsuite/g/pal8gs.bmp").string();

// Each command that writes a kit, twice, each time changing it otherwise.
struct Writer {
  const char* name;
  std::vector<std::string> first, second;  // the arguments before the kit
  std::string firstWritten, secondWritten;  // "front (3 levels)"
};

class Backup : public testing::Test {
protected:
  void SetUp() override {
    before = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
    kit = dir / "home.fsh";
    front = (dir / "front-100x100.bmp").string();
    testsupport::WriteBytes(kit, before);
    ASSERT_EQ(RunKit({"extract", "--image", "front", "--level", "0", "-o", dir.Path().string(), kit.string()}).status, 0);
    // The extracted front with its first row in entry 7.
    Bytes picture = testsupport::ReadBytes(front);
    std::fill_n(picture.begin() + std::ptrdiff_t(PixelOffset + 99 * 100), 100, std::uint8_t(7));
    testsupport::WriteBytes(front, picture);
    writers = {
        {"export", {"export", "--front", Pal8}, {"export", "--front", Pal8Grey}, "front (3 levels)", "front (3 levels)"},
        {"import", {"import", front}, {"import", "--levels", front}, "front-100x100",
         "front-100x100, front-50x50, front-25x25"},
        {"palette --entry", {"palette", "--entry", "200=#ff0000"}, {"palette", "--entry", "201=#00ff00"},
         "kit range entry 200", "kit range entry 201"},
    };
  }
  KitRun Run(const std::vector<std::string>& command, const std::vector<std::string>& options) {
    std::vector<std::string> args = command;
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(kit.string());
    return RunKit(args);
  }

  testsupport::TempDir dir;
  std::filesystem::path kit;
  std::string front;
  Bytes before;
  std::vector<Writer> writers;
};

TEST_F(Backup, HoldsTheKitAsItWasBeforeEachWrite) {
  struct Style {
    std::string option;
    std::string firstName, secondName;  // the backups the two writes make
  };
  const Style styles[] = {
      {"--backup", "home.fsh~", "home.fsh~"},
      {"--backup=simple", "home.fsh~", "home.fsh~"},
      {"--backup=numbered", "home.fsh.~1~", "home.fsh.~2~"},
  };
  for (const Writer& writer : writers)
    for (const Style& style : styles) {
      SCOPED_TRACE(std::string(writer.name) + " " + style.option);
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().string().find('~') != std::string::npos) std::filesystem::remove(entry.path());
      testsupport::WriteBytes(kit, before);
      const std::string first = (dir / style.firstName).string(), second = (dir / style.secondName).string();

      const KitRun once = Run(writer.first, {style.option});
      ASSERT_EQ(once.status, 0) << Shown(once);
      EXPECT_EQ(Lines(once.out).back(), kit.string() + ": wrote " + writer.firstWritten + " (backup: " + first + ")");
      EXPECT_EQ(testsupport::ReadBytes(first), before);
      const Bytes between = testsupport::ReadBytes(kit);
      EXPECT_NE(between, before);

      const KitRun twice = Run(writer.second, {style.option});
      ASSERT_EQ(twice.status, 0) << Shown(twice);
      EXPECT_EQ(Lines(twice.out).back(), kit.string() + ": wrote " + writer.secondWritten + " (backup: " + second + ")");
      EXPECT_EQ(testsupport::ReadBytes(second), between);
      // A numbered backup stays beside the next; a simple one is replaced.
      if (first != second) {
        EXPECT_EQ(testsupport::ReadBytes(first), before);
      }
      EXPECT_NE(testsupport::ReadBytes(kit), between);
    }
}

// Without --backup, for a kit that would not change, and in a dry run (which names the
// backup it would make), no file is made.
TEST_F(Backup, NoNewFileUnlessTheKitIsWritten) {
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    testsupport::WriteBytes(kit, before);
    const auto files = FilesIn(dir.Path());
    const KitRun dry = Run(writer.first, {"--backup", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << Shown(dry);
    EXPECT_TRUE(Lines(dry.out).back().ends_with(" bytes of the file would change (backup: " + kit.string() + "~)"))
        << dry.out;
    EXPECT_EQ(FilesIn(dir.Path()), files);

    const KitRun plain = Run(writer.first, {});
    ASSERT_EQ(plain.status, 0) << Shown(plain);
    EXPECT_EQ(Lines(plain.out).back(), kit.string() + ": wrote " + writer.firstWritten);
    EXPECT_EQ(FilesIn(dir.Path()), files);

    const KitRun again = Run(writer.first, {"--backup=numbered"});
    ASSERT_EQ(again.status, 0) << Shown(again);
    EXPECT_EQ(Lines(again.out).back(), kit.string() + ": nothing written: it already holds " + writer.firstWritten +
                                           " as given");
    EXPECT_EQ(FilesIn(dir.Path()), files);
  }
}

// A kit stored QFS-compressed is backed up as stored.
TEST_F(Backup, OfACompressedKitHoldsItsStoredBytes) {
  Bytes packed;
  ASSERT_TRUE(QfsPack(before, {QfsBaseFlags | QfsPackedSizeFlag}, packed));
  testsupport::WriteBytes(kit, packed);
  const KitRun run = Run(writers[2].first, {"--backup"});
  ASSERT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(testsupport::ReadBytes(kit.string() + "~"), packed);
  EXPECT_NE(testsupport::ReadBytes(kit), packed);
}

// Each operation on the backup failing in turn: the kit is written only with its backup
// whole beside it; otherwise it is left as it was, with no backup or part of one.
TEST_F(Backup, AFailedBackupLeavesTheKitUnwritten) {
  const auto onBackup = [](const std::string& name) { return name.find('~') != std::string::npos; };
  std::vector<FileOperationSeen> ops;
  {
    FileFaults faults({}, onBackup);
    ASSERT_EQ(Run(writers[0].first, {"--backup"}).status, 0);
    ops = faults.seen;
  }
  ASSERT_FALSE(ops.empty());
  int refused = 0;
  for (int k = 1; k <= int(ops.size()); ++k) {
    SCOPED_TRACE("operation " + std::to_string(k) + ", " + testsupport::FileOperationName(ops[std::size_t(k - 1)].kind) +
                 " of " + ops[std::size_t(k - 1)].fileName);
    testsupport::WriteBytes(kit, before);
    std::filesystem::remove(kit.string() + "~");
    const auto files = FilesIn(dir.Path());
    KitRun run;
    {
      FileFaults faults([&](int n, const FileOperationSeen& op) { return n == k ? testsupport::DistinctError(op.kind) : 0; },
                        onBackup);
      run = Run(writers[0].first, {"--backup"});
    }
    if (run.status == 0) {
      EXPECT_EQ(testsupport::ReadBytes(kit.string() + "~"), before);
      continue;
    }
    ++refused;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kit.string() + ": Could not write to " + kit.string() + ": its backup " + kit.string() +
                           "~ cannot be made (" + testsupport::DistinctReason(ops[std::size_t(k - 1)].kind) +
                           "). Velmora wrote nothing to it.\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
    EXPECT_EQ(FilesIn(dir.Path()), files);
  }
  EXPECT_GE(refused, 3) << "creating, writing and syncing the backup can each fail";
}

// As in GNU tools, the style follows an equals sign; after a space it is an operand.
TEST_F(Backup, TheStyleFollowsAnEqualsSign) {
  const std::string numbered = (dir / "numbered").string();
  const KitRun run = RunKit({"palette", "--entry", "200=#ff0000", "--backup", numbered, kit.string()});
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_EQ(Lines(run.err).at(0), numbered + ": Cannot use " + numbered + " as a kit file: the file does not exist.");
  EXPECT_EQ(run.out, kit.string() + ": wrote kit range entry 200 (backup: " + kit.string() + "~)\n");
  EXPECT_EQ(testsupport::ReadBytes(kit.string() + "~"), before);
}

}  // namespace
}  // namespace kittest
