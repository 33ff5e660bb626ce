#pragma once
// For the tests of velmora-kit that are about everything but export's line saying that a
// picture's own colours recolour the images it leaves
// (ExportOptions.SaysWhichImagesAnOwnPaletteRecoloursThatItLeaves checks those lines).

#include <string>

namespace kittest {

// Standard error without those lines.
std::string WithoutRecolourNotes(const std::string& err);

}  // namespace kittest
