#pragma once
// velmora-kit export --watch: export again each time a picture has been saved.

#include <QStringList>

#include "velmora-kit/KitBatch.h"

namespace kitcli {

// An editor saves in steps (a new file renamed over the old one, the file set to its size
// and filled in pieces, or written through a memory map, which may leave its time stamps
// alone): a picture is exported only once it has kept the same file, size, time stamps and
// contents for WatchQuietMilliseconds and reads as a whole picture, or has kept them for
// WatchLongQuietMilliseconds whatever it holds (the export then says what is wrong with
// it). The first export waits so too.
inline constexpr int WatchQuietMilliseconds = 1500;
inline constexpr int WatchLongQuietMilliseconds = 4000;
// How often the pictures are looked at, by their names: a picture whose folder was removed
// and made again is found there as well as one saved in place (the system's notices of
// changes end with the folder they were given for).
inline constexpr int WatchPollMilliseconds = 100;
// How often their contents are read again while their stamps stay the same.
inline constexpr int WatchReadMilliseconds = 500;

// Exports once every picture has settled, then again after each save until a stop is asked
// for; a picture that changed during an export is exported again once it has settled. The
// console's failures are those of the last export.
void WatchAndExport(const ExportOptions& request, const QStringList& kits, Console& console);

}  // namespace kitcli
