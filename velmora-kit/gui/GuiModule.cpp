// The module of velmora-kit that holds what needs Qt Gui, loaded by the program when a
// command needs it.

#include <QGuiApplication>

#include <memory>

#include "velmora-kit/gui/GuiServices.h"
#include "velmora-kit/gui/ConvertPicture.h"
#include "velmora-kit/gui/KitImages.h"
#include "velmora-kit/gui/ReadIndexedPicture.h"

namespace {

std::unique_ptr<QGuiApplication>& Application() {
  static std::unique_ptr<QGuiApplication> application;
  return application;
}

void StartApplication(int& argc, char** argv) {
  // Qt draws the sheets and reads the fonts without any display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  Application() = std::make_unique<QGuiApplication>(argc, argv);
}

void StopApplication() { Application().reset(); }

std::vector<std::uint8_t> SlotPng(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  return kitgui::PngBytes(kitgui::SlotImage(kit, slot));
}

bool SheetPicture(const std::string& title, const std::vector<std::uint8_t>& kit, int zoom, const std::string& format,
                  std::vector<std::uint8_t>& picture, std::string& why) {
  return kitgui::PictureBytes(kitgui::DrawSheet(title, kit, zoom), format, picture, why);
}

const kitcli::GuiServices Services = {StartApplication, StopApplication, kitgui::ConvertPicture,
                                      kitgui::DecodeTrueColour, SlotPng, SheetPicture,
                                      kitgui::WritableFormats, kitgui::ReadIndexedPicture};

}  // namespace

extern "C" Q_DECL_EXPORT const kitcli::GuiServices* VelmoraKitGuiServices() { return &Services; }
