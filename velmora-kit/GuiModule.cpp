/*
 * Loads the Gui library when Gui is first called and keeps its services in one static pointer for
 * later calls. SetProgramFolder has to run before that, since the places searched are built from
 * the folder it stores. After ProvideGui has set a pointer, Gui returns it and loads nothing.
 */
#include "velmora-kit/GuiModule.h"

#include <QLibrary>

#include <filesystem>
#include <system_error>

#include "platform/Outcome.h"

#ifndef VELMORA_GUI_MODULE_DIR
#define VELMORA_GUI_MODULE_DIR "../lib/velmora"
#endif

namespace kitcli {

namespace {

// Returned by reference so that ProvideGui can assign through it.
const GuiServices*& Provided() {
  static const GuiServices* services = nullptr;
  return services;
}

std::filesystem::path& ProgramFolderSlot() {
  static std::filesystem::path folder;
  return folder;
}

// Beside the program in a build; where the installation puts it, relative to the program.
std::vector<std::filesystem::path> ModulePlaces() {
  const std::filesystem::path& bin = ProgramFolderSlot();
  return {bin / "gui", bin, bin / VELMORA_GUI_MODULE_DIR};
}

}  // namespace

void SetProgramFolder(const char* argv0) {
  std::error_code error;
  // Symbolic links are resolved, so a link elsewhere to the program still leads to the module
  // beside the real file.
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  ProgramFolderSlot() = self.parent_path();
}

const GuiServices* Gui(std::string& why) {
  if (Provided()) return Provided();
  using Entry = const GuiServices* (*)();
  QString reasons;
  for (const std::filesystem::path& place : ModulePlaces()) {
    // Destroying a QLibrary does not unload the library, so the services stay valid after module
    // is gone.
    QLibrary module(QString::fromStdString((place / GuiModuleName).string()));
    if (!module.load()) {
      if (reasons.isEmpty()) reasons = module.errorString();
      continue;
    }
    if (const auto entry = reinterpret_cast<Entry>(module.resolve(GuiEntryPoint))) {
      ProvideGui(entry());
      return Provided();
    }
    // A library that loads but lacks the entry point replaces an earlier load error; later load
    // errors do not replace it.
    reasons = module.errorString();
  }
  why = OutcomeText(Failed(Problem::GuiModuleMissing, {GuiModuleName, reasons.toStdString()}));
  return nullptr;
}

void ProvideGui(const GuiServices* services) {
  Provided() = services;
}

}  // namespace kitcli
