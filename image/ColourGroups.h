#pragma once
// Entries 0..254 of a colour table gathered by equal colour, for the nearest-colour
// searches of the reduction. Equal colours answer from their member sets; every other
// search starts from a lower bound, kept per colour, on its distance to all other colours
// in the table, and a bound that already rules a merge out ends the search at once. The
// bounds outlive merges and compactions: a colour that leaves the table can only raise the
// true distances, and a colour that joins it is measured against all the others.
//
// The answers are those of a scan over every entry in ascending order: the lowest index at
// the least distance, entry 255 never taking part.

#include <bit>
#include <cstdint>

#include "platform/Bmp.h"
#include "image/PixelValues.h"

inline constexpr int EntrySetWordBits = 64;

// A set of colour-table indices or pixel values.
struct EntrySet {
  std::uint64_t words[PaletteEntries / EntrySetWordBits] = {};
};

void Insert(EntrySet& set, int index);
void Erase(EntrySet& set, int index);
bool Contains(const EntrySet& set, int index);
// The lowest index in the set other than skip, or -1.
int LowestOtherThan(const EntrySet& set, int skip);
// Every index of from joins into; from is left empty.
void MoveAll(EntrySet& from, EntrySet& into);
template <class Visit>
void ForEach(const EntrySet& set, Visit visit);

// Entries 0..254 of one colour.
struct ColourGroup {
  RGBQUAD colour{};
  EntrySet members;
  int count = 0;  // of members
  std::int32_t bound = 0;  // no other colour in the table lies nearer
};

// The colours of entries 0..254, each once among the groups with members.
struct ColourGroups {
  ColourGroup groups[PaletteEntries];  // groups left without members are reused
  int size = 0;
  std::uint8_t groupOf[PaletteEntries] = {};  // by entry; 255 is never set
};

// Gathers the entries of palette afresh, with exact bounds.
void GatherColourGroups(ColourGroups& groups, const RGBQUAD* palette);

// The lowest index of the entries nearest to entry, when that distance is below
// threshold; otherwise -1.
int NearestEntryBelow(ColourGroups& groups, int entry, std::int32_t threshold);

// The least distance from a colour that only one entry holds to any other colour; the
// search start when every colour is held by two entries or more.
std::int32_t LeastDistanceFromLoneColour(ColourGroups& groups);

// entry now holds colour.
void MoveEntry(ColourGroups& groups, int entry, const RGBQUAD& colour);

// Follows a compaction of the table: entries in use moved to renumber[value], every other
// entry of 0..254 is all-zero now. palette is the compacted table.
void FollowCompaction(ColourGroups& groups, const RGBQUAD* palette, const ValueSet& inUse,
                      const ValueMap& renumber);

template <class Visit>
void ForEach(const EntrySet& set, Visit visit) {
  for (int w = 0; w < PaletteEntries / EntrySetWordBits; ++w)
    for (std::uint64_t bits = set.words[w]; bits != 0; bits &= bits - 1)
      visit(w * EntrySetWordBits + std::countr_zero(bits));
}
