#pragma once
// velmora-kit export --watch: export again each time a picture has been saved.

#include <QStringList>

#include "velmora-kit/KitBatch.h"

namespace kitcli {

// An editor saves in steps (a new file renamed over the old one, or the file set to its
// size and filled in pieces): a picture is exported once it has kept the same size, time
// stamps and file for this long, never while it is still changing.
inline constexpr int WatchSettleMilliseconds = 500;
// How often the pictures are looked at, by their names: a picture whose folder was removed
// and made again is found there as well as one saved in place (the system's notices of
// changes end with the folder they were given for).
inline constexpr int WatchPollMilliseconds = 100;

// Exports, then again after each save until a stop is asked for; a picture that changed
// during an export is exported again once it has settled. The console's failures are those
// of the last export.
void WatchAndExport(const ExportOptions& request, const QStringList& kits, Console& console);

}  // namespace kitcli
