#include "Preview.h"

#include <algorithm>
#include <vector>

#include "JsBytes.h"
#include "platform/graphics/Graphics.h"

using emscripten::val;

namespace {

constexpr std::uint8_t Opaque = 255;
// The page shows the preview at a fixed size, as the window does; a larger picture is
// scaled down first, the way the engine scales, so a 4096 x 4096 one does not cross over whole.
constexpr int MaxPreviewSide = 512;

val Pixels(const TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x, out += 4) {
      if (bitmap.PixelFormat() == pf8bit) {
        const TPaletteEntry& e = bitmap.Palette()[row[x]];
        out[0] = e.Red, out[1] = e.Green, out[2] = e.Blue;
      } else {
        out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
      }
      out[3] = Opaque;
    }
  }
  val preview = val::object();
  preview.set("width", width);
  preview.set("height", height);
  preview.set("rgba", ToJs(rgba));
  return preview;
}

}  // namespace

val PreviewOf(const TBitmap& bitmap) {
  if (bitmap.Empty()) return val::null();
  if (bitmap.Width() <= MaxPreviewSide && bitmap.Height() <= MaxPreviewSide) return Pixels(bitmap);
  TBitmap scaled;
  scaled.SetPixelFormat(bitmap.PixelFormat());
  scaled.SetWidth(std::min(bitmap.Width(), MaxPreviewSide));
  scaled.SetHeight(std::min(bitmap.Height(), MaxPreviewSide));
  scaled.SetPalette(bitmap.Palette());
  scaled.Canvas()->StretchDraw(Rect(0, 0, scaled.Width(), scaled.Height()), bitmap);
  return Pixels(scaled);
}
