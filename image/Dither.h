#pragma once
// Floyd-Steinberg error diffusion: each pixel takes the palette colour nearest to its true
// colour plus the error its neighbours left it, and passes its own error on, 7/16 to the
// next pixel of its row and 3/16, 5/16 and 1/16 to the three below. The rows are taken from
// the top of the picture down, serpentine: left to right, then right to left, and so on.
// The error is kept in sixteenths in integers, so the result is the same everywhere. The
// error a pixel takes is limited on each channel to the distance from its own nearest
// palette colour to the next colour of the palette, and the wanted colour is clamped to
// 0..255 before its nearest colour is sought; the error passed on is taken from that colour,
// so it cannot grow without bound where the picture's colours lie beyond the palette's. The nearest colour is that
// of NearestColour (squared distance in red, green and blue, the lowest index on a tie); a
// pixel whose true colour is in the palette and that receives no error keeps it.

#include <cstdint>
#include <span>

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "image/PixelValues.h"
#include "image/Quantise.h"

// rgb holds width x height pixels of three bytes (red, green, blue), top row first, rows
// without fill; indices receives each pixel's index into palette (1 to 256 colours) in the
// same order.
void DitherRgbPixels(const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                     std::span<const PackedRgb> palette, std::uint8_t* indices);

// Dithering only where it helps, for pictures at the size they are shown: a pixel whose
// nearest colour is close enough takes it and passes no error on, so flat areas and the
// gradients the palette renders stay clean; elsewhere Floyd-Steinberg's diffusion as above,
// with the error a pixel passes on falling where the picture's local contrast (an edge, a
// noisy texture) already hides banding, and a colour the diffusion wants kept only when it
// is not much farther from the pixel's own colour than its nearest colour, so no speck of
// another hue appears. The same arguments as DitherRgbPixels.
void DitherWhereItHelps(const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                        std::span<const PackedRgb> palette, std::uint8_t* indices);

// An 8-bit picture: every pixel v of image shows truePalette[v]; afterwards it holds the
// entry of target that the diffusion picks among those marked allowed (at least one).
// Only the pixels of the picture's rows diffuse: row fill bytes, and bytes of biSizeImage
// outside the rows (a last row that is cut short, bytes after the last row), take no part
// in the diffusion and become fillMap[v], as a plain renumbering would leave them (the
// colour steps count them as pixels, so they keep the value the step's histogram gave them,
// but they are never shown). A picture without pixels, or with a width or height of 0, is
// left as it is apart from that renumbering. The colour table is not touched.
void DitherPixelValues(GBitmap& image, const RGBQUAD (&truePalette)[PaletteEntries],
                       const RGBQUAD (&target)[PaletteEntries], const ValueSet& allowed, const ValueMap& fillMap);
