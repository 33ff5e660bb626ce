/*
 * Runs the command in-process on string streams and gives tests the means to check what it said
 * and what it wrote. A run's status and both outputs come back in one value, which the usage check
 * takes apart line by line and prints whole when an expectation fails. The byte helpers work on
 * plain vectors and need no run before them.
 */
#include "tests/velmora-kit/KitCliSupport.h"

#include <QStringList>

#include <fstream>
#include <sstream>

#include "velmora-kit/GuiModule.h"
#include "velmora-kit/VelmoraKit.h"

namespace kittest {

// The static initialiser provides the Gui services once, before the first command runs; later
// calls reuse them.
KitRun RunKit(const std::vector<std::string>& args, const std::string& input) {
  // The commands run in this program, which links the Qt Gui module rather than loading it.
  static const bool linked = (kitcli::ProvideGui(VelmoraKitGuiServices()), true);
  (void)linked;
  std::vector<std::string> all{"velmora-kit"};
  all.insert(all.end(), args.begin(), args.end());
  std::istringstream in(input);
  std::ostringstream out, err;
  kitcli::Console console{in, out, err};
  KitRun run;
  run.status = kitcli::RunVelmoraKit(kitcli::ArgumentsOf(all), console);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string Shown(const KitRun& run) {
  return "status " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "--- stderr\n" + run.err;
}

// A final newline adds no empty last line, blank lines between others are kept, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectUsageError(const KitRun& run, const std::string& command) {
  EXPECT_EQ(run.status, 2) << Shown(run);
  EXPECT_EQ(run.out, "") << Shown(run);
  const std::vector<std::string> lines = Lines(run.err);
  // Fatal, unlike the checks above, because lines[0] and lines[1] are read below.
  ASSERT_GE(lines.size(), 2u) << Shown(run);
  const std::string prefix = command.empty() ? "velmora-kit: " : "velmora-kit " + command + ": ";
  EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix) << Shown(run);
  // The closing space keeps a longer command name from matching.
  const std::string usage = "usage: velmora-kit " + (command.empty() ? "<command>" : command) + " ";
  EXPECT_EQ(lines[1].substr(0, usage.size()), usage) << Shown(run);
}

std::string CommandLineWords(const std::string& windowText, const std::filesystem::path& picture) {
  const std::string said = picture.string() + ": " + windowText + "\n";
  if (windowText == "Only 8 bit images.May not work properly")
    return said + "hint: save " + picture.string() + " as an 8-bit uncompressed BMP, or give --convert\n";
  std::ifstream in(picture, std::ios::binary);
  // A file shorter than two bytes fails the read and so counts as not BMP.
  char head[2] = {};
  const bool bmp = in.read(head, 2) && head[0] == 'B' && head[1] == 'M';
  if (windowText == "Bitmap image is not valid" && !bmp)
    return said + "hint: " + picture.string() + " is not a BMP picture; give --convert to take it\n";
  return said;
}

// Goes from the highest byte down: 34 12 (hex) with count 2 gives 0x1234. A count above 4 would
// lose the high bytes, and at() throws past the end.
std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes.at(at + std::size_t(i));
  return value;
}

// Bits of value above the count bytes are dropped; count must not exceed 4, since a shift by 32 is
// undefined.
void PutLittle(std::vector<std::uint8_t>& bytes, std::size_t at, int count, std::uint32_t value) {
  for (int i = 0; i < count; ++i) bytes.at(at + std::size_t(i)) = std::uint8_t(value >> (8 * i));
}

// Unequal lengths fail the test but don't stop it; only the common length is then compared.
std::size_t DifferingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) differing += a[i] != b[i];
  return differing;
}

}  // namespace kittest
