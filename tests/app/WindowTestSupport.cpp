/*
 * Runs the real form against scripted dialogs and compares the results byte by byte or colour by
 * colour. SetUp redirects the settings and then builds the form; Load and Export queue a dialog
 * answer before they click, and the installed handler hands it over during the click.
 * DialogAnswers and DispatchHook put back the handler they replaced when destroyed, so overlapping
 * ones must end in reverse order. The picture checks share SampledIndex for scaling and WorkPixel
 * for row order, so a change to either affects several of them.
 */
#include "tests/app/WindowTestSupport.h"

#include <QSettings>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/Bmp.h"
#include "platform/widgets/Forms.h"
#include "tests/support/BmpBuilder.h"

namespace apptest {

namespace {

// Set before the first test runs, and removed after the last.
class ProgramSettingsFolder : public testing::Environment {
public:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempDir>();
    // An empty path resolves to Folder(), so folder_ has to be set before this call.
    KeepUserSettingsIn({});
  }
  void TearDown() override { folder_.reset(); }
  static std::filesystem::path Folder() { return folder_ ? folder_->Path() : std::filesystem::path(); }

private:
  // Static, because KeepUserSettingsIn is a free function and has no environment object to ask.
  static inline std::unique_ptr<testsupport::TempDir> folder_;
};

// The initialiser registers the environment before main runs the tests. Googletest takes ownership
// and deletes the object, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const SettingsEnvironment =
    testing::AddGlobalTestEnvironment(new ProgramSettingsFolder);

}  // namespace

void KeepUserSettingsIn(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? ProgramSettingsFolder::Folder() : folder;
  // QSettings::setPath affects only QSettings objects created afterwards, so the folder has to be
  // chosen before the code that reads settings creates one.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(where.string()));
}

DialogAnswers::DialogAnswers() {
  // The handler captures this, so the object must stay at its address while installed; that is why
  // copying is deleted.
  previous_ = SetFileDialogHandler([this](const FileDialogRequest& request) {
    // Recorded before the queue is looked at, so an unexpected dialog shows up in requests as
    // well.
    requests.push_back(request);
    if (answers_.empty()) {
      ADD_FAILURE() << "a file dialog that the test did not expect";
      return std::optional<FileDialogAnswer>{};
    }
    // Copied out before pop_front destroys the element. A queued Cancel is an empty optional and
    // passes through as it is.
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
}

DialogAnswers::~DialogAnswers() { SetFileDialogHandler(std::move(previous_)); }

DispatchHook::DispatchHook(std::function<void()> during) : during_(std::move(during)) {
  previous_ = SetProcessMessagesHandler([this] {
    // Counted before during_ runs, so the callback reads 1 in calls at the first dispatch. An
    // empty std::function would throw if called, hence the test below.
    ++calls;
    if (during_) during_();
  });
}

DispatchHook::~DispatchHook() { SetProcessMessagesHandler(std::move(previous_)); }

WorkImageState Snapshot(const GBitmap& image) {
  WorkImageState state;
  const auto* file = reinterpret_cast<const std::uint8_t*>(&image.FileHeader);
  const auto* info = reinterpret_cast<const std::uint8_t*>(&image.InfoHeader);
  state.headers.assign(file, file + sizeof image.FileHeader);
  state.headers.insert(state.headers.end(), info, info + sizeof image.InfoHeader);
  const auto* palette = reinterpret_cast<const std::uint8_t*>(image.Palette);
  state.palette.assign(palette, palette + PaletteBytes);
  state.hasPixels = image.Pixels != nullptr;
  // The copy trusts biSizeImage as the length, so that field must not exceed the allocated buffer.
  if (image.Pixels)
    state.pixels.assign(image.Pixels.get(), image.Pixels.get() + image.InfoHeader.biSizeImage);
  return state;
}

PreviewState Snapshot(const TBitmap& preview) {
  PreviewState state;
  state.width = preview.Width();
  state.height = preview.Height();
  state.format = preview.PixelFormat();
  state.palette = preview.Palette();
  // Counts pixel bytes only and leaves out any fill at the end of a scan line, whose content is
  // not part of the picture. A row of 3 pixels at 3 bytes each gives 9.
  const std::size_t rowBytes = std::size_t(preview.Width()) * preview.BytesPerPixel();
  for (int y = 0; y < preview.Height(); ++y)
    state.rows.insert(state.rows.end(), preview.ScanLine(y), preview.ScanLine(y) + rowBytes);
  return state;
}

void WindowTest::SetUp() {
  // Comes before the form is built, so that whatever it reads at start comes from this test's
  // folder.
  KeepUserSettingsIn(dir / "settings");
  form = std::make_unique<TForm1>(Application);
  form->AfterConstruction();
}

void WindowTest::TearDown() {
  // The form goes first, so anything it saves on its way out still lands in the test's folder.
  form.reset();
  KeepUserSettingsIn({});
  EXPECT_EQ(dialogs.Pending(), 0u) << "answers left over: a dialog the test expected did not open";
}

void WindowTest::Load(const std::filesystem::path& file) {
  // Queued before the click, because click() runs the handler before it returns. If no dialog
  // opens, the answer stays behind and TearDown reports it.
  dialogs.Choose(file);
  form->BitBtn1->click();
}

void WindowTest::Export(const std::filesystem::path& kit, PaletteSource source, int imageType) {
  form->RadioGroup1->SetItemIndex(static_cast<int>(source));
  form->ComboBox1->SetItemIndex(imageType);
  dialogs.Choose(kit);
  // A count rather than an iterator: the click may add boxes and reallocate the vector, which
  // would invalidate iterators taken earlier.
  const std::size_t before = boxes.shown.size();
  form->BitBtn3->click();
  const auto note = [](const testsupport::ShownMessage& shown) {
    return shown.flags == (MB_OK | MB_ICONINFORMATION) && shown.text.find(" own colours also change how ") != std::string::npos;
  };
  const auto from = boxes.shown.begin() + std::ptrdiff_t(before);
  // The texts are saved before remove_if, which overwrites the elements it drops. Boxes from
  // before this export are left alone: with A shown earlier and then the note and B, the list ends
  // as A, B.
  for (auto it = from; it != boxes.shown.end(); ++it)
    if (note(*it)) recolourNotes.push_back(it->text);
  boxes.shown.erase(std::remove_if(from, boxes.shown.end(), note), boxes.shown.end());
}

std::filesystem::path WindowTest::KitCopy(const std::string& name) const { return dir.Copy(SampleKit, name); }

std::string WindowTest::ShownMessages() const {
  std::ostringstream out;
  for (const auto& shown : boxes.shown) out << shown.caption << ": " << shown.text << "\n";
  return out.str();
}

std::vector<std::uint8_t> ManyColourBmp(std::int32_t width, std::int32_t height) {
  testsupport::BmpParts parts = testsupport::Bmp8(width, height);
  // Colours spread over the whole cube, all different.
  for (int n = 0; n < PaletteEntries; ++n) {
    // Table entries are stored blue, green, red, reserved. The index splits into 2 bits of blue, 3
    // of green and 3 of red, so no two entries match: n = 200 gives blue 3 * 85 = 255, green 1 *
    // 36 = 36 and red 0.
    parts.colourTable[std::size_t(4 * n) + 0] = static_cast<std::uint8_t>((n >> 6) * 85);
    parts.colourTable[std::size_t(4 * n) + 1] = static_cast<std::uint8_t>(((n >> 3) & 7) * 36);
    parts.colourTable[std::size_t(4 * n) + 2] = static_cast<std::uint8_t>((n & 7) * 36);
  }
  return testsupport::BmpBytes(parts);
}

// Without a type only the palette range can appear. With neither, the list is empty and
// ExpectUnchangedOutside then demands an identical file.
std::vector<ByteRange> ExportRanges(std::optional<KitImageType> type, bool palette) {
  std::vector<ByteRange> ranges;
  if (type)
    for (const KitSlot& slot : KitSlots(*type))
      ranges.push_back({std::size_t(slot.Offset), std::size_t(slot.Width) * slot.Height});
  if (palette) ranges.push_back({std::size_t(KitPaletteOffset), std::size_t(KitPaletteBytes)});
  return ranges;
}

void ExpectUnchangedOutside(const std::vector<std::uint8_t>& before,
                            const std::vector<std::uint8_t>& after,
                            const std::vector<ByteRange>& ranges) {
  // Fatal, because the loop below indexes both vectors by the length of before.
  ASSERT_EQ(after.size(), before.size()) << "the kit file changed its length";
  // One flag per byte lets ranges overlap or come in any order. Each range must lie within the
  // file, since fill_n does not check.
  std::vector<bool> owned(before.size(), false);
  for (const ByteRange& range : ranges)
    std::fill_n(owned.begin() + std::ptrdiff_t(range.start), range.length, true);
  // Stops after five reports, so a wholly different file does not flood the output.
  int reported = 0;
  for (std::size_t i = 0; i < before.size() && reported < 5; ++i)
    if (!owned[i] && before[i] != after[i]) {
      ADD_FAILURE() << "byte " << i << " changed from " << int(before[i]) << " to " << int(after[i]);
      ++reported;
    }
}

std::vector<std::uint8_t> SlotBytes(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  const auto begin = kit.begin() + slot.Offset;
  // Slot rows follow each other without fill, one byte a pixel. The slot must lie wholly within
  // kit.
  return {begin, begin + std::ptrdiff_t(slot.Width * slot.Height)};
}

int SampledIndex(int target, int targetSize, int sourceSize) {
  // The centre of target pixel t is (t + 1/2) * source / target; doubling both sides keeps it in
  // integers. From 8 pixels to 4, t = 0 gives 8 / 8 = 1 and t = 3 gives 56 / 8 = 7, so the result
  // stays below sourceSize. The 64-bit product avoids overflow.
  return int((2 * std::int64_t(target) + 1) * sourceSize / (2 * std::int64_t(targetSize)));
}

std::vector<std::uint8_t> SampledFromPreview(const TBitmap& preview, const KitSlot& slot) {
  const int width = int(slot.Width), height = int(slot.Height);
  std::vector<std::uint8_t> sampled;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = preview.ScanLine(SampledIndex(y, height, preview.Height()));
    // Takes one byte per pixel, so the preview must be an 8-bit one.
    for (int x = 0; x < width; ++x) sampled.push_back(row[SampledIndex(x, width, preview.Width())]);
  }
  return sampled;
}

Colour KitPaletteColour(const std::vector<std::uint8_t>& kit, int index) {
  // Four bytes an entry, stored blue first, so the return below reads them backwards to give red,
  // green, blue.
  const std::size_t at = std::size_t(KitPaletteOffset) + 4 * std::size_t(index);
  return {kit[at + 2], kit[at + 1], kit[at]};
}

std::uint8_t WorkPixel(const GBitmap& image, int x, int y) {
  const BITMAPINFOHEADER& info = image.InfoHeader;
  const int height = std::abs(info.biHeight);
  const std::size_t stride = std::size_t(info.biWidth) + RowFill(std::uint32_t(info.biWidth));
  // A positive biHeight means the bottom row is stored first: with height 4, y = 0 reads stored
  // row 3. A negative one means top row first, and y is used as it is.
  const int row = info.biHeight > 0 ? height - 1 - y : y;
  return image.Pixels[std::size_t(row) * stride + std::size_t(x)];
}

void ExpectPreviewShowsWorkImage(const GBitmap& image, const TBitmap& preview) {
  // Fatal, as WorkPixel reads through Pixels without a check of its own. The size checks likewise
  // keep x and y within both pictures.
  ASSERT_TRUE(image.Pixels);
  ASSERT_EQ(preview.Width(), image.InfoHeader.biWidth);
  ASSERT_EQ(preview.Height(), std::abs(image.InfoHeader.biHeight));
  int mismatches = 0;
  for (int y = 0; y < preview.Height() && mismatches < 5; ++y)
    for (int x = 0; x < preview.Width() && mismatches < 5; ++x) {
      const RGBQUAD& work = image.Palette[WorkPixel(image, x, y)];
      TPaletteEntry shown;
      if (preview.PixelFormat() == pf8bit) {
        shown = preview.Palette()[preview.ScanLine(y)[x]];
      } else {
        // Every format other than 8-bit is read as three bytes a pixel, in blue, green, red order.
        const std::uint8_t* p = preview.ScanLine(y) + 3 * x;
        shown = {p[2], p[1], p[0]};
      }
      // Colours are compared, not indices, since the two sides look theirs up in separate palettes
      // and may number the same colour differently.
      if (shown != TPaletteEntry{work.rgbRed, work.rgbGreen, work.rgbBlue}) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        ++mismatches;
      }
    }
}

void ExpectSlotsShowPicture(const std::vector<std::uint8_t>& kit, const GBitmap& image,
                            KitImageType type) {
  ASSERT_TRUE(image.Pixels);
  const int sourceWidth = image.InfoHeader.biWidth;
  const int sourceHeight = std::abs(image.InfoHeader.biHeight);
  for (const KitSlot& slot : KitSlots(type)) {
    SCOPED_TRACE("slot " + std::to_string(slot.Width) + " x " + std::to_string(slot.Height));
    const std::vector<std::uint8_t> bytes = SlotBytes(kit, slot);
    // Starts again for each slot, so a bad first slot does not hide faults in the next.
    int mismatches = 0;
    for (int y = 0; y < int(slot.Height) && mismatches < 5; ++y)
      for (int x = 0; x < int(slot.Width) && mismatches < 5; ++x) {
        const int index = bytes[std::size_t(y) * slot.Width + std::size_t(x)];
        const RGBQUAD& want = image.Palette[WorkPixel(image, SampledIndex(x, int(slot.Width), sourceWidth),
                                                      SampledIndex(y, int(slot.Height), sourceHeight))];
        const Colour got = KitPaletteColour(kit, index);
        // The index is tested as well as the colour: an entry below KitRangeStart may happen to
        // hold the right colour, yet it lies outside the range the picture must use.
        if (index < KitRangeStart || got != Colour{want.rgbRed, want.rgbGreen, want.rgbBlue}) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") holds index " << index << " of colour "
                        << int(got.red) << "," << int(got.green) << "," << int(got.blue)
                        << "; the picture there is " << int(want.rgbRed) << "," << int(want.rgbGreen)
                        << "," << int(want.rgbBlue);
          ++mismatches;
        }
      }
  }
}

}  // namespace apptest
