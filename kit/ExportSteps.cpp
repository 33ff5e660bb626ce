/*
 * Settles the order in which pictures go into a kit and finds the images left out of an export
 * that a new palette would change. Both depend on OwnPalette: its image comes first, and without
 * it no image counts as recoloured. RecolouredText puts the finding into words.
 */
#include "kit/ExportSteps.h"

#include <algorithm>


std::vector<ExportStep> ExportSteps(const ExportRequest& request) {
  std::vector<ExportStep> steps;
  if (request.OwnPalette) steps.push_back({*request.OwnPalette, PaletteSource::BmpPalette});
  // With no OwnPalette the comparison with the empty optional holds for each type, so no picture
  // is skipped. With OwnPalette set to the back and three pictures given, the steps are back,
  // front, sleeve.
  for (int t = 0; t < int(request.Pictures.size()); ++t)
    if (!request.Pictures[std::size_t(t)].empty() && KitImageType(t) != request.OwnPalette)
      steps.push_back({KitImageType(t), PaletteSource::ExistingFshPalette});
  return steps;
}

std::vector<KitImageType> ImagesRecolouredBy(const std::array<bool, 3>& exported, const std::vector<std::uint8_t>& kit) {
  std::vector<KitImageType> recoloured;
  for (std::size_t t = 0; t < exported.size(); ++t) {
    if (exported[t]) continue;
    bool usesRange = false;
    for (const KitSlot& slot : KitSlots(KitImageType(t))) {
      const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
      // One pixel at or above KitRangeStart in any level is enough to list the image.
      usesRange = usesRange || std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v >= KitRangeStart; });
    }
    if (usesRange) recoloured.push_back(KitImageType(t));
  }
  return recoloured;
}

std::vector<KitImageType> ImagesRecolouredBy(const ExportRequest& request, const std::vector<std::uint8_t>& kit) {
  if (!request.OwnPalette) return {};
  std::array<bool, 3> exported{};
  for (std::size_t t = 0; t < exported.size(); ++t) exported[t] = !request.Pictures[t].empty();
  return ImagesRecolouredBy(exported, kit);
}

// Needs at least one image in recoloured, or the sentence has a gap. Two give "the back and the
// sleeve"; with three, a comma parts the first two.
std::string RecolouredText(KitImageType own, const std::vector<KitImageType>& recoloured, bool notMade) {
  std::string images;
  for (std::size_t i = 0; i < recoloured.size(); ++i)
    images += std::string(i == 0 ? "" : i + 1 == recoloured.size() ? " and " : ", ") + "the " +
              std::string(KitImageNames[std::size_t(recoloured[i])]);
  const bool one = recoloured.size() == 1;
  return "the " + std::string(KitImageNames[std::size_t(own)]) + "'s own colours " +
         (notMade ? "would also change" : "also change") + " how " + images + (one ? " looks: its" : " look: their") +
         " pixels use the kit range";
}
