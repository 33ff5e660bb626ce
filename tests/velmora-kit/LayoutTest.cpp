// One 8-bit picture stored in every layout a BMP file may give it (a gap before the pixels,
// OS/2 1.x and 2.x headers, size fields of 0) exports, unconverted, to the same kit, in the
// window and on the command line.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/WindowSide.h"

namespace kittest {
namespace {

class Layouts : public CliAndWindow {};

std::filesystem::path Made(const std::string& name) { return testsupport::Fixture("made/bmp/" + name); }

TEST_F(Layouts, EveryLayoutOfOnePictureExportsAlike) {
  const auto plain = KitCopy("plain.fsh");
  const KitRun common = RunKit({"export", "--front", Made("pal8-sz0.bmp").string(), "--palette", "front", plain.string()});
  ASSERT_EQ(common.status, 0) << Shown(common);
  for (const char* name : {"pal8offs.bmp", "pal8os2v2.bmp", "pal8os2v2-sz.bmp", "pal8os2-offs.bmp"}) {
    SCOPED_TRACE(name);
    const auto kit = KitCopy(std::string(name) + ".fsh");
    const auto windowKit = KitCopy(std::string(name) + "-window.fsh");
    const KitRun run = RunKit({"export", "--front", Made(name).string(), "--palette", "front", kit.string()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    ExportInWindow(windowKit, {{Made(name), PaletteSource::BmpPalette, KitImageType::Front}});
    EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(plain));
    EXPECT_EQ(testsupport::ReadBytes(windowKit), testsupport::ReadBytes(plain));
  }
}

}  // namespace
}  // namespace kittest
