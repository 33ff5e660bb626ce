#include "image/ColourGroups.h"

#include <algorithm>
#include <cstring>

#include "image/PaletteColour.h"

namespace {

constexpr int WordBits = EntrySetWordBits;
constexpr int MergeEntries = PaletteEntries - 1;  // entry 255 never takes part

bool SameColour(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// The group of colour among those with members; failing that, a group without members is
// set to colour and isNew says so.
int GroupFor(ColourGroups& groups, const RGBQUAD& colour, bool& isNew) {
  int unused = -1;
  for (int g = 0; g < groups.size; ++g) {
    const ColourGroup& group = groups.groups[g];
    if (group.count == 0) {
      if (unused < 0) unused = g;
    } else if (SameColour(group.colour, colour)) {
      isNew = false;
      return g;
    }
  }
  // At most 255 entries have colours, so there is always room.
  if (unused < 0) unused = groups.size++;
  ColourGroup& group = groups.groups[unused];
  group.colour = RGBQUAD{colour.rgbBlue, colour.rgbGreen, colour.rgbRed, 0};
  group.members = EntrySet{};
  group.count = 0;
  group.bound = SearchStartDistance;
  isNew = true;
  return unused;
}

void Join(ColourGroups& groups, int g, int entry) {
  Insert(groups.groups[g].members, entry);
  ++groups.groups[g].count;
  groups.groupOf[entry] = static_cast<std::uint8_t>(g);
}

// A colour that has just joined the table: its exact bound, and every other bound lowered
// to the distance to it where that is nearer.
void Measure(ColourGroups& groups, int newcomer) {
  ColourGroup& joined = groups.groups[newcomer];
  std::int32_t least = SearchStartDistance;
  for (int g = 0; g < groups.size; ++g) {
    ColourGroup& other = groups.groups[g];
    if (g == newcomer || other.count == 0) continue;
    const std::int32_t distance = ColourDistance(PackedOf(joined.colour), PackedOf(other.colour));
    least = std::min(least, distance);
    other.bound = std::min(other.bound, distance);
  }
  joined.bound = least;
}

}  // namespace

void Insert(EntrySet& set, int index) {
  set.words[index / WordBits] |= std::uint64_t{1} << (index % WordBits);
}

void Erase(EntrySet& set, int index) {
  set.words[index / WordBits] &= ~(std::uint64_t{1} << (index % WordBits));
}

bool Contains(const EntrySet& set, int index) {
  return (set.words[index / WordBits] >> (index % WordBits)) & 1;
}

int LowestOtherThan(const EntrySet& set, int skip) {
  for (int w = 0; w < PaletteEntries / WordBits; ++w) {
    std::uint64_t bits = set.words[w];
    if (skip >= 0 && skip / WordBits == w) bits &= ~(std::uint64_t{1} << (skip % WordBits));
    if (bits != 0) return w * WordBits + std::countr_zero(bits);
  }
  return -1;
}

void MoveAll(EntrySet& from, EntrySet& into) {
  for (int w = 0; w < PaletteEntries / WordBits; ++w) into.words[w] |= from.words[w];
  from = EntrySet{};
}

void GatherColourGroups(ColourGroups& groups, const RGBQUAD* palette) {
  groups.size = 0;
  for (int k = 0; k < MergeEntries; ++k) {
    bool isNew = false;
    Join(groups, GroupFor(groups, palette[k], isNew), k);
  }
  for (int a = 0; a < groups.size; ++a) groups.groups[a].bound = SearchStartDistance;
  for (int a = 0; a < groups.size; ++a) {
    ColourGroup& first = groups.groups[a];
    for (int b = a + 1; b < groups.size; ++b) {
      ColourGroup& second = groups.groups[b];
      const std::int32_t distance = ColourDistance(PackedOf(first.colour), PackedOf(second.colour));
      first.bound = std::min(first.bound, distance);
      second.bound = std::min(second.bound, distance);
    }
  }
}

int NearestEntryBelow(ColourGroups& groups, int entry, std::int32_t threshold) {
  if (threshold <= 0) return -1;  // not even an equal colour is near enough
  const int own = groups.groupOf[entry];
  ColourGroup& mine = groups.groups[own];
  // An equal colour elsewhere is at distance 0, and its lowest index wins the tie.
  if (mine.count > 1) return LowestOtherThan(mine.members, entry);
  if (mine.bound >= threshold) return -1;

  std::int32_t least = SearchStartDistance;
  int nearest = -1;
  for (int g = 0; g < groups.size; ++g) {
    const ColourGroup& other = groups.groups[g];
    if (g == own || other.count == 0) continue;
    const std::int32_t distance = ColourDistance(PackedOf(mine.colour), PackedOf(other.colour));
    if (distance > least) continue;
    const int index = LowestOtherThan(other.members, entry);
    if (distance < least || index < nearest) {
      least = distance;
      nearest = index;
    }
  }
  mine.bound = least;
  return least < threshold ? nearest : -1;
}

std::int32_t LeastDistanceFromLoneColour(ColourGroups& groups) {
  std::int32_t least = SearchStartDistance;
  for (int g = 0; g < groups.size; ++g) {
    if (groups.groups[g].count != 1) continue;
    const int entry = LowestOtherThan(groups.groups[g].members, -1);
    // The search comes back at once when no distance below least is possible.
    if (NearestEntryBelow(groups, entry, least) >= 0) least = groups.groups[g].bound;
  }
  return least;
}

void MoveEntry(ColourGroups& groups, int entry, const RGBQUAD& colour) {
  ColourGroup& old = groups.groups[groups.groupOf[entry]];
  if (SameColour(old.colour, colour)) return;
  Erase(old.members, entry);
  --old.count;
  bool isNew = false;
  const int g = GroupFor(groups, colour, isNew);
  Join(groups, g, entry);
  if (isNew) Measure(groups, g);
}

void FollowCompaction(ColourGroups& groups, const RGBQUAD* palette, const ValueSet& inUse,
                      const ValueMap& renumber) {
  std::uint8_t oldGroupOf[PaletteEntries];
  std::memcpy(oldGroupOf, groups.groupOf, sizeof oldGroupOf);
  for (int g = 0; g < groups.size; ++g) {
    groups.groups[g].members = EntrySet{};
    groups.groups[g].count = 0;
  }

  // Colours in use keep their groups at their new indices.
  EntrySet placed;
  for (int k = 0; k < MergeEntries; ++k) {
    if (!inUse[k]) continue;
    Join(groups, oldGroupOf[k], renumber[k]);
    Insert(placed, renumber[k]);
  }
  // The rest are cleared entries, and perhaps entry 255's colour moved down.
  int newcomers[PaletteEntries];
  int newcomerCount = 0;
  int last = -1;  // cleared entries come in a row and share their group
  for (int k = 0; k < MergeEntries; ++k) {
    if (Contains(placed, k)) continue;
    if (last < 0 || !SameColour(groups.groups[last].colour, palette[k])) {
      bool isNew = false;
      last = GroupFor(groups, palette[k], isNew);
      if (isNew) newcomers[newcomerCount++] = last;
    }
    Join(groups, last, k);
  }
  for (int n = 0; n < newcomerCount; ++n) Measure(groups, newcomers[n]);
}
