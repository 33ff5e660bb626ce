#include "kit/MipLevel.h"

#include "image/GBitmap.h"
#include "platform/Stream.h"

KitImageWrite RenderMipLevel(const TBitmap& preview, std::uint32_t width, std::uint32_t height,
                             std::int32_t offset) {
  TBitmap scaled;
  scaled.SetWidth(static_cast<int>(width));
  scaled.SetHeight(static_cast<int>(height));
  scaled.SetPixelFormat(pf8bit);
  scaled.SetPalette(preview.Palette());
  scaled.Canvas()->StretchDraw(Rect(0, 0, static_cast<int>(width), static_cast<int>(height)), preview);

  TMemoryStream stream;
  scaled.SaveToStream(stream);
  stream.SetPosition(0);

  GBitmap level;
  ReadBitmapStream(level, stream);
  KitImageWrite write;
  write.Offset = offset;
  write.Width = static_cast<std::int32_t>(width);
  write.Flip = true;
  if (!level.Pixels) return write;  // no rows: writes nothing
  const std::uint32_t length = level.InfoHeader.biSizeImage;
  write.Pad = static_cast<std::int32_t>((length - width * height) / width);
  write.Source.assign(level.Pixels.get(), level.Pixels.get() + length);
  return write;
}
