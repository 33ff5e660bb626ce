// Backups are never lost: each is made whole under a name of its own and then renamed, a
// numbered one never over a name that exists, none over a link, a FIFO or a folder, and a
// numbered one not at all when the folder cannot be listed.

#include "kit/KitBackup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr uid_t Outsider = 65534;

// What stands in the folder: each name and, for a regular file, its bytes.
std::map<std::string, Bytes> Contents(const fs::path& folder) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = entry.is_regular_file() && !entry.is_symlink() ? ReadBytes(entry) : Bytes{};
  return contents;
}

class KitBackupTest : public testing::Test {
protected:
  TempDir dir;
  fs::path kit = dir / "kit.fsh";
  const Bytes bytes = {1, 2, 3, 4};
};

// What stands at a backup's name that is not a backup is refused, and stays.
TEST_F(KitBackupTest, NeverReplacesWhatIsNotABackup) {
  struct Case {
    const char* what;
    KitBackupStyle style;
    std::function<void()> plant;
    std::string reason;
  } cases[] = {
      {"a symbolic link as KIT~", KitBackupStyle::Simple,
       [&] {
         WriteBytes(dir / "target", {9});
         fs::create_symlink(dir / "target", dir / "kit.fsh~");
       },
       "it is a symbolic link, which Velmora does not replace"},
      {"a link that leads nowhere", KitBackupStyle::Simple, [&] { fs::create_symlink(dir / "none", dir / "kit.fsh~"); },
       "it is a symbolic link, which Velmora does not replace"},
      {"a FIFO as KIT~", KitBackupStyle::Simple, [&] { ASSERT_EQ(mkfifo((dir / "kit.fsh~").c_str(), 0600), 0); },
       "it is a FIFO, which Velmora does not replace"},
      {"a folder as KIT~", KitBackupStyle::Simple, [&] { fs::create_directory(dir / "kit.fsh~"); },
       "it is a folder, which Velmora does not replace"},
      {"the highest number there is", KitBackupStyle::Numbered, [&] { WriteBytes(dir / "kit.fsh.~999999999~", {8}); },
       "the numbers go up to 999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    c.plant();
    const auto before = Contents(dir.Path());
    std::string name;
    const Outcome made = BackUpKit(kit.string(), bytes, c.style, name);
    EXPECT_EQ(made.Kind, OutcomeKind::Failed);
    EXPECT_EQ(OutcomeText(made), c.reason);
    EXPECT_EQ(Contents(dir.Path()), before) << "nothing made, nothing removed";
  }
  // A regular file is the backup before, and is replaced whole.
  for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
  WriteBytes(dir / "kit.fsh~", {7, 7});
  std::string name;
  ASSERT_TRUE(BackUpKit(kit.string(), bytes, KitBackupStyle::Simple, name));
  EXPECT_EQ(ReadBytes(dir / "kit.fsh~"), bytes);
  EXPECT_EQ(Contents(dir.Path()).size(), 1u);
}

// A folder the user may write but not list hides the numbers taken: a numbered backup is
// refused before anything is written, and the backups there stay.
TEST_F(KitBackupTest, ANumberedBackupNeedsAFolderThatCanBeListed) {
  WriteBytes(dir / "kit.fsh.~1~", {5});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root lists any folder: the test runs as a user without that power when it can.
    if (geteuid() == 0 && (chown(dir.Path().c_str(), Outsider, Outsider) != 0 || setgid(Outsider) != 0 ||
                           setuid(Outsider) != 0))
      _exit(3);
    if (chmod(dir.Path().c_str(), 0300) != 0) _exit(3);
    std::string name;
    const Outcome made = BackUpKit(kit.string(), bytes, KitBackupStyle::Numbered, name);
    chmod(dir.Path().c_str(), 0700);
    const bool refused = made.Kind == OutcomeKind::Failed &&
                         OutcomeText(made) == "its folder cannot be listed (Permission denied), so the next number is not known";
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.Path().c_str(), 0, 0), 0);
  }
  EXPECT_EQ(Contents(dir.Path()), (std::map<std::string, Bytes>{{"kit.fsh.~1~", {5}}}));
}

// Killed at each operation of a backup, or with each failing: no backup is ever cut short
// or lost, and the next numbered backup takes the next number and is whole.
TEST_F(KitBackupTest, AStopOrAFailureLeavesNoBackupCutShort) {
  for (const KitBackupStyle style : {KitBackupStyle::Simple, KitBackupStyle::Numbered}) {
    SCOPED_TRACE(style == KitBackupStyle::Simple ? "simple" : "numbered");
    const auto reset = [&] {
      for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
      WriteBytes(dir / "kit.fsh~", {6});
      WriteBytes(dir / "kit.fsh.~1~", {6});
    };
    reset();
    int operations = 0;
    {
      FileFaults faults;
      std::string name;
      ASSERT_TRUE(BackUpKit(kit.string(), bytes, style, name));
      operations = int(faults.seen.size());
    }
    const std::string next = style == KitBackupStyle::Simple ? "kit.fsh~" : "kit.fsh.~2~";
    for (int k = 1; k <= operations; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k));
      for (const bool kill : {false, true}) {
        reset();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          FileFaults faults([&](int n, const FileOperationSeen& op) {
            if (n == k && kill) raise(SIGKILL);
            return n == k ? DistinctError(op.kind) : 0;
          });
          std::string name;
          _exit(BackUpKit(kit.string(), bytes, style, name) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        for (const auto& [file, held] : Contents(dir.Path()))
          if (file.find("velmora-part") == std::string::npos) {
            EXPECT_TRUE(held == Bytes{6} || (file == next && held == bytes)) << file << (kill ? ", killed" : ", failed");
          }
        std::string name;
        ASSERT_TRUE(BackUpKit(kit.string(), bytes, style, name)) << "after the stop";
        EXPECT_EQ(ReadBytes(name), bytes);
        for (const auto& [file, held] : Contents(dir.Path())) EXPECT_EQ(file.find("velmora-part"), std::string::npos);
      }
    }
  }
}

}  // namespace
