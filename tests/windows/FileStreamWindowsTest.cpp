// The file stream's Windows calls, run under Wine by tests/windows/wine-export.sh: what each
// mode opens and refuses, names in UTF-8 and past MAX_PATH, offsets and sizes, locks that
// keep out only those who ask, the name still naming the open file, and the error words.
// The behaviour the system does not decide (buffering, the seam's order) is tested natively
// in tests/kit/FileStreamTest.cpp.

#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "tests/windows/WindowsTestSupport.h"

#define WIN32_LEAN_AND_MEAN
#define NOGDI
#include <windows.h>

using namespace windowstests;

namespace {

namespace fs = std::filesystem;

const Bytes Zeros16(16, 0);

TEST(WindowsFileStreamOpen, EachModeOpensOnlyWhatItShould) {
  TempDir dir;
  WriteBytes(dir / "kit.fsh", Zeros16);
  fs::create_directory(dir.Path() / "folder");
  const std::string notUtf8 = dir / "kit" + std::string(1, '\xff') + ".fsh";
  struct Case {
    const char* what;
    std::string file;
    TFileMode mode;
    bool opens;
    bool missing;
    const char* words;  // when not empty, the error text exactly
  } cases[] = {
      {"read, existing", dir / "kit.fsh", TFileMode::fmOpenRead, true, false, ""},
      {"read, missing", dir / "none.fsh", TFileMode::fmOpenRead, false, true, ""},
      {"update, missing", dir / "none.fsh", TFileMode::fmOpenReadWrite, false, true, ""},
      {"update, missing folder", dir / "none/kit.fsh", TFileMode::fmOpenReadWrite, false, true, ""},
      {"new, free name", dir / "new.fsh", TFileMode::fmCreateNew, true, false, ""},
      {"new, name taken", dir / "kit.fsh", TFileMode::fmCreateNew, false, false, ""},
      {"read, a folder", dir / "folder", TFileMode::fmOpenRead, false, false, "it is not a regular file"},
      {"update, a folder", dir / "folder", TFileMode::fmOpenReadWrite, false, false, "it is not a regular file"},
      {"read, a device", "NUL", TFileMode::fmOpenRead, false, false, "it is not a regular file"},
      {"a name that is not UTF-8", notUtf8, TFileMode::fmCreateNew, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileStream file(c.file, c.mode);
    EXPECT_EQ(file.Ok(), c.opens);
    EXPECT_EQ(file.Missing(), c.missing);
    if (*c.words) {
      EXPECT_EQ(file.ErrorText(), c.words);
    }
    if (!c.opens) {
      // The system's words, whole, without the newline and period Windows ends them with.
      const std::string words = file.ErrorText();
      ASSERT_FALSE(words.empty());
      EXPECT_NE(words.back(), '.');
      EXPECT_NE(words.back(), '\n');
    }
    EXPECT_EQ(file.Close(), c.opens);
  }
  EXPECT_EQ(ReadBytes(dir / "kit.fsh"), Zeros16);
  EXPECT_EQ(fs::file_size(dir.Path() / "new.fsh"), 0u);
}

// Names are UTF-8 to the engine and UTF-16 to Windows; past MAX_PATH they take the long form.
TEST(WindowsFileStreamOpen, NamesBeyondTheCodePageAndThePlainLengthLimit) {
  TempDir dir;
  std::string deep = dir / "";
  for (int i = 0; i < 6; ++i) {
    deep += std::string(50, char('a' + i)) + "\\";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + PathOf(deep).wstring()).c_str(), nullptr));
  }
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"beyond the ANSI code page", dir / "Trikot-\xc3\xbc-\xe2\x82\xac.fsh"},  // ü, €
      {"longer than MAX_PATH", deep + "kit.fsh"},
  };
  const Bytes part = {'a', 'b', 'c'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TFileStream file(c.file, TFileMode::fmCreateNew);
      ASSERT_TRUE(file.Ok()) << file.ErrorText();
      file.Write(part.data(), 3);
      ASSERT_TRUE(file.Close());
    }
    EXPECT_TRUE(fs::exists(FileSystemPath(c.file)));
    Bytes read;
    ASSERT_TRUE(ReadWholeFile(c.file, read, 100));
    EXPECT_EQ(read, part);
    {
      TFileStream file(c.file, TFileMode::fmOpenReadWrite);
      EXPECT_TRUE(file.StillNamed());
    }
    EXPECT_TRUE(SyncFolderOf(c.file));
    EXPECT_TRUE(RemoveFile(c.file));
    EXPECT_FALSE(fs::exists(FileSystemPath(c.file)));
  }
}

// Each write lands at its own offset through the handle, past the end too; the size is cut
// and extended with zeros.
TEST(WindowsFileStream, WritesAtOffsetsAndSetsTheSize) {
  TempDir dir;
  const std::string name = dir / "kit.fsh";
  WriteBytes(name, Zeros16);
  TFileStream file(name, TFileMode::fmOpenReadWrite);
  const Bytes head = {'x', 'y'}, tail = {'a', 'b', 'c'};
  file.Seek(20, TSeekOrigin::soBeginning);
  file.Write(tail.data(), 3);
  file.Seek(1, TSeekOrigin::soBeginning);
  file.Write(head.data(), 2);  // not adjacent: the first write goes out first
  ASSERT_TRUE(file.Sync());
  Bytes expected(23, 0);
  std::copy(head.begin(), head.end(), expected.begin() + 1);
  std::copy(tail.begin(), tail.end(), expected.begin() + 20);
  EXPECT_EQ(ReadBytes(name), expected);
  EXPECT_EQ(file.Size(), 23);

  Bytes seen(30, 0xEE);
  file.Seek(18, TSeekOrigin::soBeginning);
  EXPECT_EQ(file.Read(seen.data(), 30), 5);  // up to the end, no further
  EXPECT_EQ(Bytes(seen.begin(), seen.begin() + 5), (Bytes{0, 0, 'a', 'b', 'c'}));
  EXPECT_EQ(file.Position(), 23);

  ASSERT_TRUE(file.SetSize(21));
  EXPECT_EQ(file.Size(), 21);
  ASSERT_TRUE(file.SetSize(26));
  ASSERT_TRUE(file.Close());
  expected.resize(21);
  expected.resize(26, 0);
  EXPECT_EQ(ReadBytes(name), expected);
}

// Many readers or one writer, between open files of one program as between programs; the
// lock keeps out only those who ask for one, not reads and writes of the data.
TEST(WindowsFileStreamLock, OneWriterOrManyReaders) {
  TempDir dir;
  const std::string name = dir / "kit.fsh";
  WriteBytes(name, Zeros16);
  TFileStream first(name, TFileMode::fmOpenReadWrite);
  auto second = std::make_unique<TFileStream>(name, TFileMode::fmOpenReadWrite);
  ASSERT_EQ(first.TryLock(TFileLock::Exclusive), TLockResult::Locked);
  EXPECT_EQ(second->TryLock(TFileLock::Shared), TLockResult::Busy);
  EXPECT_EQ(second->TryLock(TFileLock::Exclusive), TLockResult::Busy);
  EXPECT_EQ(first.LockHolder(), "");  // Windows does not say

  // Windows would refuse these if the lock covered the data; Wine never enforces a lock on
  // reads and writes, so only Windows shows this.
  const Bytes part = {'a', 'b'};
  Bytes seen(2);
  second->Write(part.data(), 2);
  EXPECT_TRUE(second->Flush());
  EXPECT_EQ(first.Read(seen.data(), 2), 2);
  EXPECT_EQ(seen, part);

  // A held lock changes kind, either way.
  ASSERT_EQ(first.TryLock(TFileLock::Shared), TLockResult::Locked);
  EXPECT_EQ(second->TryLock(TFileLock::Shared), TLockResult::Locked);
  EXPECT_EQ(first.TryLock(TFileLock::Exclusive), TLockResult::Busy);
  second.reset();  // closing lets the lock go
  EXPECT_EQ(first.TryLock(TFileLock::Exclusive), TLockResult::Locked);
  EXPECT_TRUE(first.Ok());
}

// Wine keeps a removed file's name until its last handle closes, as older Windows does, but
// does not report the file as pending removal, which Windows does and StillNamed asks.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Windows lets a file open with FILE_SHARE_DELETE be removed or renamed, not replaced: a
// file in its place comes after it was moved away.
TEST(WindowsFileStream, StillNamedUntilTheNameIsRemovedOrTaken) {
  TempDir dir;
  const std::string name = dir / "kit.fsh", moved = dir / "moved.fsh";
  const auto moveAway = [&] { ASSERT_TRUE(MoveFileW(PathOf(name).c_str(), PathOf(moved).c_str())); };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool stillNamed;
  } cases[] = {
      {"untouched", [] {}, true},
      {"removed", [&] { ASSERT_TRUE(RemoveFile(name)); }, false},
      {"moved away", moveAway, false},
      {"moved away, another put in its place", [&] {
         moveAway();
         WriteBytes(name, Zeros16);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove(PathOf(moved), ignored);
    WriteBytes(name, Zeros16);
    TFileStream file(name, TFileMode::fmOpenReadWrite);
    ASSERT_TRUE(file.StillNamed());
    c.change();
    if (std::string(c.what) != "removed" || !UnderWine()) {
      EXPECT_EQ(file.StillNamed(), c.stillNamed);
    }
    file.Close();
    EXPECT_FALSE(file.StillNamed());
  }
}

TEST(WindowsFileFunctions, RemoveAndSyncTheFolder) {
  TempDir dir;
  WriteBytes(dir / "kit.fsh", Zeros16);
  EXPECT_TRUE(RemoveFile(dir / "kit.fsh"));
  EXPECT_FALSE(fs::exists(dir.Path() / "kit.fsh"));
  EXPECT_TRUE(RemoveFile(dir / "kit.fsh"));  // gone already
  EXPECT_TRUE(SyncFolderOf(dir / "kit.fsh"));
  const Outcome missing = SyncFolderOf(dir / "none/kit.fsh");
  EXPECT_EQ(missing.Kind, OutcomeKind::Failed);
  EXPECT_FALSE(OutcomeText(missing).empty());
}

// The seam's error numbers keep the words the C library gives them, as on POSIX, and a
// missing file is missing by either.
TEST(WindowsFileFaultSeam, InjectedErrorsKeepTheirWords) {
  TempDir dir;
  const std::string name = dir / "kit.fsh";
  WriteBytes(name, Zeros16);
  struct Case {
    FileOperation kind;
    int error;
    bool missing;
  } cases[] = {
      {FileOperation::Open, ENOENT, true},
      {FileOperation::Flush, ENOSPC, false},
      {FileOperation::Sync, EIO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const FileFaultHandler previous =
        SetFileFaultHandler([&](FileOperation kind, const std::string&) { return kind == c.kind ? c.error : 0; });
    TFileStream file(name, TFileMode::fmOpenReadWrite);
    const Bytes part = {'a'};
    file.Write(part.data(), 1);
    EXPECT_FALSE(file.Sync());
    EXPECT_EQ(file.ErrorText(), std::generic_category().message(c.error));
    EXPECT_EQ(file.Missing(), c.missing);
    SetFileFaultHandler(previous);
  }
}

}  // namespace
