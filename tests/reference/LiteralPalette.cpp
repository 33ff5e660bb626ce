/*
 * Works on an 8-bit picture in place, changing palette entries and pixel indices together so that
 * a pixel still finds its colour after entries move. The full step compacts the table, merges near
 * colours until few enough are used, compacts again, sorts brightest first and copies the result
 * to the upper range. LiteralMatchKitPalette is a separate path that maps pixels onto a palette
 * read from a file. The product variant runs the same sequence, so both can be given equal
 * pictures and compared.
 */
#include "tests/reference/LiteralPalette.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "image/Palette.h"

namespace reference {

namespace {

// Takes biSizeImage as the number of index bytes, so it must agree with the buffer. Without a
// buffer the count is 0 and the pixel loops do nothing.
std::uint32_t Count(const GBitmap& image) {
  return image.Pixels ? image.InfoHeader.biSizeImage : 0;
}

// Squared distance without a root. The bytes are promoted to int, so negative differences are
// harmless; the largest result is 3 * 255 * 255 = 195075.
std::int32_t Distance(const RGBQUAD& a, const RGBQUAD& b) {
  return (a.rgbRed - b.rgbRed) * (a.rgbRed - b.rgbRed) +
         (a.rgbGreen - b.rgbGreen) * (a.rgbGreen - b.rgbGreen) +
         (a.rgbBlue - b.rgbBlue) * (a.rgbBlue - b.rgbBlue);
}

// The squared distance from black, with the three channels weighted equally.
std::int32_t Key(const RGBQUAD& a) {
  return a.rgbRed * a.rgbRed + a.rgbGreen * a.rgbGreen + a.rgbBlue * a.rgbBlue;
}

}  // namespace

void LiteralCompactPalette(GBitmap& image, std::uint8_t first) {
  const std::uint32_t count = Count(image);
  std::uint8_t* pixels = image.Pixels.get();
  RGBQUAD saved[256];
  // The table is cleared and refilled below, so the old colours must be read from this copy.
  std::memcpy(saved, image.Palette, 1024);
  std::memset(image.Palette, 0, 1024);
  int next = first;
  for (int i = 0; i < 256; ++i) {
    bool used = false;
    for (std::uint32_t p = 0; p < count; ++p) {
      if (pixels[p] == i) {
        // With first at 0, next never exceeds i, so a rewritten pixel is not matched again by a
        // later i. Used indices 3 and 7 become 0 and 1.
        pixels[p] = static_cast<std::uint8_t>(next);
        used = true;
      }
    }
    if (used) {
      image.Palette[next] = saved[i];
      ++next;
    }
  }
}

std::int32_t LiteralCountUsedColours(const GBitmap& image) {
  const std::uint32_t count = Count(image);
  const std::uint8_t* pixels = image.Pixels.get();
  std::int32_t found = 0;
  for (int v = 0; v < 255; ++v) {
    for (std::uint32_t p = 0; p < count; ++p) {
      if (pixels[p] == v) {
        ++found;
        break;
      }
    }
  }
  return found;
}

// Merges in rounds that grow more tolerant: the distance threshold goes 1, 51, 101 and the share
// limit 0.1, 0.15, 0.2, until fewer than 64 colours are counted or the threshold reaches its
// bound.
void LiteralReduceColours(GBitmap& image, const PassProgress& progress) {
  const std::uint32_t count = Count(image);
  if (count == 0) return;
  std::uint8_t* pixels = image.Pixels.get();
  std::int32_t threshold = 1;
  float shareLimit = 0.1f;
  for (;;) {
    // Counted once per round; merges inside the round do not update it, so shares are those from
    // before the first merge.
    std::uint32_t histogram[256] = {};
    for (std::uint32_t p = 0; p < count; ++p) ++histogram[pixels[p]];

    for (int j = 0; j <= 254; ++j) {
      // Larger than any Distance, so the first candidate is taken. The strict comparison below
      // keeps the lowest index on a tie.
      std::int32_t bestDistance = 16581375;
      int best = 0;
      for (int k = 0; k <= 254; ++k) {
        if (k == j) continue;
        const std::int32_t d = Distance(image.Palette[j], image.Palette[k]);
        if (d < bestDistance) {
          bestDistance = d;
          best = k;
        }
      }
      // In the first round the threshold of 1 admits only identical colours, at distance 0. The
      // share tested is that of the entry about to vanish, not of j.
      if (bestDistance < threshold &&
          (long double)histogram[best] / (long double)count < (long double)shareLimit) {
        RGBQUAD& e = image.Palette[j];
        const RGBQUAD& b = image.Palette[best];
        // Integer halves round down: 10 and 13 give 11. The new colour counts at once for later
        // values of j.
        e.rgbRed = static_cast<std::uint8_t>((e.rgbRed + b.rgbRed) / 2);
        e.rgbGreen = static_cast<std::uint8_t>((e.rgbGreen + b.rgbGreen) / 2);
        e.rgbBlue = static_cast<std::uint8_t>((e.rgbBlue + b.rgbBlue) / 2);
        image.Palette[best] = RGBQUAD{0, 0, 0, 0};
        for (std::uint32_t p = 0; p < count; ++p)
          if (pixels[p] == best) pixels[p] = static_cast<std::uint8_t>(j);
      }
    }
    // Closes the gaps left by merged entries before the colours are counted and the next histogram
    // is taken.
    LiteralCompactPalette(image, 0);
    if (progress) progress();
    if (LiteralCountUsedColours(image) < 64) return;
    threshold += 50;
    shareLimit = (float)((double)shareLimit + 0.05);
    if (!(threshold < 16581375)) return;
  }
}

void LiteralSortPaletteByBrightness(GBitmap& image) {
  const std::uint32_t count = Count(image);
  std::uint8_t* pixels = image.Pixels.get();
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = 0; i <= 254; ++i) {
      // Brighter entries move to the front. Equal keys are not exchanged, otherwise the outer loop
      // would never end.
      if (Key(image.Palette[i]) < Key(image.Palette[i + 1])) {
        const RGBQUAD t = image.Palette[i];
        image.Palette[i] = image.Palette[i + 1];
        image.Palette[i + 1] = t;
        // Both indices are exchanged in one scan; two separate scans would turn both groups of
        // pixels into one.
        for (std::uint32_t p = 0; p < count; ++p) {
          if (pixels[p] == i)
            pixels[p] = static_cast<std::uint8_t>(i + 1);
          else if (pixels[p] == i + 1)
            pixels[p] = static_cast<std::uint8_t>(i);
        }
        exchanged = true;
      }
    }
  }
}

void LiteralPlaceInKitRange(GBitmap& image) {
  const std::uint32_t count = Count(image);
  std::uint8_t* pixels = image.Pixels.get();
  for (std::uint32_t p = 0; p < count; ++p)
    if (pixels[p] < 63) pixels[p] = static_cast<std::uint8_t>(pixels[p] + 192);
  // 256 bytes are 64 entries, so entries 0..63 are copied to 192..255 and also stay where they
  // were.
  std::memcpy(&image.Palette[192], &image.Palette[0], 256);
}

bool LiteralMatchKitPalette(GBitmap& image, const std::string& kitFileName) {
  RGBQUAD kit[256];
  std::ifstream file(kitFileName, std::ios::binary);
  if (!file) return false;
  file.seekg(10120);
  file.read(reinterpret_cast<char*>(kit), 1024);
  // Both failure returns come before the picture is touched.
  if (file.gcount() != 1024) return false;
  file.close();

  // Maps each old index to the nearest of kit entries 192..255; on a tie the lowest wins.
  std::uint8_t m[256] = {};
  for (int i = 0; i < 256; ++i) {
    std::int32_t bestDistance = 16581375;
    for (int k = 192; k <= 255; ++k) {
      const std::int32_t d = Distance(image.Palette[i], kit[k]);
      if (d < bestDistance) {
        bestDistance = d;
        m[i] = static_cast<std::uint8_t>(k);
      }
    }
  }
  const std::uint32_t count = Count(image);
  std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[count ? count : 1]);
  for (std::uint32_t p = 0; p < count; ++p) fresh[p] = m[image.Pixels[p]];
  if (count) std::memcpy(image.Pixels.get(), fresh.get(), count);
  // The table is replaced last, because the distances above need the picture's old colours.
  std::memcpy(image.Palette, kit, 1024);
  return true;
}

void LiteralBmpPaletteStep(GBitmap& image, const PassProgress& progress) {
  LiteralCompactPalette(image, 0);
  LiteralReduceColours(image, progress);
  LiteralCompactPalette(image, 0);
  LiteralSortPaletteByBrightness(image);
  LiteralPlaceInKitRange(image);
}

void ProductBmpPaletteStep(GBitmap& image, const PassProgress& progress) {
  CompactPalette(image, 0);
  ReduceColours(image, progress);
  CompactPalette(image, 0);
  SortPaletteByBrightness(image);
  PlaceInKitRange(image);
}

}  // namespace reference
