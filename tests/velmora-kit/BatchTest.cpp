// One velmora-kit export over many kits, which loads each picture once and writes several
// kits at once, against one export into each kit alone, in the kits' order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/WindowSide.h"
#include "velmora-kit/KitsAtOnce.h"

namespace kittest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Kits of two palettes, one of them twice more under other names (a symbolic and a hard
// link, which must be written one after the other), a kit too short and one missing.
struct BatchKits {
  explicit BatchKits(const testsupport::TempDir& dir) {
    const Bytes sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
    Bytes reversed = sample;  // another kit range: the sample's backwards
    for (int k = 0; k < KitRangeEntries; ++k)
      for (int b = 0; b < 4; ++b)
        reversed[std::size_t(KitPaletteOffset) + 4 * std::size_t(KitRangeStart + k) + std::size_t(b)] =
            sample[std::size_t(KitPaletteOffset) + 4 * std::size_t(PaletteEntries - 1 - k) + std::size_t(b)];
    stored = {{dir / "first.fsh", sample},   {dir / "second.fsh", reversed},
              {dir / "short.fsh", {sample.begin(), sample.begin() + 100}},
              {dir / "third.fsh", sample},   {dir / "fourth.fsh", reversed}};
    names = {stored[0].first, stored[1].first, stored[2].first, dir / "missing.fsh", stored[3].first,
             dir / "first-link.fsh", stored[4].first, dir / "second-hard.fsh"};
    Reset();
    fs::create_symlink(stored[0].first.filename(), dir / "first-link.fsh");
    fs::create_hard_link(stored[1].first, dir / "second-hard.fsh");
  }

  // Every kit as it was, in place, so that the links keep pointing at them.
  void Reset() const {
    for (const auto& entry : fs::directory_iterator(stored[0].first.parent_path()))
      if (entry.path().string().ends_with("~")) fs::remove(entry.path());
    for (const auto& [kit, bytes] : stored) testsupport::WriteBytes(kit, bytes);
  }

  std::vector<Bytes> Now() const {
    std::vector<Bytes> now;
    for (const auto& [kit, bytes] : stored) now.push_back(testsupport::ReadBytes(kit));
    return now;
  }

  std::vector<std::pair<fs::path, Bytes>> stored;
  std::vector<fs::path> names;  // the batch's, in its order
};

TEST(Batch, DoesForEachKitWhatAnExportIntoItAloneDoesAndSaysTheSame) {
  testsupport::TempDir dir;
  const BatchKits kits(dir);
  const std::string front = Good("pal8.bmp").string(), back = Good("pal8gs.bmp").string();
  const std::string trueColour = Good("rgb24.bmp").string();
  struct Case {
    const char* what;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"the kits' colours", {"--front", front}},
      {"its own colours", {"--front", front, "--palette", "front"}},
      {"its own, then the kits' colours", {"-v", "--front", front, "--back", back, "--palette", "front"}},
      {"a picture refused after one taken", {"--front", front, "--back", trueColour, "--palette", "front"}},
      {"converted and scaled smoothly", {"-v", "--convert", "--front", trueColour, "--back", trueColour}},
      {"converted, its own colours, nearest",
       {"--convert", "--scale", "nearest", "--front", trueColour, "--sleeve", trueColour, "--palette", "sleeve"}},
      {"a dry run with backups", {"--dry-run", "--backup", "--front", front, "--palette", "front"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = [&](const std::vector<fs::path>& names) {
      std::vector<std::string> args = {"export"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      for (const fs::path& name : names) args.push_back(name.string());
      return RunKit(args);
    };
    kits.Reset();
    std::string out, err;
    int done = 0;
    for (const fs::path& name : kits.names) {
      const KitRun alone = run({name});
      // A picture's conversion is told at the first kit only.
      for (const std::string& line : Lines(alone.out))
        if (line.find(": converted to 8-bit, ") == std::string::npos || out.find(line) == std::string::npos)
          out += line + "\n";
      err += alone.err;
      done += alone.status == 0;
    }
    const std::vector<Bytes> one = kits.Now();

    kits.Reset();
    const KitRun batch = run(kits.names);
    EXPECT_EQ(batch.status, done == int(kits.names.size()) ? 0 : 1);
    EXPECT_EQ(batch.out, out);
    std::vector<std::string> said = Lines(batch.err);
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said.back().starts_with(std::to_string(done) + " kits ")) << said.back();
    said.pop_back();
    EXPECT_EQ(said, Lines(err));
    EXPECT_EQ(kits.Now(), one);
  }
}

}  // namespace
// Kits that must not be written at once share a turn: one file under several names, and a
// kit and the kit its backup would replace, whichever is named first.
TEST(Batch, KitsOfOneFileOrOfOneBackupShareATurn) {
  const testsupport::TempDir dir;
  for (const char* name : {"a.fsh", "b.fsh", "c.fsh~"}) testsupport::WriteBytes(dir / name, Bytes{1});
  fs::create_symlink("a.fsh", dir / "link.fsh");
  const auto names = [&](std::initializer_list<const char*> list) {
    QStringList kits;
    for (const char* name : list) kits << QString::fromStdString((dir / name).string());
    return kits;
  };
  struct Case {
    const char* what;
    QStringList kits;
    std::vector<std::size_t> turns;
  };
  const Case cases[] = {
      {"kits of their own", names({"a.fsh", "b.fsh", "c.fsh~"}), {0, 1, 2}},
      {"one file by a link", names({"a.fsh", "b.fsh", "link.fsh"}), {0, 1, 0}},
      {"a backup after its kit, and its backup in turn", names({"a.fsh", "b.fsh", "a.fsh~", "a.fsh~~"}), {0, 1, 0, 0}},
      {"a backup before its kit, not there yet", names({"c.fsh~", "b.fsh", "c.fsh"}), {0, 1, 0}},
      {"a link's backup by its name", names({"link.fsh~", "a.fsh", "link.fsh"}), {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kitcli::TurnsOfKits(c.kits), c.turns);
  }
}

}  // namespace kittest
