#pragma once
// What the Qt Widgets sources of platform/ share: the dialogs' filter form and the real
// handlers behind the seams. Not for the window code.

#include <QStringList>

#include <string>

#include "platform/gui/QtConvert.h"

// "Bitmaps|*.bmp|All files|*.*" as Qt's name filters: "Bitmaps (*.bmp)", "All files (*)".
QStringList QtNameFilters(const std::string& filter);

// Installs Qt's message box, message dispatch, file dialog and picture decoder behind the
// seams.
void InstallQtSeams();
