// The export command through "To &FSH" into copies of the sample kit, checked byte by byte:
// which ranges change, what they hold, and what the window shows afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>

#include "platform/Bmp.h"
#include "tests/app/WindowTestSupport.h"

// Parameters by name in the test output.
void PrintTo(PaletteSource source, std::ostream* out) {
  *out << (source == PaletteSource::BmpPalette ? "BMP Palette" : "Existing FSH Palette");
}
void PrintTo(KitImageType type, std::ostream* out) {
  // The enumerator's value picks the name, so this order has to follow KitImageType's.
  const char* names[] = {"Front", "Back", "Sleeve"};
  *out << names[static_cast<int>(type)];
}

namespace apptest {
namespace {

using ExportCommand = WindowTest;

// Every pixel of the processed picture lies in the kit range (below its top in own-palette
// mode, which keeps one entry free).
void ExpectPixelsInKitRange(const GBitmap& image, int highest) {
  // A fatal failure here leaves only this helper, and the calling test goes on. Without this check
  // the loop would read pixels from a picture that has none.
  ASSERT_TRUE(image.Pixels);
  const int width = image.InfoHeader.biWidth;
  // biHeight is negative for a top-down bitmap, so its magnitude is the row count: -64 still gives
  // rows 0 to 63.
  for (int y = 0; y < std::abs(image.InfoHeader.biHeight); ++y)
    for (int x = 0; x < width; ++x) {
      const int value = WorkPixel(image, x, y);
      ASSERT_TRUE(value >= KitRangeStart && value <= highest) << "(" << x << ", " << y << ") holds " << value;
    }
}

class ExportMode : public WindowTest,
                   public testing::WithParamInterface<std::tuple<PaletteSource, KitImageType>> {};

// Exports once into a fresh kit copy, then follows the result through the working picture, the
// kit's palette, the preview and the slots.
TEST_P(ExportMode, WritesTheThreeSlotsOfTheTypeAndNothingElse) {
  const auto [source, type] = GetParam();
  const bool ownPalette = source == PaletteSource::BmpPalette;
  Load(testsupport::Fixture(Pal8));
  const auto kit = KitCopy();
  const std::vector<std::uint8_t> before = testsupport::ReadBytes(kit);

  Export(kit, source, static_cast<int>(type));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  // Loading the picture asked for a file once and the export once more, so the kit dialog is
  // request 1.
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[1].kind, FileDialogKind::Save);
  EXPECT_EQ(dialogs.requests[1].filter, "Fsh files|*.fsh|All Files|*.*");
  // Only an existing kit is taken, and written into: the dialog says so.
  EXPECT_EQ(dialogs.requests[1].title, "Choose the kit to write into");
  EXPECT_EQ(dialogs.requests[1].acceptCaption, "Write");
  const std::vector<std::uint8_t> after = testsupport::ReadBytes(kit);
  // The type's slots may differ and, in own-palette mode, the palette too; a change to any other
  // byte fails.
  ExpectUnchangedOutside(before, after, ExportRanges(type, ownPalette));

  // The working picture: kit-range pixels, entries 0..191 cleared.
  const GBitmap& image = form->WorkImage;
  ExpectPixelsInKitRange(image, ownPalette ? 254 : 255);
  for (int n = 0; n < KitRangeStart; ++n)
    EXPECT_EQ((Colour{image.Palette[n].rgbRed, image.Palette[n].rgbGreen, image.Palette[n].rgbBlue}),
              (Colour{0, 0, 0}))
        << "entry " << n;

  // The kit palette: kept, or the picture's own with every fourth byte 255.
  const auto palette = after.begin() + KitPaletteOffset;
  for (int n = 0; n < PaletteEntries; ++n) {
    SCOPED_TRACE("entry " + std::to_string(n));
    // An entry takes four bytes: entry 192, the first of the kit range, starts 768 bytes into the
    // palette.
    const auto entry = palette + 4 * n;
    if (!ownPalette) {
      EXPECT_TRUE(std::equal(entry, entry + 4, before.begin() + KitPaletteOffset + 4 * n));
      if (n >= KitRangeStart) {  // the picture took the kit's colours over
        // Only the three colour bytes are compared, in the order the bitmap palette stores them:
        // blue, green, red. The fourth is left out here, whereas own-palette mode compares all
        // four.
        EXPECT_TRUE(std::equal(entry, entry + 3, reinterpret_cast<const std::uint8_t*>(&image.Palette[n])));
      }
    } else if (n < KitRangeStart) {
      EXPECT_EQ(std::vector<std::uint8_t>(entry, entry + 4), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    } else {
      EXPECT_EQ(entry[3], 255);
      // Together with the line above, this requires 255 as the fourth byte in the working
      // picture's palette as well. It includes entry 255, which no pixel uses in this mode.
      EXPECT_TRUE(std::equal(entry, entry + 4, reinterpret_cast<const std::uint8_t*>(&image.Palette[n])));
    }
  }

  // The preview shows the processed picture, and each slot is the preview scaled, top row
  // first, without row fill.
  EXPECT_FALSE(form->Label4->Visible());
  EXPECT_EQ(Preview().PixelFormat(), pf8bit);
  ExpectPreviewShowsWorkImage(image, Preview());
  for (const KitSlot& slot : KitSlots(type)) {
    SCOPED_TRACE("slot " + std::to_string(slot.Width) + " x " + std::to_string(slot.Height));
    const std::vector<std::uint8_t> bytes = SlotBytes(after, slot);
    // The expected bytes come from what the window displays; the next check ties the slot's first
    // byte to the working picture directly.
    EXPECT_EQ(bytes, SampledFromPreview(Preview(), slot));
    EXPECT_EQ(bytes[0], WorkPixel(image, SampledIndex(0, int(slot.Width), image.InfoHeader.biWidth),
                                   SampledIndex(0, int(slot.Height), std::abs(image.InfoHeader.biHeight))));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= KitRangeStart; }));
  }
  // The window has to be ready for another command, since later tests export twice from the same
  // form.
  EXPECT_TRUE(form->BitBtn1->Enabled());
  EXPECT_TRUE(form->BitBtn3->Enabled());
  EXPECT_FALSE(form->Busy);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// hence no spaces as in PrintTo. BmpPalette with Back gives "BmpPaletteBack".
std::string ModeName(const testing::TestParamInfo<std::tuple<PaletteSource, KitImageType>>& info) {
  const char* types[] = {"Front", "Back", "Sleeve"};
  return std::string(std::get<0>(info.param) == PaletteSource::BmpPalette ? "BmpPalette" : "FshPalette") +
         types[static_cast<int>(std::get<1>(info.param))];
}

// Two sources times three types give six tests.
INSTANTIATE_TEST_SUITE_P(
    BothSourcesEveryType, ExportMode,
    testing::Combine(testing::Values(PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette),
                     testing::Values(KitImageType::Front, KitImageType::Back, KitImageType::Sleeve)),
    ModeName);

TEST_F(ExportCommand, CancelChangesNothing) {
  Load(testsupport::Fixture(Pal8));
  const auto kit = KitCopy();
  const auto before = testsupport::ReadBytes(kit);
  // The loaded picture is the state to keep, so both snapshots are taken after Load and before the
  // click.
  const WorkImageState image = Snapshot(form->WorkImage);
  const PreviewState preview = Snapshot(Preview());

  // The answer has to be in place before the click, which runs the whole command, dialog included,
  // before it returns.
  dialogs.Cancel();
  form->BitBtn3->click();
  // The second request shows that the command reached the kit dialog; an export that stopped
  // earlier would pass the checks below as well.
  EXPECT_EQ(dialogs.requests.size(), 2u);
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  EXPECT_TRUE(Snapshot(form->WorkImage) == image);
  EXPECT_TRUE(Snapshot(Preview()) == preview);
  EXPECT_FALSE(form->Label4->Visible());
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
}

TEST_F(ExportCommand, ASecondExportWorksOnTheFirstOnesResult) {
  Load(testsupport::Fixture(Pal8));
  const auto first = KitCopy("first.fsh");
  const auto second = KitCopy("second.fsh");
  Export(first, PaletteSource::ExistingFshPalette, static_cast<int>(KitImageType::Front));
  // Taken between the two exports, because the second one processes the same working picture
  // again.
  const WorkImageState processed = Snapshot(form->WorkImage);
  Export(second, PaletteSource::ExistingFshPalette, static_cast<int>(KitImageType::Front));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  // Kit colours map onto themselves: the same picture, the same bytes.
  EXPECT_TRUE(Snapshot(form->WorkImage) == processed);
  EXPECT_EQ(testsupport::ReadBytes(second), testsupport::ReadBytes(first));

  // Own-palette mode from there keeps the picture's look.
  const auto third = KitCopy("third.fsh");
  // This export starts from pixels already matched to the kit's colours, not from the picture as
  // loaded.
  Export(third, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  const auto firstBytes = testsupport::ReadBytes(first), thirdBytes = testsupport::ReadBytes(third);
  for (const KitSlot& slot : KitSlots(KitImageType::Front)) {
    // The two files may number the same colour differently, so each byte is looked up in its own
    // file's palette and the colours are compared, not the bytes.
    const auto a = SlotBytes(firstBytes, slot), b = SlotBytes(thirdBytes, slot);
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(KitPaletteColour(firstBytes, a[i]), KitPaletteColour(thirdBytes, b[i])) << "byte " << i;
  }
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
}

TEST_F(ExportCommand, FrontThenBackWritesThePictureIntoBoth) {
  Load(testsupport::Fixture(Pal8));
  const auto kit = KitCopy();
  const auto original = testsupport::ReadBytes(kit);
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  const auto afterFront = testsupport::ReadBytes(kit);

  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Back));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  const auto afterBack = testsupport::ReadBytes(kit);
  // Measured from the state after the first export, so the front slots must come through the
  // second one untouched.
  ExpectUnchangedOutside(afterFront, afterBack, ExportRanges(KitImageType::Back, true));
  std::vector<ByteRange> both = ExportRanges(KitImageType::Front, true);
  // The front ranges already include the palette, so the back adds only its slots.
  for (const ByteRange& range : ExportRanges(KitImageType::Back, false)) both.push_back(range);
  ExpectUnchangedOutside(original, afterBack, both);
  // The front slots were written before the second export wrote the palette again. Holding them
  // against the final working picture shows that they still look right under the new palette.
  ExpectSlotsShowPicture(afterBack, form->WorkImage, KitImageType::Front);
  ExpectSlotsShowPicture(afterBack, form->WorkImage, KitImageType::Back);
}

TEST_F(ExportCommand, NoImageTypeSelectedWritesNoSlot) {
  for (const PaletteSource source : {PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette}) {
    const bool ownPalette = source == PaletteSource::BmpPalette;
    SCOPED_TRACE(ownPalette ? "BMP Palette" : "Existing FSH Palette");
    Load(testsupport::Fixture(Pal8));
    const auto kit = KitCopy(ownPalette ? "own.fsh" : "kept.fsh");
    const auto before = testsupport::ReadBytes(kit);
    // -1 stands for no selected image type. The picture is loaded afresh in each pass because an
    // export changes it.
    Export(kit, source, -1);
    EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
    const auto after = testsupport::ReadBytes(kit);
    // With no type there are no slots to allow for: only the palette may change, and only in
    // own-palette mode.
    ExpectUnchangedOutside(before, after, ExportRanges(std::nullopt, ownPalette));
    // The range check alone would also pass if nothing had been written, so this requires that the
    // palette really changed.
    if (ownPalette) {
      EXPECT_NE(after, before);
    }
    // Everything up to the slots ran.
    EXPECT_FALSE(form->Label4->Visible());
    // 255 is the limit that holds for both sources; the tighter 254 for own colours is tested in
    // ExportMode.
    ExpectPixelsInKitRange(form->WorkImage, 255);
    ExpectPreviewShowsWorkImage(form->WorkImage, Preview());
  }
}

}  // namespace
}  // namespace apptest
