// Kits stored QFS-compressed, on the command line: looked at as the kit they hold (packed in
// each form, and by qfs-compression, an implementation written apart from Velmora's),
// written back packed in the form they were found in, which qfs-compression unpacks to what
// the same command leaves in the kit uncompressed; refused whole when their compressed data
// is damaged.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/Fsh.h"
#include "kit/Qfs.h"
#include "tests/support/QfsOracle.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

// The two optional header flags in their four combinations, the first with neither. Reset names a
// kit's folder after the decimal value of its flags, so each combination gets a folder of its own.
constexpr std::uint8_t EachForm[] = {
    QfsBaseFlags,
    QfsBaseFlags | QfsPackedSizeFlag,
    QfsBaseFlags | QfsWideSizesFlag,
    QfsBaseFlags | QfsPackedSizeFlag | QfsWideSizesFlag,
};

const std::string Pal8 = testsupport::Fixture("bmpsuite/g/pal8.bmp").string();

// The report is a JSON array with one object per kit, of which the first is taken. Output that
// does not parse gives an empty object, so the caller's comparisons fail and nothing crashes.
QJsonObject InfoOf(const std::filesystem::path& kit) {
  const KitRun run = RunKit({"info", "--json", kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array().at(0).toObject();
}

// Every kit is named home.fsh, in a folder of its own: what the commands write from it
// bears the same name.
class CompressedKits : public testing::Test {
protected:
  void SetUp() override {
    plain = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
    // This has to come before Reset, which packs whatever plain holds at that moment.
    std::fill_n(plain.begin() + KitLayout[4].Offset, 300, std::uint8_t(5));  // pixels outside the kit range
    Reset();
  }
  // The plain kit, one packed by each form and one packed by the other implementation.
  void Reset() {
    // Reset runs again before each command of the write test, so the list is emptied first, or
    // every kit would be in it twice.
    kits.clear();
    testsupport::WriteBytes(Kit("plain"), plain);
    for (const std::uint8_t flags : EachForm) {
      Bytes packed;
      ASSERT_TRUE(QfsPack(plain, {flags}, packed));
      testsupport::WriteBytes(Kit(std::to_string(flags)), packed);
      kits.push_back({std::to_string(flags), flags});
    }
    // The call to Kit for the target also makes its folder, so the folder is there before the
    // packer writes into it.
    ASSERT_EQ(testsupport::RunQfsOracle(dir, "pack", {{Kit("plain"), Kit("oracle")}}), "");
    // The flags are the first byte of a packed file. They are read back here and not assumed,
    // since the other implementation chooses its own form.
    kits.push_back({"oracle", testsupport::ReadBytes(Kit("oracle")).at(0)});
  }
  // Makes the folder as a side effect, so the path can be written to at once; the kit itself need
  // not exist yet.
  std::filesystem::path Kit(const std::string& folder) {
    std::filesystem::create_directories(dir / folder);
    return dir / folder / "home.fsh";
  }

  // A compressed kit: its folder below dir, and the flags its header has when packed and must
  // still have after a command rewrites it.
  struct Packed {
    std::string folder;
    std::uint8_t flags;
  };
  testsupport::TempDir dir;
  // The uncompressed bytes stay in memory because commands change the files on disk; Reset
  // restores every kit from them.
  Bytes plain;
  std::vector<Packed> kits;
};

TEST_F(CompressedKits, AreLookedAtAsTheKitTheyHold) {
  // Runs the three commands that write files from a kit and returns the contents of those files in
  // path order. As every kit is called home.fsh, the outputs bear the same names and two results
  // can be compared item by item.
  const auto look = [&](const std::string& folder) {
    const auto kit = Kit(folder);
    const auto out = dir / folder / "out";
    std::vector<Bytes> written;
    // The first list spells out its type because none can be deduced from the bare braces of the
    // other two.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"extract", "--format", "png", "-o", out.string(), kit.string()},
          {"palette", "-o", (out / "home.gpl").string(), kit.string()},
          {"show", "-o", (out / "home.png").string(), kit.string()}}) {
      const KitRun run = RunKit(args);
      EXPECT_EQ(run.status, 0) << Shown(run);
    }
    for (const auto& file : FilesIn(out)) written.push_back(testsupport::ReadBytes(file));
    return written;
  };
  const std::vector<Bytes> fromPlain = look("plain");
  // Three images at three levels make nine pictures, and the palette and the drawn kit make
  // eleven.
  ASSERT_EQ(fromPlain.size(), 11u);
  QJsonObject plainInfo = InfoOf(Kit("plain"));
  EXPECT_TRUE(plainInfo["compressed"].isNull());
  // The path differs from folder to folder, so it is left out of the comparison.
  plainInfo.remove("file");
  const std::vector<std::string> plainText = Lines(RunKit({"info", Kit("plain").string()}).out);

  for (const Packed& packed : kits) {
    SCOPED_TRACE(packed.folder);
    const auto kit = Kit(packed.folder);
    const std::int64_t size = std::int64_t(std::filesystem::file_size(kit));
    EXPECT_EQ(look(packed.folder), fromPlain);

    std::vector<std::string> text = Lines(RunKit({"info", kit.string()}).out);
    ASSERT_EQ(text.size(), plainText.size());
    EXPECT_EQ(text[2], "  size: " + std::to_string(size) + " bytes, QFS-compressed, 24216 bytes unpacked");
    // The kit's name and its size line may differ. Both are replaced by the plain kit's, so that
    // every other line has to match.
    text[0] = plainText[0];
    text[2] = plainText[2];
    EXPECT_EQ(text, plainText);

    QJsonObject info = InfoOf(kit);
    EXPECT_EQ(info["size"].toInteger(), size);
    EXPECT_EQ(info["compressed"].toObject(),
              (QJsonObject{{"form", "QFS"}, {"flags", int(packed.flags)}, {"unpacked", 24216}}));
    info.remove("file");
    // The size is that of the stored file, checked above, so it is evened out with the compression
    // details before the rest is compared.
    info["size"] = plainInfo["size"];
    info["compressed"] = QJsonValue();
    EXPECT_EQ(info, plainInfo);
  }

  // From standard input as from a file.
  const Bytes stored = testsupport::ReadBytes(Kit("oracle"));
  // The string is built from a range, which keeps the zero bytes of the binary data.
  const KitRun fromInput = RunKit({"info", "--json", "-"}, std::string(stored.begin(), stored.end()));
  const QJsonObject info = QJsonDocument::fromJson(QByteArray::fromStdString(fromInput.out)).array().at(0).toObject();
  EXPECT_EQ(info["compressed"].toObject()["unpacked"].toInteger(), 24216);
}

// Each command that writes a kit leaves a compressed one packed again in its form, holding
// what it leaves in the same kit uncompressed.
TEST_F(CompressedKits, AreWrittenBackInTheFormTheyWereFoundIn) {
  const auto picture = dir / "picture" / "front-100x100.bmp";
  ASSERT_EQ(RunKit({"extract", "--image", "front", "--level", "0", "-o", picture.parent_path().string(),
                    Kit("plain").string()})
                .status,
            0);
  Bytes edited = testsupport::ReadBytes(picture);
  // At 100 bytes a row, without fill, 2000 bytes are 20 rows. The value 200 lies in the kit range
  // of 192 to 254.
  std::fill_n(edited.begin() + std::ptrdiff_t(PixelOffset), 2000, std::uint8_t(200));
  testsupport::WriteBytes(picture, edited);
  const std::vector<std::string> commands[] = {
      {"export", "--front", Pal8, "--palette", "front"},
      {"import", "--levels", picture.string()},
      {"palette", "--entry", "230=#102030", "--entry", "231=#405060"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    Reset();
    const auto run = [&](const std::string& folder) {
      std::vector<std::string> args = command;
      args.push_back(Kit(folder).string());
      const KitRun done = RunKit(args);
      EXPECT_EQ(done.status, 0) << Shown(done);
      // The last line must be the kit's path followed directly by ": wrote ", so the match starts
      // at the path's length.
      EXPECT_EQ(Lines(done.out).back().find(": wrote "), Kit(folder).string().size());
    };
    run("plain");
    const Bytes expected = testsupport::ReadBytes(Kit("plain"));
    // Without a real change, a command that did nothing would pass all the comparisons below.
    ASSERT_NE(expected, plain);
    Pairs unpack;
    for (const Packed& packed : kits) {
      SCOPED_TRACE(packed.folder);
      run(packed.folder);
      const Bytes stored = testsupport::ReadBytes(Kit(packed.folder));
      ASSERT_TRUE(IsQfs(stored));
      EXPECT_EQ(stored[0], packed.flags);
      Bytes unpacked;
      QfsForm form;
      ASSERT_TRUE(QfsUnpack(stored, KitFileMaxSize, unpacked, form));
      EXPECT_EQ(form.UnpackedSize, expected.size());
      // The other implementation reads the plain header only: the commands go to it behind one.
      const std::uint32_t size = std::uint32_t(expected.size());
      // The size takes three bytes, highest first: 24216 is 0x5E98 and is stored as 00 5E 98.
      Bytes plainForm = {QfsBaseFlags, QfsMagic, std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size)};
      // Only the header is exchanged. Its length depends on the flags, and the packed commands
      // after it are copied unchanged.
      plainForm.insert(plainForm.end(), stored.begin() + std::ptrdiff_t(QfsHeaderBytes(stored[0])), stored.end());
      testsupport::WriteBytes(dir / packed.folder / "plain-header.qfs", plainForm);
      unpack.emplace_back(dir / packed.folder / "plain-header.qfs", dir / packed.folder / "unpacked.fsh");
    }
    ASSERT_EQ(testsupport::RunQfsOracle(dir, "unpack", unpack), "");
    for (const auto& [stored, unpacked] : unpack) EXPECT_EQ(testsupport::ReadBytes(unpacked), expected) << stored;
  }
}

// A kit whose compressed data is damaged is neither read nor written, by any command.
TEST_F(CompressedKits, DamagedCompressedDataIsRefusedByEveryCommand) {
  const auto kit = Kit("oracle");
  Bytes cut = testsupport::ReadBytes(kit);
  // Half the file still begins with its header, so it is recognised as compressed and fails on its
  // data.
  cut.resize(cut.size() / 2);
  testsupport::WriteBytes(kit, cut);
  const std::string damaged = "its compressed data is damaged (it ends in the middle of a command).";
  const std::string read = kit.string() + ": Cannot read " + kit.string() + ": " + damaged + "\n";
  // Commands that change a kit word the refusal differently from those that read it; palette does
  // either, depending on --entry.
  const std::string used = kit.string() + ": Cannot use " + kit.string() + " as a kit file: " + damaged + "\n";
  const std::string out = (dir / "out").string();
  const auto picture = dir / "picture" / "front-100x100.bmp";
  ASSERT_EQ(RunKit({"extract", "--image", "front", "--level", "0", "-o", picture.parent_path().string(),
                    Kit("plain").string()})
                .status,
            0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"info"}, read},
      {{"extract", "-o", out}, read},
      {{"palette"}, read},
      {{"show", "-o", out + ".png"}, read},
      {{"export", "--front", Pal8}, used},
      {{"import", picture.string()}, used},
      {{"palette", "--entry", "200=#ffffff"}, used},
  };
  // Listed once the setup is done, so any output or temporary file left by a refused command shows
  // up. The list holds paths alone, which is why the kit's bytes are compared separately.
  const auto files = FilesIn(dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.push_back(kit.string());
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(testsupport::ReadBytes(kit), cut);
    EXPECT_EQ(FilesIn(dir.Path()), files);
  }
}

}  // namespace
}  // namespace kittest
