#pragma once
// Scaling a true-colour picture to another size with a Lanczos filter (a sinc windowed by a
// sinc of three lobes, as image editors scale art down): each new pixel is a weighted sum of
// the picture's pixels around its centre, stretched over the picture's pixels it covers when
// it gets smaller, so thin lines and small text keep their weight instead of being dropped
// or doubled as nearest-neighbour sampling does. Near the edges the weights of the pixels
// inside are taken alone, scaled to a whole.
//
// The weights are worked out once per size in double precision with plain IEEE operations
// (no library function), then rounded to integers; the sums are integer. So every machine,
// and the page, gives the same bytes.

#include <cstdint>
#include <vector>

// The filter reaches this many source pixels (at the new size's scale) to either side.
inline constexpr int LanczosLobes = 3;

// rgba holds width x height pixels of four bytes (red, green, blue, alpha), top row first;
// the alpha takes no part. Gives outWidth x outHeight pixels of three bytes (red, green,
// blue), top row first. All sides from 1.
std::vector<std::uint8_t> ResampleRgba(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                                       std::int32_t outWidth, std::int32_t outHeight);
