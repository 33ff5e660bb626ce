#pragma once
// Conversions between the platform's plain values and Qt's, for the Qt-backed sources of
// platform/ and for the programs that hand pictures to Qt's writers. Needs Qt Gui only.

#include <QColor>
#include <QImage>
#include <QString>

#include <string>

#include "platform/graphics/Graphics.h"

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQString(const QString& text) { return text.toStdString(); }

QColor ToQColor(TColor color);

// The bitmap as a QImage for painting: Indexed8 with its table, or 24-bit colour.
QImage ToQImage(const TBitmap& bitmap);
