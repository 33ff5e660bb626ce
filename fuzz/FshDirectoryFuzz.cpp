// Any bytes as a kit file that info reads: unpacked when they are QFS-compressed, then the
// export's checks, the FSH directory as the kit states it, where it puts the images, and
// the whole report. Whatever the bytes, the directory holds no more entries than it states
// or than fit in the kit, an entry has its header's fields exactly when that header lies
// inside the kit, and the report counts every slot.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/Require.h"
#include "kit/Fsh.h"
#include "kit/FshDirectory.h"
#include "kit/KitFile.h"
#include "kit/KitReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t stored) {
  std::vector<std::uint8_t> kit;
  std::optional<QfsForm> packed;
  if (!KitOfStoredBytes({data, data + stored}, kit, packed)) return 0;
  Require(kit.size() <= std::size_t(KitFileMaxSize), "unpacked past the largest kit");
  const std::size_t size = kit.size();
  const Outcome usable = CheckKitBytes(kit);
  const KitReport report = InspectKit(kit, usable ? std::string() : OutcomeText(usable));

  const FshDirectory& directory = report.Directory;
  const std::size_t fits = size < FshHeaderBytes ? 0 : (size - FshHeaderBytes) / FshEntryBytes;
  Require(directory.Entries.size() <= directory.StatedCount, "more entries than the directory states");
  Require(directory.Entries.size() <= fits, "more entries than fit in the file");
  for (const FshEntry& entry : directory.Entries) {
    Require(entry.Name.size() == FshNameBytes, "an entry's name is not four bytes");
    const bool inside = std::uint64_t(entry.Offset) + FshEntryHeaderBytes <= size;
    Require(entry.Code.has_value() == inside && entry.Width.has_value() == inside &&
                entry.Height.has_value() == inside,
            "an entry's header fields do not follow whether the header lies in the file");
  }
  Require(report.Misplaced.has_value() == FirstMisplacedSlot(directory).has_value(), "two answers on the layout");
  Require(report.Size == std::int64_t(size), "the report's size is not the file's");
  Require(report.KitRange.size() == std::size_t(KitRangeEntries), "the kit range is not 64 colours");
  Require(report.Outside.size() == KitLayout.size(), "the report misses a slot");
  for (std::size_t i = 0; i < KitLayout.size(); ++i)
    Require(report.Outside[i].first == KitSlotName(KitLayout[i]) &&
                report.Outside[i].second >= 0 &&
                report.Outside[i].second <= std::int64_t(KitLayout[i].Width) * KitLayout[i].Height,
            "a slot counts more pixels than it has");
  Require(usable.Kind == OutcomeKind::Done || !OutcomeText(usable).empty(), "a refusal without a reason");
  return 0;
}
