#pragma once
// Conversions between the platform's plain values and Qt's, shared by the Qt-backed
// sources of platform/. Not for the window code.

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>

#include "platform/Graphics.h"

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQString(const QString& text) { return text.toStdString(); }

QColor ToQColor(TColor color);

// "Bitmaps|*.bmp|All files|*.*" as Qt's name filters: "Bitmaps (*.bmp)", "All files (*)".
QStringList QtNameFilters(const std::string& filter);

// The bitmap as a QImage for painting: Indexed8 with its table, or 24-bit colour.
QImage ToQImage(const TBitmap& bitmap);

// Installs Qt's message box, message dispatch and file dialog behind the seams.
void InstallQtSeams();
