// The window exports into a kit stored QFS-compressed as into any kit: the kit ends packed
// again in the form it was found in, holding what the same export writes into the kit
// uncompressed.

#include <gtest/gtest.h>

#include <vector>

#include "kit/Qfs.h"
#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

using CompressedKit = WindowTest;

TEST_F(CompressedKit, IsWrittenBackCompressedInItsForm) {
  const auto plain = KitCopy("plain.fsh");
  const std::vector<std::uint8_t> original = testsupport::ReadBytes(plain);
  for (const PaletteSource source : {PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette}) {
    for (const std::uint8_t flags : {std::uint8_t(QfsBaseFlags), std::uint8_t(QfsBaseFlags | QfsPackedSizeFlag)}) {
      SCOPED_TRACE(std::to_string(int(source)) + ", flags " + std::to_string(flags));
      testsupport::WriteBytes(plain, original);
      const auto packed = dir / "packed.fsh";
      std::vector<std::uint8_t> stored;
      ASSERT_TRUE(QfsPack(original, {flags}, stored));
      testsupport::WriteBytes(packed, stored);

      for (const auto& kit : {plain, packed}) {
        Load(testsupport::Fixture(Pal8));
        boxes.shown.clear();
        Export(kit, source, static_cast<int>(KitImageType::Back));
        EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
      }
      const std::vector<std::uint8_t> now = testsupport::ReadBytes(packed);
      ASSERT_FALSE(now.empty());
      EXPECT_EQ(now[0], flags);
      std::vector<std::uint8_t> unpacked;
      QfsForm form;
      ASSERT_TRUE(QfsUnpack(now, KitFileMaxSize, unpacked, form));
      EXPECT_EQ(unpacked, testsupport::ReadBytes(plain));
      EXPECT_NE(unpacked, original);
    }
  }
}

}  // namespace
}  // namespace apptest
