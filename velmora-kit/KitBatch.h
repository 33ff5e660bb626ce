#pragma once
// velmora-kit export's work on each kit: what the window does for the same pictures and
// choices, through the same steps.

#include <QStringList>

#include <array>
#include <optional>
#include <string>

#include "kit/Fsh.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

struct ExportRequest {
  std::array<std::string, 3> Pictures;      // by KitImageType; empty when not given
  std::optional<KitImageType> OwnPalette;   // exported first with its own colours
  bool Convert = false;
  bool DryRun = false;
  bool Force = false;                       // export into a kit whose directory disagrees
};

// Exports into each kit in turn, a line for each on standard output, refusals on standard
// error. Stops after the kit in progress when a stop was asked for. True when every kit
// was done.
bool ExportKits(const ExportRequest& request, const QStringList& kits, Console& console);

}  // namespace kitcli
