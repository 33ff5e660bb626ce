// The file stream under the kit writer: what each mode opens, when written bytes reach the
// file, and how a failure, the system's or one made through the fault seam, is kept and
// worded.

#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes Zeros16(16, 0);

// Works on its own copy, so Zeros16 stays as it is. A part that runs past the end lengthens the
// copy first, with zeros in between: three bytes put at 14 into 16 bytes give 17.
Bytes With(Bytes bytes, std::size_t at, const Bytes& part) {
  // This must come before the copy, since std::copy writes through the iterator and never
  // lengthens the vector.
  if (bytes.size() < at + part.size()) bytes.resize(at + part.size(), 0);
  std::copy(part.begin(), part.end(), bytes.begin() + std::ptrdiff_t(at));
  return bytes;
}

TEST(FileStreamOpen, EachModeOpensOnlyWhatItShould) {
  TempDir dir;
  WriteBytes(dir / "kit.fsh", Zeros16);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::filesystem::path file;
    TFileMode mode;
    const char* error;  // empty when it opens
  } cases[] = {
      {"read, existing", dir / "kit.fsh", TFileMode::fmOpenRead, ""},
      {"read, missing", dir / "none.fsh", TFileMode::fmOpenRead, "No such file or directory"},
      {"update, existing", dir / "kit.fsh", TFileMode::fmOpenReadWrite, ""},
      {"update, missing", dir / "none.fsh", TFileMode::fmOpenReadWrite, "No such file or directory"},
      {"new, free name", dir / "new.fsh", TFileMode::fmCreateNew, ""},
      {"new, name taken", dir / "kit.fsh", TFileMode::fmCreateNew, "File exists"},
      {"read, a folder", dir / "folder", TFileMode::fmOpenRead, "it is not a regular file"},
      {"update, a folder", dir / "folder", TFileMode::fmOpenReadWrite, "Is a directory"},
      {"read, a device", "/dev/null", TFileMode::fmOpenRead, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the stream opens, because a successful fmCreateNew changes the answer: new.fsh
    // goes from missing to present, while none.fsh must stay missing.
    const bool existed = std::filesystem::exists(c.file);
    {
      // The inner block ends the stream's life before the file system is looked at, so the checks
      // below see what the whole open and close left behind.
      TFileStream file(c.file.string(), c.mode);
      EXPECT_EQ(file.Ok(), *c.error == '\0');
      EXPECT_EQ(file.ErrorText(), c.error);
      // Close repeats an earlier failure: a stream that never opened reports false here too.
      EXPECT_EQ(file.Close(), *c.error == '\0');
    }
    // Nothing is created but by a new file's mode, and nothing existing is cut.
    EXPECT_EQ(std::filesystem::exists(c.file), existed || c.mode == TFileMode::fmCreateNew);
    // Several rows share kit.fsh, so its bytes are compared after each of them, the refused
    // fmCreateNew included.
    if (c.file == dir / "kit.fsh") {
      EXPECT_EQ(ReadBytes(c.file), Zeros16);
    }
  }
  // Nothing was written through the stream that created new.fsh, so the name exists with no bytes.
  EXPECT_EQ(std::filesystem::file_size(dir / "new.fsh"), 0u);
}

// Written bytes stay in memory until the stream flushes, however it is told to.
TEST(FileStreamWrite, BytesReachTheFileOnlyWhenFlushed) {
  const Bytes part = {'a', 'b', 'c'};
  struct Case {
    const char* what;
    // Takes the owning pointer by reference, not the stream, so that one row can destroy the
    // stream as its way of flushing.
    std::function<bool(std::unique_ptr<TFileStream>&)> flush;
  } cases[] = {
      {"Flush", [](auto& file) { return file->Flush(); }},
      {"Sync", [](auto& file) { return file->Sync(); }},
      {"Close", [](auto& file) { return file->Close(); }},
      {"going out of scope", [](auto& file) {
         // A destructor has no result to hand back, so this row returns true and leaves the proof
         // to the comparison of the file's bytes.
         file.reset();
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "kit.fsh", Zeros16);
    auto file = std::make_unique<TFileStream>((dir / "kit.fsh").string(), TFileMode::fmOpenReadWrite);
    file->Seek(4, TSeekOrigin::soBeginning);
    ASSERT_EQ(file->Write(part.data(), 3), 3);
    // The position counts bytes that are still only in memory: 4 from the seek and 3 written give
    // 7.
    EXPECT_EQ(file->Position(), 7);
    // Reads the file by its name and not through the stream, so it sees only what has really been
    // written out.
    EXPECT_EQ(ReadBytes(dir / "kit.fsh"), Zeros16);
    EXPECT_TRUE(c.flush(file));
    // Only bytes 4 to 6 may differ; the zeros on both sides show that the flush wrote at the
    // position of the write and not at the start.
    EXPECT_EQ(ReadBytes(dir / "kit.fsh"), With(Zeros16, 4, part));
  }
}

TEST(FileStreamWrite, ReadsAndTheSizeSeeWritesNotYetFlushed) {
  TempDir dir;
  WriteBytes(dir / "kit.fsh", Zeros16);
  TFileStream file((dir / "kit.fsh").string(), TFileMode::fmOpenReadWrite);
  const Bytes head = {'x', 'y'}, tail = {'a', 'b', 'c'};
  file.Write(head.data(), 2);
  // Two before the end of 16 bytes is 14. The two bytes written at 0 are still pending, so the
  // stream now has to keep writes for two separate places right.
  file.Seek(-2, TSeekOrigin::soEnd);  // a write elsewhere, past the end
  file.Write(tail.data(), 3);
  // The second write covers 14 to 16, one byte past the old end, so the size is 17 although the
  // file may still hold 16 bytes.
  EXPECT_EQ(file.Size(), 17);
  Bytes seen(6);
  file.Seek(12, TSeekOrigin::soBeginning);
  // Six bytes are asked for at 12, but only 17 - 12 = 5 are there. The read returns the short
  // count, and the sixth byte of the buffer keeps its 0.
  EXPECT_EQ(file.Read(seen.data(), 6), 5);
  EXPECT_EQ(seen, (Bytes{0, 0, 'a', 'b', 'c', 0}));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadBytes(dir / "kit.fsh"), With(With(Zeros16, 0, head), 14, tail));
}

TEST(FileStreamSetSize, CutsOrExtendsWithZerosAfterFlushing) {
  const Bytes part = {'a', 'b', 'c', 'd'};
  // The pending write covers bytes 2 to 5 of 16. The sizes cut through it (3 keeps only the 'a'),
  // cut behind it, leave the length alone, extend with zeros, and empty the file.
  struct Case {
    std::int64_t size;
    Bytes file;
  } cases[] = {
      {3, {0, 0, 'a'}},  // inside the pending write
      {8, With(Bytes(8, 0), 2, part)},
      {16, With(Zeros16, 2, part)},
      {20, With(Bytes(20, 0), 2, part)},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    WriteBytes(dir / "kit.fsh", Zeros16);
    TFileStream file((dir / "kit.fsh").string(), TFileMode::fmOpenReadWrite);
    file.Seek(2, TSeekOrigin::soBeginning);
    file.Write(part.data(), 4);
    // The four bytes are still pending here. If they were written out after the cut instead of
    // before it, a file cut to 3 would grow back to 6 bytes.
    ASSERT_TRUE(file.SetSize(c.size));
    EXPECT_EQ(file.Size(), c.size);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir / "kit.fsh"), c.file);
  }
}

// One script through every kind of operation, with the seam failing one kind: that step
// fails with the given error, every step before it did its work, and after it nothing is
// asked of the seam or the system again.
TEST(FileFaultSeam, FailsExactlyTheOperationAskedAndTheFailureSticks) {
  struct Case {
    FileOperation kind;
    int error;
    const char* text;
  } cases[] = {
      {FileOperation::Open, EACCES, "Permission denied"},
      {FileOperation::Write, EFBIG, "File too large"},
      {FileOperation::Flush, ENOSPC, "No space left on device"},
      {FileOperation::Read, EIO, "Input/output error"},
      {FileOperation::Sync, EINVAL, "Invalid argument"},
      {FileOperation::Resize, EPERM, "Operation not permitted"},
  };
  // In step with the steps below: script[i] is the one operation that steps[i] asks of the seam.
  // Adding or moving a step means changing both lists, because the failed step's index is looked
  // up here.
  const FileOperation script[] = {FileOperation::Open, FileOperation::Write, FileOperation::Flush,
                                  FileOperation::Read, FileOperation::Sync, FileOperation::Resize};
  const Bytes part = {'a', 'b', 'c'};
  for (const Case& c : cases) {
    SCOPED_TRACE(FileOperationName(c.kind));
    TempDir dir;
    const std::string name = (dir / "kit.fsh").string();
    WriteBytes(name, Zeros16);
    // Returns the errno to fail with, or 0 to let the operation go ahead. It has to be in place
    // before the stream is constructed, since opening is itself one of the operations that can
    // fail.
    FileFaults faults([&](int, const FileOperationSeen& op) { return op.kind == c.kind ? c.error : 0; });

    TFileStream file(name, TFileMode::fmOpenReadWrite);
    Bytes seen(3);
    // Run in order on the one stream, each relying on those before it: the read finds its three
    // bytes only because they were written and the position was taken back to 0. That seek asks
    // nothing of the seam.
    const std::function<bool()> steps[] = {
        [&] { return file.Ok(); },
        [&] { return file.Write(part.data(), 3) == 3; },
        [&] { return file.Flush(); },
        [&] {
          file.Seek(0, TSeekOrigin::soBeginning);
          return file.Read(seen.data(), 3) == 3 && seen == part;
        },
        [&] { return file.Sync(); },
        [&] { return file.SetSize(8); },
    };
    // One past the last index means that no step has failed yet.
    std::size_t failedAt = std::size(steps);
    for (std::size_t step = 0; step < std::size(steps); ++step) {
      const bool done = steps[step]();
      // Keeps the first failure only; the later steps fail as well and must not move it.
      if (!done && failedAt == std::size(steps)) failedAt = step;
      // Before the failure each step must succeed, and from it on each must fail. With Flush
      // failing, failedAt becomes 2: steps 0 and 1 are expected true, 2 to 5 false.
      EXPECT_EQ(done, failedAt == std::size(steps)) << "step " << step;
    }
    // Stops here if the fault never struck, since script[failedAt] below would then be read past
    // its end.
    ASSERT_LT(failedAt, std::size(steps));
    EXPECT_EQ(script[failedAt], c.kind);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.ErrorText(), c.text);

    // Counted after Close, so neither the later steps nor Close asked for anything more. A failed
    // Flush, at index 2, leaves exactly Open, Write and Flush.
    ASSERT_EQ(faults.seen.size(), failedAt + 1);
    for (std::size_t i = 0; i < faults.seen.size(); ++i) {
      EXPECT_EQ(faults.seen[i].kind, script[i]) << i;
      EXPECT_EQ(faults.seen[i].fileName, name);
    }
    // Flush is step 2, so only a failure after it leaves the bytes in the file. The length is 16
    // in either case, because the resize is the last step and no case gets past it.
    const bool flushed = failedAt > 2;
    EXPECT_EQ(ReadBytes(name), flushed ? With(Zeros16, 0, part) : Zeros16);
  }
}

TEST(ReadWholeFile, ReadsEverythingOrSaysWhyNot) {
  TempDir dir;
  Bytes bytes(100);
  // The product wraps at 256, but 7 is odd, so the hundred values are all different and a
  // misplaced byte shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7);
  WriteBytes(dir / "kit.fsh", bytes);
  WriteBytes(dir / "empty.fsh", {});
  struct Case {
    const char* what;
    std::string file;
    // The limit is inclusive: 100 bytes pass a limit of 100 and are refused at 99.
    std::int64_t maxBytes;
    // An errno given to Read operations only, so the file still opens; 0 injects nothing.
    int readFault;
    std::string reason;
    Bytes read;
  } cases[] = {
      {"at the limit", (dir / "kit.fsh").string(), 100, 0, "", bytes},
      {"empty", (dir / "empty.fsh").string(), 100, 0, "", {}},
      {"one byte too long", (dir / "kit.fsh").string(), 99, 0, "it is 100 bytes long, more than 99", {}},
      {"missing", (dir / "none.fsh").string(), 100, 0, "No such file or directory", {}},
      {"a read that fails", (dir / "kit.fsh").string(), 100, EIO, "Input/output error", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileFaults faults([&](int, const FileOperationSeen& op) {
      return op.kind == FileOperation::Read ? c.readFault : 0;
    });
    // Filled beforehand, so the row with the empty file proves that the old contents are replaced
    // and not kept or added to.
    Bytes read = {1, 2, 3};
    const Outcome outcome = ReadWholeFile(c.file, read, c.maxBytes);
    EXPECT_EQ(outcome.Ok(), c.reason.empty());
    EXPECT_EQ(OutcomeText(outcome), c.reason);
    // The buffer is compared only after success; what it holds after a failure is left open here.
    if (c.reason.empty()) {
      EXPECT_EQ(read, c.read);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "none.fsh"));
}

}  // namespace

namespace {

// A read long enough to go in parts gives the bytes a plain read gives, ending where the
// file ends, and moves the position as far.
TEST(FileStreamRead, ALongReadInPartsIsOneRead) {
  TempDir dir;
  Bytes bytes(std::size_t(9) << 20);
  std::uint32_t seed = 5;
  // The seed wraps at 32 bits and its middle byte is taken. The fixed start gives the same bytes
  // on each run, and their lack of a simple pattern lets a part put in the wrong place show.
  for (std::uint8_t& byte : bytes) byte = std::uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  WriteBytes(dir / "large.bin", bytes);
  // The whole file, a start off any round boundary, a count 4096 past the end, and 10 MB asked for
  // from 1 MB on, where only 8 MB are left.
  struct Case {
    std::int64_t from, count;
  } cases[] = {{0, std::int64_t(bytes.size())}, {3, std::int64_t(bytes.size()) - 3}, {0, std::int64_t(bytes.size()) + 4096},
               {std::int64_t(1) << 20, std::int64_t(10) << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.count));
    TFileStream file((dir / "large.bin").string(), TFileMode::fmOpenRead);
    file.Seek(c.from, TSeekOrigin::soBeginning);
    // As long as the count asked for, even where the file is shorter, because the stream is told
    // it may fill that much.
    Bytes read(std::size_t(c.count), 0);
    const std::int64_t got = file.Read(read.data(), c.count);
    const std::int64_t there = std::min<std::int64_t>(c.count, std::int64_t(bytes.size()) - c.from);
    EXPECT_EQ(got, there);
    EXPECT_EQ(file.Position(), c.from + there);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + there, bytes.begin() + c.from));
    // Coming to the end of the file is a short read and not a failure, so the stream stays usable.
    EXPECT_TRUE(file.Ok());
  }
}

}  // namespace
