// The all-or-nothing write of an own-palette export (palette and front) into a kit of the
// fixed layout, journal and read-back included, and the opening of a kit among many files,
// where the opening looks through the folder for a journal left under another name.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kit/KitCommit.h"
#include "kit/KitFile.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string WriteKit(const fs::path& folder, const std::string& name) {
  std::vector<char> bytes(static_cast<std::size_t>(KitFileMinSize));
  std::mt19937 random(KitFileMinSize);
  for (char& byte : bytes) byte = static_cast<char>(random());
  std::memcpy(bytes.data(), KitSignature.data(), KitSignature.size());
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

void CommitExportWrites(benchmark::State& state) {
  const fs::path folder = Folder("velmora-bench-commit");
  const std::string kit = WriteKit(folder, "kit.fsh");
  std::uint8_t fill = 0;
  for (auto _ : state) {
    // Other bytes each time, so that every commit writes.
    std::vector<KitRange> writes = {{KitPaletteOffset, std::vector<std::uint8_t>(KitPaletteBytes, ++fill)}};
    for (const KitSlot& slot : KitSlots(KitImageType::Front))
      writes.push_back({slot.Offset, std::vector<std::uint8_t>(slot.Width * slot.Height, fill)});
    KitFile file;
    if (const Outcome opened = OpenKit(kit, KitAccess::Export, file); !opened) state.SkipWithError(OutcomeText(opened).c_str());
    std::vector<std::uint8_t> expected = file.Bytes;
    for (const KitRange& range : writes) ApplyKitRange(expected, range);
    if (const Outcome done = CommitKitWrites(file, writes, expected); !done) state.SkipWithError(OutcomeText(done).c_str());
  }
  fs::remove_all(folder);
}

// Arg: how many other files share the kit's folder.
void OpenKitAmongFiles(benchmark::State& state) {
  const fs::path folder = Folder("velmora-bench-open");
  const std::string kit = WriteKit(folder, "kit.fsh");
  for (int i = 0; i < state.range(0); ++i) std::ofstream(folder / ("other-" + std::to_string(i) + ".fsh"));
  for (auto _ : state) {
    KitFile file;
    if (const Outcome opened = OpenKit(kit, KitAccess::Look, file); !opened) state.SkipWithError(OutcomeText(opened).c_str());
    benchmark::DoNotOptimize(file.Bytes.data());
  }
  fs::remove_all(folder);
}

constexpr int Repetitions = 3;
BENCHMARK(CommitExportWrites)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenKitAmongFiles)->Arg(0)->Arg(1000)->Repetitions(Repetitions)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
