#pragma once
// The commands of velmora-kit. Each takes its arguments without the program's name, its
// own name first, and returns the exit status.

#include <QStringList>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

int RunInfo(const QStringList& arguments, Console& console);
int RunExtract(const QStringList& arguments, Console& console);
int RunPalette(const QStringList& arguments, Console& console);
int RunShow(const QStringList& arguments, Console& console);
int RunExport(const QStringList& arguments, Console& console);

}  // namespace kitcli
