#include "kit/MipLevel.h"

#include "app/Unit1.h"
#include "image/GBitmap.h"
#include "kit/Fsh.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

bool RenderMipLevel(TForm1& Form, std::uint32_t width, std::uint32_t height, std::int32_t offset) {
  TBitmap* preview = Form.Image1->Picture()->Bitmap();

  TBitmap scaled;
  scaled.SetWidth(static_cast<int>(width));
  scaled.SetHeight(static_cast<int>(height));
  scaled.SetPixelFormat(pf8bit);
  scaled.SetPalette(preview->Palette());
  scaled.Canvas()->StretchDraw(Rect(0, 0, static_cast<int>(width), static_cast<int>(height)), *preview);

  TMemoryStream stream;
  scaled.SaveToStream(stream);
  stream.SetPosition(0);

  GBitmap level;
  ReadBitmapStream(level, stream);
  if (!level.Pixels) return false;
  const std::uint32_t length = level.InfoHeader.biSizeImage;
  const std::uint32_t pad = (length - width * height) / width;
  return WriteKitImage(Form.SaveDialog1->FileName(), level.Pixels.get(), offset,
                       static_cast<std::int32_t>(length), static_cast<std::int32_t>(width),
                       static_cast<std::int32_t>(pad), true);
}
