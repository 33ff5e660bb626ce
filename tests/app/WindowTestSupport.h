#pragma once
// What the window tests share: a fresh window per test with its dialogs and message boxes
// answered, snapshots of the working image and the preview, and checks of a kit file after
// an export.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Export.h"
#include "kit/Fsh.h"
#include "platform/graphics/Graphics.h"
#include "platform/Seams.h"
#include "tests/support/TestSupport.h"

namespace apptest {

inline constexpr const char* SampleKit = "kit/sample-kit.fsh";
inline constexpr const char* Pal8 = "bmpsuite/g/pal8.bmp";
inline constexpr const char* ProgramTitle = "Velmora";
inline constexpr const char* NoPictureText =
    "There is no picture to export. Load an 8-bit BMP picture first.";

// Answers file dialogs from a queue while it lives and records every request. A dialog
// with no answer left fails the test and is cancelled.
class DialogAnswers {
public:
  DialogAnswers();
  ~DialogAnswers();
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  void Choose(const std::filesystem::path& file) { answers_.push_back(FileDialogAnswer{file.string(), 1}); }
  void Cancel() { answers_.push_back(std::nullopt); }
  std::size_t Pending() const { return answers_.size(); }

  std::vector<FileDialogRequest> requests;

private:
  std::deque<std::optional<FileDialogAnswer>> answers_;
  FileDialogHandler previous_;
};

// Stands in for the message dispatch while it lives: runs during() at every dispatch (once
// per pass of the colour reduction) and counts the calls.
class DispatchHook {
public:
  explicit DispatchHook(std::function<void()> during);
  ~DispatchHook();
  DispatchHook(const DispatchHook&) = delete;
  DispatchHook& operator=(const DispatchHook&) = delete;
  int calls = 0;

private:
  std::function<void()> during_;
  ProcessMessagesHandler previous_;
};

// The working image as bytes, to show that a command left it alone.
struct WorkImageState {
  std::vector<std::uint8_t> headers;
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> pixels;
  bool hasPixels = false;
  bool operator==(const WorkImageState&) const = default;
};
WorkImageState Snapshot(const GBitmap& image);

struct PreviewState {
  int width = 0;
  int height = 0;
  TPixelFormat format = pf24bit;
  TPalette palette{};
  std::vector<std::uint8_t> rows;
  bool operator==(const PreviewState&) const = default;
};
PreviewState Snapshot(const TBitmap& preview);

// Keeps the user's settings in folder from now on, as the user's config folder would hold
// them; empty puts them back in the test program's own folder. No test reads or writes the
// real user's settings: until a test chooses a folder, they lie in a temporary folder of
// the program's.
void KeepUserSettingsIn(const std::filesystem::path& folder);

// A fresh window per test, built as the application builds it (OnCreate included), with
// user settings of its own, empty at first.
class WindowTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  TBitmap& Preview() { return *form->Image1->Picture()->Bitmap(); }
  // Answers the open dialog with file and clicks "&Load Picture".
  void Load(const std::filesystem::path& file);
  // Selects the palette source and the image type (-1 for none), answers the save dialog
  // with kit and clicks "To &FSH". The note that an own palette recolours the kit's other
  // images goes to recolourNotes rather than staying among the boxes shown.
  void Export(const std::filesystem::path& kit, PaletteSource source, int imageType);
  // A fresh copy of the sample kit in the test's folder.
  std::filesystem::path KitCopy(const std::string& name = "kit.fsh") const;
  // Messages shown so far, as "caption: text" lines, for failure output.
  std::string ShownMessages() const;

  testsupport::TempDir dir;
  testsupport::MessageBoxRecorder boxes;
  std::vector<std::string> recolourNotes;
  DialogAnswers dialogs;
  std::unique_ptr<TForm1> form;
};

// A synthetic 8-bit picture that uses all 256 colours of its table (all different), so the
// own-palette reduction needs several passes.
std::vector<std::uint8_t> ManyColourBmp(std::int32_t width, std::int32_t height);

struct ByteRange {
  std::size_t start;
  std::size_t length;
};
// The ranges an export may write: the three slots of type, and the kit palette.
std::vector<ByteRange> ExportRanges(std::optional<KitImageType> type, bool palette);
// Every byte outside ranges keeps its value, and the length stays.
void ExpectUnchangedOutside(const std::vector<std::uint8_t>& before,
                            const std::vector<std::uint8_t>& after,
                            const std::vector<ByteRange>& ranges);

std::vector<std::uint8_t> SlotBytes(const std::vector<std::uint8_t>& kit, const KitSlot& slot);

// The source index that scaling picks for a target pixel: the one under its centre.
int SampledIndex(int target, int targetSize, int sourceSize);
// The preview scaled to the slot by that rule, top row first, as colour indices.
std::vector<std::uint8_t> SampledFromPreview(const TBitmap& preview, const KitSlot& slot);

struct Colour {
  std::uint8_t red, green, blue;
  bool operator==(const Colour&) const = default;
};
Colour KitPaletteColour(const std::vector<std::uint8_t>& kit, int index);
// Pixel (x, y) of the working image, y counted from the top row, whatever its row order.
std::uint8_t WorkPixel(const GBitmap& image, int x, int y);

// The working image shows what the preview shows, pixel for pixel, in colour.
void ExpectPreviewShowsWorkImage(const GBitmap& image, const TBitmap& preview);

// The three slots of type hold the processed picture: every index lies in the kit range,
// and each slot pixel shows, through the kit file's palette, the colour of the working
// image's pixel that scaling picks for it.
void ExpectSlotsShowPicture(const std::vector<std::uint8_t>& kit, const GBitmap& image,
                            KitImageType type);

}  // namespace apptest
