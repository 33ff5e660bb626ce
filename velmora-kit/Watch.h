#pragma once
// velmora-kit export --watch: export again each time a picture changes on disk.

#include <QStringList>

#include "velmora-kit/KitBatch.h"

namespace kitcli {

// Exports, then again on each change until a stop is asked for; a change that arrives
// during an export waits for it. The console's failures are those of the last export.
void WatchAndExport(const ExportOptions& request, const QStringList& kits, Console& console);

}  // namespace kitcli
