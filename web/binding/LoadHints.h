#pragma once
// What the page adds to a load it refuses, as velmora-kit's hints do: the choice that takes
// the picture all the same.

#include <optional>
#include <string>

#include "platform/Outcome.h"

// For a load without Convert: loaded is what it came to, or none when the preview's decoder
// raised; bmpSignature whether the file begins as a BMP does. Empty when Convert would not
// help (a damaged BMP, a file that cannot be read).
std::string ConvertHint(const std::string& picture, const std::optional<Outcome>& loaded, bool bmpSignature);
