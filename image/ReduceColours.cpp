#include "image/ReduceColours.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/ColourGroups.h"
#include "image/KitRange.h"
#include "image/PaletteColour.h"
#include "image/PixelValues.h"

namespace {

constexpr std::int32_t ThresholdStart = 1;
constexpr std::int32_t ThresholdStep = 50;
constexpr float ShareLimitStart = 0.1f;
constexpr double ShareLimitStep = 0.05;
// Entry 255 never takes part in a merge, on either side.
constexpr int MergeEntries = PaletteEntries - 1;

bool SameColour(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

struct Reduction {
  ValueCounts original{};
  std::uint32_t pixelCount = 0;
  ValueMap current = IdentityValueMap();
  std::int32_t threshold = ThresholdStart;
  float shareLimit = ShareLimitStart;
  ColourGroups groups;
};

// The merges of one pass over entries 0..254. Returns whether any entry changed colour.
bool MergeNearColours(Reduction& state, RGBQUAD* palette) {
  const ValueCounts passCounts = RemapCounts(state.original, state.current);
  // The original values that each current value stands for.
  EntrySet holders[PaletteEntries];
  for (int v = 0; v < PaletteEntries; ++v) Insert(holders[state.current[v]], v);

  bool coloursChanged = false;
  for (int j = 0; j < MergeEntries; ++j) {
    const int best = NearestEntryBelow(state.groups, j, state.threshold);
    if (best < 0) continue;
    const long double share = static_cast<long double>(passCounts[best]) /
                              static_cast<long double>(state.pixelCount);
    if (!(share < static_cast<long double>(state.shareLimit))) continue;

    RGBQUAD& kept = palette[j];
    const RGBQUAD before = kept;
    const RGBQUAD absorbed = palette[best];
    kept.rgbRed = static_cast<std::uint8_t>((kept.rgbRed + absorbed.rgbRed) / 2);
    kept.rgbGreen = static_cast<std::uint8_t>((kept.rgbGreen + absorbed.rgbGreen) / 2);
    kept.rgbBlue = static_cast<std::uint8_t>((kept.rgbBlue + absorbed.rgbBlue) / 2);
    palette[best] = RGBQUAD{};
    coloursChanged = coloursChanged || !SameColour(before, kept) ||
                     !SameColour(absorbed, palette[best]);
    MoveEntry(state.groups, best, palette[best]);
    MoveEntry(state.groups, j, kept);
    MoveAll(holders[best], holders[j]);
  }
  for (int v = 0; v < PaletteEntries; ++v)
    ForEach(holders[v], [&](int value) { state.current[value] = static_cast<std::uint8_t>(v); });
  return coloursChanged;
}

void CompactAfterPass(Reduction& state, RGBQUAD (&palette)[PaletteEntries]) {
  const ValueSet inUse = ValuesInUse(RemapCounts(state.original, state.current));
  ValueMap renumber;
  CompactEntries(palette, inUse, 0, renumber);
  for (std::uint8_t& value : state.current) value = renumber[value];
  FollowCompaction(state.groups, palette, inUse, renumber);
}

// Whether the pixels in use stand where they stood, at the same colours.
bool SameState(const Reduction& state, const ValueMap& before,
               const RGBQUAD (&palette)[PaletteEntries], const RGBQUAD (&paletteBefore)[PaletteEntries]) {
  if (std::memcmp(palette, paletteBefore, sizeof paletteBefore) != 0) return false;
  for (int v = 0; v < PaletteEntries; ++v)
    if (state.original[v] != 0 && state.current[v] != before[v]) return false;
  return true;
}

void NextPass(Reduction& state) {
  state.threshold += ThresholdStep;
  state.shareLimit =
      static_cast<float>(static_cast<double>(state.shareLimit) + ShareLimitStep);
}

}  // namespace

// The pixels are not touched per merge: a map from each original pixel value to its
// current value carries every merge and renumbering, and the histogram of a pass start is
// derived from the original histogram through it. The finished map renumbers the pixels
// once, here or after the steps that follow in the export.
// The nearest-colour searches go through the colour groups, which keep what they learnt
// about distances from pass to pass.
//
// Once the share limit is past 1 every share passes, so a pass that changed nothing is
// repeated unchanged by every pass after it until the threshold passes the least distance
// from a colour of its own to another colour. Those passes are counted, and reported to
// progress, without being run.
ValueMap ReduceColourTable(RGBQUAD (&palette)[PaletteEntries], const ValueCounts& counts,
                           const PassProgress& progress) {
  const std::uint32_t pixelCount = TotalCount(counts);
  if (pixelCount == 0) return IdentityValueMap();  // no value in use, and no share to weigh

  Reduction state;
  state.original = counts;
  state.pixelCount = pixelCount;
  GatherColourGroups(state.groups, palette);

  for (;;) {
    RGBQUAD paletteBefore[PaletteEntries];
    std::memcpy(paletteBefore, palette, sizeof paletteBefore);
    const ValueMap before = state.current;
    const bool everyShareMerges = static_cast<long double>(state.shareLimit) > 1;

    const bool coloursChanged = MergeNearColours(state, palette);
    CompactAfterPass(state, palette);
    if (progress) progress();
    // Counted after the compaction: a colour at 255 may have moved down into the count.
    const ValueSet inUse = ValuesInUse(RemapCounts(state.original, state.current));
    if (CountValuesInUse(inUse) < KitRangeEntries) break;
    NextPass(state);
    if (state.threshold >= SearchStartDistance) break;

    if (everyShareMerges && !coloursChanged &&
        SameState(state, before, palette, paletteBefore)) {
      const std::int32_t least = LeastDistanceFromLoneColour(state.groups);
      bool finished = false;
      while (state.threshold <= least && !finished) {
        if (progress) progress();
        NextPass(state);
        finished = state.threshold >= SearchStartDistance;
      }
      if (finished) break;
    }
  }
  return state.current;
}

void ReduceColours(GBitmap& image, const PassProgress& progress) {
  RemapPixelValues(image, ReduceColourTable(image.Palette, CountPixelValues(image), progress));
}
