#pragma once
// How much each pixel of a true-colour picture differs from its surroundings: the largest
// difference to one of its four neighbours, red, green and blue differences added (0 to
// 765). Low in flat areas and smooth gradients, high at edges and in noisy textures; the
// palette's choice and the dithering weigh pixels by it.

#include <cstdint>
#include <vector>

// rgb holds width x height pixels of three bytes, top row first; one value per pixel.
std::vector<std::uint16_t> LocalContrast(const std::uint8_t* rgb, std::size_t width, std::size_t height);
