/*
 * Turns a 256-colour palette into the text of two editor formats, and takes such text back into a
 * write for a kit's palette. On the way in, ReadPaletteText parses the colours, KitRangeColours
 * picks the part a kit takes, and KitRangeWrite lays that out as bytes with their offset. The
 * parser accepts fewer colours than a palette has, so the count is judged in the second step. The
 * kit's bytes are only read here: the caller gets a write to apply.
 */
#include "kit/PaletteFiles.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "image/KitRange.h"

namespace {

constexpr int GimpColumns = 16;
constexpr std::string_view GimpHeader = "GIMP Palette";
constexpr std::string_view JascHeader = "JASC-PAL";
constexpr std::string_view JascVersion = "0100";

// The lines of text one after another, without their ends (LF or CR LF), none copied
// before it is asked for.
class LineReader {
public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string& line) {
    if (at_ >= text_.size()) return false;
    // Without a further LF, find gives npos and min cuts it to the text's end. A final LF
    // therefore yields no extra empty line.
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    line.assign(text_.substr(at_, end - at_));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at_ = end + 1;
    ++number_;
    return true;
  }
  std::size_t Number() const { return number_; }

private:
  std::string_view text_;
  std::size_t at_ = 0, number_ = 0;
};

// What a kit palette takes, after what a file holds.
Outcome PaletteTakes(Outcome holds) {
  return Because(std::move(holds), Refused(Problem::PaletteTakes, {std::to_string(PaletteEntries), std::to_string(KitRangeStart),
                                                                   std::to_string(PaletteEntries - 1),
                                                                   std::to_string(KitRangeEntries)}));
}

Outcome TooManyColours() {
  return PaletteTakes(Refused(Problem::PaletteTooManyColours, {std::to_string(PaletteEntries)}));
}

// "r g b" at the start of line, each 0 to 255; anything may follow (GIMP's name).
bool ReadColour(const std::string& line, RGBQUAD& colour) {
  std::istringstream in(line);
  // Read as int because a stream would take a uint8_t as a single character, and so that 256 or -1
  // can be seen and refused.
  int red = -1, green = -1, blue = -1;
  if (!(in >> red >> green >> blue)) return false;
  if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) return false;
  colour = {std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red), 0};
  return true;
}

Outcome NoColour(std::size_t line) { return Refused(Problem::PaletteNotAColour, {std::to_string(line)}); }

bool InKitRange(int entry) { return entry >= KitRangeStart; }

}  // namespace

std::string GimpPaletteText(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]) {
  std::ostringstream out;
  out << "GIMP Palette\nName: " << kitName << "\nColumns: " << GimpColumns << "\n";
  out << "# The 256 colours of " << kitName << ", written by velmora-kit.\n";
  out << "# Entries " << KitRangeStart << " to " << PaletteEntries - 1 << " are the kit range: the kit's own colours.\n";
  for (int i = 0; i < PaletteEntries; ++i) {
    // The longest line, with three values of 255 and "kit range 255", is 26 characters and a
    // terminator, so 64 is ample.
    char line[64];
    std::snprintf(line, sizeof line, "%3d %3d %3d\t%s %d\n", palette[i].rgbRed, palette[i].rgbGreen,
                  palette[i].rgbBlue, InKitRange(i) ? "kit range" : "entry", i);
    out << line;
  }
  return out.str();
}

// A JASC file has no place for comments, and readers that take every line after the
// header as a colour would take a note after the 256 colours for one more: it holds the
// colours alone.
std::string JascPaletteText(const std::string&, const RGBQUAD (&palette)[PaletteEntries]) {
  std::ostringstream out;
  out << "JASC-PAL\r\n0100\r\n" << PaletteEntries << "\r\n";
  for (const RGBQUAD& colour : palette)
    out << int(colour.rgbRed) << ' ' << int(colour.rgbGreen) << ' ' << int(colour.rgbBlue) << "\r\n";
  return out.str();
}

Outcome ReadPaletteText(const std::string& text, std::vector<RGBQUAD>& colours) {
  colours.clear();
  LineReader lines(text);
  std::string first, line;
  // For empty text this leaves first empty, which matches neither header and ends in the refusal
  // at the bottom.
  lines.Next(first);
  if (first.starts_with(GimpHeader)) {
    // Name:, Columns: and # lines are no colours; every other line that is not empty is one.
    while (lines.Next(line)) {
      if (line.empty() || line[0] == '#' || line.starts_with("Name:") || line.starts_with("Columns:")) continue;
      RGBQUAD colour;
      if (!ReadColour(line, colour)) return NoColour(lines.Number());
      // Tested before adding, so exactly 256 colours pass and the 257th is refused. After a
      // refusal, colours still holds those read before it.
      if (colours.size() == std::size_t(PaletteEntries)) return TooManyColours();
      colours.push_back(colour);
    }
    return Done();
  }
  std::string version, counted;
  if (first == JascHeader && lines.Next(version) && version == JascVersion && lines.Next(counted)) {
    std::size_t count = 0;
    std::istringstream in(counted);
    if (!(in >> count)) return Refused(Problem::PaletteNoCount);
    if (count > std::size_t(PaletteEntries)) return TooManyColours();
    for (std::size_t i = 0; i < count; ++i) {
      RGBQUAD colour;
      // Text that ends before the stated count is refused like a missing count. Lines beyond the
      // count are not looked at, and an empty line within it is no colour.
      if (!lines.Next(line)) return Refused(Problem::PaletteNoCount);
      if (!ReadColour(line, colour)) return NoColour(lines.Number());
      colours.push_back(colour);
    }
    return Done();
  }
  return Refused(Problem::PaletteNeitherKind, {std::string(GimpHeader), std::string(JascHeader)});
}

Outcome KitRangeColours(const std::vector<RGBQUAD>& colours, std::vector<RGBQUAD>& range) {
  if (colours.size() == std::size_t(PaletteEntries)) {
    range.assign(colours.begin() + KitRangeStart, colours.end());
    return Done();
  }
  if (colours.size() == std::size_t(KitRangeEntries)) {
    range = colours;
    return Done();
  }
  return PaletteTakes(Refused(Problem::PaletteWrongCount, {std::to_string(colours.size())}));
}

KitRange KitRangeWrite(const std::vector<std::uint8_t>& kit, const std::vector<RGBQUAD>& range, int firstEntry) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  // Entries take 4 bytes each: from entry 192 the write starts 768 bytes into the palette, and 64
  // colours fill 256 bytes.
  KitRange write{KitPaletteOffset + firstEntry * std::int32_t(sizeof(RGBQUAD)), {}};
  // Colours that would pass the last entry are dropped, and an empty range gives a write without
  // bytes. firstEntry indexes the palette directly, so it must not be negative.
  for (std::size_t i = 0; i < range.size() && firstEntry + int(i) < PaletteEntries; ++i) {
    const RGBQUAD& entry = palette[firstEntry + int(i)];
    write.Bytes.insert(write.Bytes.end(), {range[i].rgbBlue, range[i].rgbGreen, range[i].rgbRed, entry.rgbReserved});
  }
  return write;
}
