#pragma once
// The window beside the command line: the same pictures exported through its buttons, so
// that a test can hold velmora-kit's result against the window's.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/WindowTestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {

// One click of "To &FSH" after loading picture.
struct WindowStep {
  std::filesystem::path picture;
  PaletteSource source;
  KitImageType type;
};

class CliAndWindow : public apptest::WindowTest {
protected:
  // Loads each picture and exports it into kit in turn, as a user of the window would;
  // fails the test on any message.
  void ExportInWindow(const std::filesystem::path& kit, const std::vector<WindowStep>& steps) {
    for (const WindowStep& step : steps) {
      Load(step.picture);
      Export(kit, step.source, static_cast<int>(step.type));
    }
    EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
    boxes.shown.clear();
  }

  // What the window says when it loads picture, a line each; whether it holds it as the
  // working picture afterwards in holds.
  std::vector<std::string> WindowLoadMessages(const std::filesystem::path& picture, bool& holds) {
    boxes.shown.clear();
    Load(picture);
    std::vector<std::string> texts;
    for (const auto& shown : boxes.shown) texts.push_back(shown.text);
    boxes.shown.clear();
    holds = form->WorkImage.Pixels != nullptr;
    return texts;
  }

  // What the window says when it is asked to export into kit; none when it exports.
  std::vector<std::string> WindowExportMessages(const std::filesystem::path& kit, PaletteSource source) {
    boxes.shown.clear();
    Export(kit, source, static_cast<int>(KitImageType::Front));
    std::vector<std::string> texts;
    for (const auto& shown : boxes.shown) texts.push_back(shown.text);
    boxes.shown.clear();
    return texts;
  }
};

inline std::filesystem::path Good(const std::string& name) {
  return testsupport::Fixture("bmpsuite/g/" + name);
}

}  // namespace kittest
