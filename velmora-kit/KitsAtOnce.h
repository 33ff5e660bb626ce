#pragma once
// A command's work on several kits at once, on the machine's cores, reported as if done one
// after the other: each kit's lines are held until the kits before it have been reported.

#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

#include "velmora-kit/CommandLine.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/HeldOutput.h"

namespace kitcli {

// Kits that name one file (by the same name, another, a symbolic or a hard link) share a
// turn, as does a kit named as another's simple backup ("KIT~"); each kit's index in kits is
// its turn's first kit's. Names that are no file's are told apart by themselves.
std::vector<std::size_t> TurnsOfKits(const QStringList& kits);

// As EachKit, with work given the kit's own held console: the first kit alone, then the
// others in their order on as many threads as the machine has cores, where a kit that names
// the same file as one before it waits until that one is done. Once a stop is asked for,
// the kits in progress are finished and no other is begun.
bool EachKitAtOnce(const QStringList& kits, const BatchWords& words, Console& console,
                   const std::function<bool(const QString& kit, HeldConsole& held)>& work);

}  // namespace kitcli
