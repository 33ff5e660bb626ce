// velmora-export: one picture into one kit through the engine's export, in the order
// velmora-kit export runs it, as a Windows console program without Qt. The tests run it
// under Wine and hold what it writes against velmora-kit, byte for byte.
//
//   velmora-export PICTURE KIT front|back|sleeve kit|bmp
//
// "kit" matches the picture to the kit's own colours (Existing FSH Palette); "bmp" gives the
// kit the picture's own (BMP Palette). Exit status 0 when written, 1 when refused or failed,
// 2 for a wrong command line.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ExportPlan.h"
#include "kit/LoadPicture.h"

// Last, and without its drawing part: windows.h makes macros of names that the engine's
// headers declare (MB_OK, IDOK), and its drawing part declares the BMP headers the engine
// declares itself.
#define WIN32_LEAN_AND_MEAN
#define NOGDI
#include <windows.h>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr const char* UsageText = "usage: velmora-export PICTURE KIT front|back|sleeve kit|bmp";
constexpr std::string_view KitColours = "kit";
constexpr std::string_view PictureColours = "bmp";

// The engine takes names in UTF-8; Windows hands the program UTF-16.
std::string Utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string bytes(std::size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
  bytes.pop_back();  // the closing zero
  return bytes;
}

int Fail(const std::string& subject, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", subject.c_str(), text.c_str());
  return ExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  const auto type = arguments.size() == 4
                        ? std::find(KitImageNames.begin(), KitImageNames.end(), arguments[2])
                        : KitImageNames.end();
  if (type == KitImageNames.end() || (arguments[3] != KitColours && arguments[3] != PictureColours)) {
    std::fprintf(stderr, "%s\n", UsageText);
    return ExitUsage;
  }
  const std::string& picture = arguments[0];
  const std::string& name = arguments[1];
  ExportRequest request;
  const auto image = KitImageType(type - KitImageNames.begin());
  request.Pictures[std::size_t(image)] = picture;
  if (arguments[3] == PictureColours) request.OwnPalette = image;

  KitWriteOrder order;
  order.Wait = {KitLockWaitMilliseconds, [&](const std::string& holder) {
    std::fprintf(stderr, "%s: waiting for %s to finish with it\n", name.c_str(),
                 holder.empty() ? "another program" : holder.c_str());
  }};
  const PictureLoader load = [](const std::string& file, PaletteSource, GBitmap& picked) {
    return LoadPicture(picked, file);
  };
  const ExportReport report =
      CommitExport(name, order, [&](const KitFile& kit) { return PlanExport(kit.Bytes, request, load); });
  const ExportPlan& plan = report.Plan;
  if (!report.Notice.empty()) std::fprintf(stderr, "%s\n", report.Notice.c_str());
  if (plan.PictureRefused) {
    if (!OutcomeText(report.Result).empty()) Fail(report.Subject, OutcomeText(report.Result));
    return Fail(name, OutcomeText(Refused(Problem::NotExportedUnusable, {report.Subject})));
  }
  if (report.Misplaced) return Fail(name, OutcomeText(Because(OutcomeKind::Refused, Problem::MisplacedNotExported,
                                                                   MisplacedProblem(*report.Misplaced))));
  if (!report.Result) return Fail(name, OutcomeText(report.Result));
  std::printf("%s: wrote %s\n", name.c_str(), plan.Described.c_str());
  if (!plan.Recoloured.empty())
    std::fprintf(stderr, "%s: %s\n", name.c_str(), RecolouredText(image, plan.Recoloured).c_str());
  return ExitDone;
}
