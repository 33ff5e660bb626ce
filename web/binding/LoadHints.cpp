/*
 * Builds the advice to convert from shared pieces of text, picking the sentence by how the load
 * ended.
 */
#include "LoadHints.h"

namespace {

constexpr const char* ConvertChoice = "tick \"Convert a picture that is not an 8-bit BMP\" and load it again";
constexpr const char* SaveText = "Save ";
constexpr const char* NotEightBitAdvice = " as an 8-bit uncompressed BMP, or ";
constexpr const char* NotBmpAdvice = " is not a BMP picture: ";
constexpr const char* ToTakeIt = " to take it.";

}  // namespace

std::string ConvertHint(const std::string& picture, const std::optional<Outcome>& loaded, bool bmpSignature) {
  // loaded is tested for holding an outcome, not for success: a load that went well holds one and
  // falls through to the empty string.
  if (loaded && loaded->Kind == OutcomeKind::NotEightBit)
    return SaveText + picture + NotEightBitAdvice + ConvertChoice + ".";
  if (!loaded && !bmpSignature) return picture + NotBmpAdvice + ConvertChoice + ToTakeIt;
  return "";
}
