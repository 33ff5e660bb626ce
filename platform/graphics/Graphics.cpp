/*
 * Keeps a bitmap's pixels in one buffer, as table indices or as blue, green, red triples, and
 * draws one bitmap scaled onto another. Rows follow each other without padding, and Row, ScanLine
 * and the canvas all rely on that stride. Resizing and converting build a complete new buffer
 * before replacing the old one, and Changed comes last so that the listener sees finished state.
 * Writing through ScanLine notifies nobody.
 */
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/SysUtils.h"
#include "platform/graphics/NearestColour.h"

namespace {

std::int64_t BufferBytes(int width, int height, int bytesPerPixel) {
  // Widened before multiplying: 50000 x 50000 at 3 bytes is 7,500,000,000, too much for an int.
  return std::int64_t(width) * height * bytesPerPixel;
}

}  // namespace

// Spreads three bits of red, three of green and two of blue over 0..255. Index 0xB6 is 101 101 10
// in bits: red and green are 5 * 255 / 7 = 182 and blue is 2 * 255 / 3 = 170.
TPalette DefaultPalette() {
  TPalette palette;
  for (int i = 0; i < PaletteSize; ++i) {
    palette[i].Red = std::uint8_t(((i >> 5) & 7) * 255 / 7);
    palette[i].Green = std::uint8_t(((i >> 2) & 7) * 255 / 7);
    palette[i].Blue = std::uint8_t((i & 3) * 255 / 3);
  }
  return palette;
}

TBitmap::TBitmap() : palette_(DefaultPalette()), canvas_(*this) {}
TBitmap::~TBitmap() = default;

void TBitmap::Changed() {
  if (onChange_) onChange_();
}

const std::uint8_t* TBitmap::Row(int y) const {
  return pixels_.data() + std::size_t(y) * width_ * BytesPerPixel();
}

// Keeps the top left part that both sizes share. New pixels are zero, which means table entry 0 in
// pf8bit and black in pf24bit.
void TBitmap::Resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  const int bpp = BytesPerPixel();
  // Tested before anything is allocated or assigned, so a refused size leaves the bitmap
  // unchanged.
  if (BufferBytes(width, height, bpp) > MaxBitmapBytes) throw Exception(OutOfMemoryText);
  std::vector<std::uint8_t> pixels(std::size_t(BufferBytes(width, height, bpp)), 0);
  const int keepRows = std::min(height, height_);
  const std::size_t keepBytes = std::size_t(std::min(width, width_)) * bpp;
  // keepBytes is 0 when either width is 0; the buffers may then be empty and there is nothing to
  // copy.
  for (int y = 0; keepBytes > 0 && y < keepRows; ++y)
    std::memcpy(pixels.data() + std::size_t(y) * width * bpp,
                pixels_.data() + std::size_t(y) * width_ * bpp, keepBytes);
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  Changed();
}

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }

// The caller must supply exactly width * height pixels of the given format, since Row computes its
// addresses from these values.
void TBitmap::Take(int width, int height, TPixelFormat format, const TPalette& palette,
                     std::vector<std::uint8_t>&& pixels) {
  width_ = width;
  height_ = height;
  format_ = format;
  palette_ = palette;
  pixels_ = std::move(pixels);
  Changed();
}

// Going to pf8bit replaces each colour by its nearest table entry, so converting back gives the
// table's colours and not the earlier ones.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  const std::size_t count = std::size_t(width_) * height_;
  if (format == pf24bit) {
    std::vector<std::uint8_t> pixels(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
      const TPaletteEntry& e = palette_[pixels_[i]];
      pixels[3 * i] = e.Blue;
      pixels[3 * i + 1] = e.Green;
      pixels[3 * i + 2] = e.Red;
    }
    pixels_ = std::move(pixels);
  } else {
    std::vector<std::uint8_t> pixels(count);
    NearestCache nearest(palette_);
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] = nearest(pixels_[3 * i + 2], pixels_[3 * i + 1], pixels_[3 * i]);
    pixels_ = std::move(pixels);
  }
  format_ = format;
  Changed();
}

// In pf8bit the indices stay as they are and take on the new colours; nothing is matched again.
void TBitmap::SetPalette(const TPalette& palette) {
  palette_ = palette;
  Changed();
}

std::uint8_t* TBitmap::ScanLine(int y) {
  // Borrows the const overload's range check; the cast only takes back the const added here.
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(y));
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) throw Exception("Scan line index out of range");
  return Row(y);
}

TColor TCanvas::Pixels(int x, int y) const {
  const TBitmap& b = owner_;
  // Outside the bitmap the answer is black, where ScanLine would throw.
  if (x < 0 || y < 0 || x >= b.width_ || y >= b.height_) return clBlack;
  if (b.format_ == pf8bit) {
    const TPaletteEntry& e = b.palette_[b.Row(y)[x]];
    return RGB(e.Red, e.Green, e.Blue);
  }
  const std::uint8_t* p = b.Row(y) + 3 * std::size_t(x);
  return RGB(p[2], p[1], p[0]);
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& source) {
  TBitmap& target = owner_;
  if (source.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  // Drawing a bitmap onto itself reads from a copy.
  std::vector<std::uint8_t> ownCopy;
  const std::size_t sourceRowBytes = std::size_t(source.width_) * source.BytesPerPixel();
  const auto sourceRowAt = [&](int row) {
    return ownCopy.empty() ? source.Row(row) : ownCopy.data() + std::size_t(row) * sourceRowBytes;
  };
  // sourceRowAt tests ownCopy at each call, so filling it after the lambda is made still takes
  // effect.
  if (&source == &target) ownCopy = source.pixels_;

  // Only the loop bounds are clipped. The scale below still uses the whole rect, so a partly
  // visible drawing is neither shifted nor squeezed.
  const int x0 = std::max(0, rect.Left), x1 = std::min(target.width_, rect.Right);
  const int y0 = std::max(0, rect.Top), y1 = std::min(target.height_, rect.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest neighbour: the source pixel under the centre of each target pixel.
  std::vector<int> column(std::size_t(x1 - x0));
  // Works in half pixels to hit the centres: 5 source pixels onto 2 give 1 * 5 / 4 = 1 and 3 * 5 /
  // 4 = 3. As x stays inside rect, the result stays below the source's width.
  for (int x = x0; x < x1; ++x)
    column[std::size_t(x - x0)] =
        int((2 * std::int64_t(x - rect.Left) + 1) * source.width_ / (2 * std::int64_t(rect.Width())));
  const auto sourceRow = [&](int y) {
    return int((2 * std::int64_t(y - rect.Top) + 1) * source.height_ / (2 * std::int64_t(rect.Height())));
  };

  const int sbpp = source.BytesPerPixel();
  const int tbpp = target.BytesPerPixel();
  // With equal tables the indices are copied. Matching by colour could move a pixel to an earlier
  // entry of the same colour.
  const bool sameIndices =
      source.format_ == pf8bit && target.format_ == pf8bit && source.palette_ == target.palette_;
  // A pf8bit source drawn by colour onto a pf8bit target: one nearest entry per index.
  std::array<std::uint8_t, PaletteSize> indexMap{};
  if (!sameIndices && source.format_ == pf8bit && target.format_ == pf8bit)
    for (int i = 0; i < PaletteSize; ++i) {
      const TPaletteEntry& e = source.palette_[i];
      indexMap[i] = NearestEntry(target.palette_, e.Red, e.Green, e.Blue);
    }
  NearestCache nearest(target.palette_);

  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in = sourceRowAt(sourceRow(y));
    std::uint8_t* out = target.pixels_.data() + (std::size_t(y) * target.width_ + x0) * tbpp;
    for (int x = x0; x < x1; ++x, out += tbpp) {
      const std::uint8_t* p = in + std::size_t(column[std::size_t(x - x0)]) * sbpp;
      if (sameIndices) {
        *out = *p;
      } else if (source.format_ == pf8bit && target.format_ == pf8bit) {
        *out = indexMap[*p];
      } else {
        // At least one side is pf24bit here, so the pixel passes through its colour.
        std::uint8_t r, g, b;
        if (source.format_ == pf8bit) {
          const TPaletteEntry& e = source.palette_[*p];
          r = e.Red, g = e.Green, b = e.Blue;
        } else {
          b = p[0], g = p[1], r = p[2];
        }
        if (target.format_ == pf8bit) {
          *out = nearest(r, g, b);
        } else {
          out[0] = b, out[1] = g, out[2] = r;
        }
      }
    }
  }
  target.Changed();
}
