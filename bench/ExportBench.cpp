// The whole export of a 4096 x 4096 picture in each palette mode, run through the window
// offscreen, against one plain copy of the same pixels.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/BenchSummary.h"
#include "image/BitmapRows.h"
#include "app/Export.h"
#include "kit/Fsh.h"
#include "platform/widgets/Forms.h"

namespace {

// Clicks the export button of a real form without a screen or a user, and times the click for two
// palette modes. RunExport writes a kit into the temporary folder and sets a dialog handler that
// answers with its path; the picture is laid afresh before each click, with the clock stopped. The
// summary sets the times against PixelCopy, which is registered elsewhere, so its run name here
// has to follow that registration.
constexpr int Side = 4096;

// A kit file of the full layout with random bytes behind its signature.
std::string WriteExportKit() {
  const auto path = std::filesystem::temp_directory_path() / "velmora-bench-export.fsh";
  std::vector<char> bytes(static_cast<std::size_t>(KitFileMinSize));
  std::mt19937 random(KitFileMinSize);
  for (char& byte : bytes) byte = static_cast<char>(random());
  // After the random fill, which would otherwise overwrite the signature.
  std::memcpy(bytes.data(), KitSignature.data(), KitSignature.size());
  // The temporary stream closes at the end of this statement, so the file is flushed before its
  // path is handed on.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// A seeded 256-colour picture in the common BMP layout, as a load would leave it.
void LoadPicture(GBitmap& image) {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(Side) * Side);
    std::mt19937 random(Side);
    for (std::uint8_t& pixel : p) pixel = static_cast<std::uint8_t>(random());
    return p;
  }();
  // An image that already has pixels is taken to be Side x Side: the copy below writes 4096 * 4096
  // bytes whatever its size.
  if (!image.Pixels) NewPicture(image, Side, Side);
  // Seeded anew on each call, so each export starts from the same palette.
  std::mt19937 random(PixelOffset);
  for (RGBQUAD& colour : image.Palette) {
    const auto bits = random();
    std::memcpy(&colour, &bits, sizeof colour);
  }
  std::memcpy(image.Pixels.get(), pixels.data(), pixels.size());
}

void StartWindowSystem() {
  static const bool started = [] {
    // The last argument 0 keeps a platform the caller has already chosen. Qt reads the variable
    // when its application object is created, hence before Initialize.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    // Nobody is there to close a box, so its text goes to stderr and the answer is OK.
    SetMessageBoxHandler([](const std::string& text, const std::string&, unsigned) {
      std::fprintf(stderr, "export benchmark: %s\n", text.c_str());
      return IDOK;
    });
    return true;
  }();
  (void)started;
}

void RunExport(benchmark::State& state, PaletteSource source) {
  StartWindowSystem();
  const std::string kit = WriteExportKit();
  // Holds kit by reference, so the handler must be taken off again before this function returns.
  SetFileDialogHandler([&kit](const FileDialogRequest&) -> std::optional<FileDialogAnswer> {
    return FileDialogAnswer{kit, 1};
  });
  auto form = std::make_unique<TForm1>(Application);
  form->AfterConstruction();
  // The enum's value serves as the index of the radio button, so the two orders must agree.
  form->RadioGroup1->SetItemIndex(static_cast<int>(source));
  for (auto _ : state) {
    state.PauseTiming();
    LoadPicture(form->WorkImage);
    state.ResumeTiming();
    form->BitBtn3->click();
  }
  form.reset();
  SetFileDialogHandler({});
  std::filesystem::remove(kit);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Side) * Side);
}

void ExportExistingFshPalette(benchmark::State& state) { RunExport(state, PaletteSource::ExistingFshPalette); }
void ExportBmpPalette(benchmark::State& state) { RunExport(state, PaletteSource::BmpPalette); }

constexpr int Repetitions = 3;
BENCHMARK(ExportExistingFshPalette)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportBmpPalette)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy of the same pixels that the colour step benchmarks measure.
const std::string CopyLarge = "PixelCopy/4096/repeats:5/real_time";

std::string ExportLine(const std::string& run, const std::string& mode) {
  return bench::RatioLine("export at 4096x4096 in pixel copies", run, CopyLarge, 1) + " (" + mode + ")";
}

const bool existingLine = bench::AddSummaryLine([] {
  return ExportLine("ExportExistingFshPalette/repeats:3/real_time", "Existing FSH Palette");
});
const bool bmpLine =
    bench::AddSummaryLine([] { return ExportLine("ExportBmpPalette/repeats:3/real_time", "BMP Palette"); });

}  // namespace
