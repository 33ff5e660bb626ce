#include "image/PixelValues.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>

#include "image/PixelParts.h"

// The renumbering takes 64 pixels a step where the processor can look a byte up in a
// 256-entry table that way; elsewhere, the web page among them, one at a time, with the same
// result.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_WIDE_REMAP 1
#include <immintrin.h>
#else
#define VELMORA_WIDE_REMAP 0
#endif

namespace {

ValueCounts CountRange(const std::uint8_t* pixels, std::size_t count) {
  // Four partial histograms, so neighbouring pixels of one value do not wait on the same
  // counter; eight pixels of one value, as flat parts of a picture give, count at once.
  // The values are taken from the word loaded for that check.
  constexpr int Lanes = 4;
  constexpr std::size_t Word = sizeof(std::uint64_t);
  constexpr std::uint64_t EachByte = 0x0101010101010101u;
  std::uint32_t partial[Lanes][PaletteEntries] = {};
  std::size_t i = 0;
  int run = 0;
  for (; i + Word <= count; i += Word) {
    std::uint64_t word;
    std::memcpy(&word, pixels + i, Word);
    if (word == (word & 0xFF) * EachByte) {
      partial[run++ % Lanes][word & 0xFF] += Word;
      continue;
    }
    // Which byte is which pixel does not matter to a count.
    const auto low = static_cast<std::uint32_t>(word);
    const auto high = static_cast<std::uint32_t>(word >> 32);
    ++partial[0][low & 0xFF];
    ++partial[1][(low >> 8) & 0xFF];
    ++partial[2][(low >> 16) & 0xFF];
    ++partial[3][low >> 24];
    ++partial[0][high & 0xFF];
    ++partial[1][(high >> 8) & 0xFF];
    ++partial[2][(high >> 16) & 0xFF];
    ++partial[3][high >> 24];
  }
  for (; i < count; ++i) ++partial[0][pixels[i]];

  ValueCounts counts{};
  for (int v = 0; v < PaletteEntries; ++v)
    counts[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
  return counts;
}

void RemapRangePlain(std::uint8_t* pixels, std::size_t count, const ValueMap& map) {
  // A local table cannot alias the pixels, so the loop keeps it in place of reloading it.
  std::uint8_t table[PaletteEntries];
  std::memcpy(table, map.data(), sizeof table);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = table[pixels[i]];
}

#if VELMORA_WIDE_REMAP
// 64 pixels a step: each half of the table is looked up whole by one byte permutation, and
// a value's top bit chooses between the halves.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void RemapRangeWide(std::uint8_t* pixels, std::size_t count,
                                                                          const ValueMap& map) {
  constexpr std::size_t Step = 64;
  const __m512i low0 = _mm512_loadu_si512(map.data());
  const __m512i low1 = _mm512_loadu_si512(map.data() + Step);
  const __m512i high0 = _mm512_loadu_si512(map.data() + 2 * Step);
  const __m512i high1 = _mm512_loadu_si512(map.data() + 3 * Step);
  std::size_t i = 0;
  for (; i + Step <= count; i += Step) {
    const __m512i values = _mm512_loadu_si512(pixels + i);
    const __m512i low = _mm512_permutex2var_epi8(low0, values, low1);
    const __m512i high = _mm512_permutex2var_epi8(high0, values, high1);
    _mm512_storeu_si512(pixels + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(values), low, high));
  }
  RemapRangePlain(pixels + i, count - i, map);
}

bool WideRemapRuns() {
  static const bool runs = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return runs;
}
#endif

void RemapRange(std::uint8_t* pixels, std::size_t count, const ValueMap& map) {
#if VELMORA_WIDE_REMAP
  if (WideRemapRuns()) return RemapRangeWide(pixels, count, map);
#endif
  RemapRangePlain(pixels, count, map);
}

}  // namespace

std::uint32_t PixelCount(const GBitmap& image) {
  return image.Pixels ? image.InfoHeader.biSizeImage : 0;
}

ValueCounts CountPixelValues(const GBitmap& image) {
  const std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  const int parts = PixelPartsFor(count);
  std::array<ValueCounts, MaxPixelParts> partial;
  WalkInParts(count, parts, [&](int part, std::size_t begin, std::size_t end) {
    partial[part] = CountRange(pixels + begin, end - begin);
  });
  ValueCounts counts{};
  for (int part = 0; part < parts; ++part)
    for (int v = 0; v < PaletteEntries; ++v) counts[v] += partial[part][v];
  return counts;
}

ValueSet ValuesInUse(const GBitmap& image) {
  // Once every value has turned up the rest of the pixels cannot change the answer; the
  // check runs once per block so the inner loop stays plain stores.
  constexpr std::size_t Block = 4096;
  std::uint8_t seen[PaletteEntries] = {};
  const std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  for (std::size_t start = 0; start < count; start += Block) {
    const std::size_t end = count - start < Block ? count : start + Block;
    for (std::size_t i = start; i < end; ++i) seen[pixels[i]] = 1;
    if (std::count(seen, seen + PaletteEntries, 1) == PaletteEntries) break;
  }
  ValueSet inUse{};
  for (int v = 0; v < PaletteEntries; ++v) inUse[v] = seen[v] != 0;
  return inUse;
}

ValueMap IdentityValueMap() {
  ValueMap map;
  std::iota(map.begin(), map.end(), std::uint8_t{0});
  return map;
}

void RemapPixelValues(GBitmap& image, const ValueMap& map) {
  if (map == IdentityValueMap()) return;
  std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  WalkInParts(count, PixelPartsFor(count), [&](int, std::size_t begin, std::size_t end) {
    RemapRange(pixels + begin, end - begin, map);
  });
}

void RemapByCounts(GBitmap& image, const std::function<ValueMap(const ValueCounts&)>& mapFor) {
  std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  const int parts = PixelPartsFor(count);
  std::array<ValueCounts, MaxPixelParts> partial;
  ValueMap map;
  bool identity = false;
  WalkInPartsTwice(
      count, parts,
      [&](int part, std::size_t begin, std::size_t end) { partial[part] = CountRange(pixels + begin, end - begin); },
      [&] {
        ValueCounts counts{};
        for (int part = 0; part < parts; ++part)
          for (int v = 0; v < PaletteEntries; ++v) counts[v] += partial[part][v];
        map = mapFor(counts);
        identity = map == IdentityValueMap();
      },
      [&](int, std::size_t begin, std::size_t end) {
        if (!identity) RemapRange(pixels + begin, end - begin, map);
      });
}

ValueSet ValuesInUse(const ValueCounts& counts) {
  ValueSet inUse{};
  for (int v = 0; v < PaletteEntries; ++v) inUse[v] = counts[v] != 0;
  return inUse;
}

std::uint32_t TotalCount(const ValueCounts& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::uint32_t{0});
}

ValueCounts RemapCounts(const ValueCounts& counts, const ValueMap& map) {
  ValueCounts remapped{};
  for (int v = 0; v < PaletteEntries; ++v) remapped[map[v]] += counts[v];
  return remapped;
}

ValueMap ThenMap(const ValueMap& first, const ValueMap& second) {
  ValueMap both;
  for (int v = 0; v < PaletteEntries; ++v) both[v] = second[first[v]];
  return both;
}

std::int32_t CountValuesInUse(const ValueSet& inUse) {
  std::int32_t used = 0;
  for (int v = 0; v < PaletteEntries - 1; ++v) used += inUse[v] ? 1 : 0;
  return used;
}

bool CompactEntries(RGBQUAD (&palette)[PaletteEntries], const ValueSet& inUse,
                    std::uint8_t first, ValueMap& renumber) {
  int used = 0;
  for (bool v : inUse) used += v ? 1 : 0;
  if (first + used > PaletteEntries) return false;

  RGBQUAD saved[PaletteEntries];
  std::memcpy(saved, palette, PaletteBytes);
  std::memset(palette, 0, PaletteBytes);
  renumber = IdentityValueMap();
  int next = first;
  for (int v = 0; v < PaletteEntries; ++v) {
    if (!inUse[v]) continue;
    palette[next] = saved[v];
    renumber[v] = static_cast<std::uint8_t>(next++);
  }
  return true;
}
