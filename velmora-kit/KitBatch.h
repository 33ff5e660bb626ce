#pragma once
// velmora-kit export's work on each kit: what the window does for the same pictures and
// choices, through the same steps.

#include <QStringList>

#include <optional>
#include <string>

#include "kit/ExportSteps.h"
#include "kit/KitWrite.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

struct ExportOptions {
  ExportRequest Steps;  // the pictures (their names' bytes), and whose colours the kit takes
  bool Convert = false;
  // --scale; none for the default: smooth for the pictures --convert converts, the window's
  // for 8-bit BMP pictures.
  std::optional<Scaling> Scale;
  KitWriteOrder Write;  // --dry-run, --force, --backup
};

// Exports into each kit in turn, a line for each on standard output, refusals on standard
// error, a summary after several. Stops after the kit in progress when a stop was asked
// for. True when every kit was done.
bool ExportKits(const ExportOptions& request, const QStringList& kits, Console& console);

}  // namespace kitcli
