#pragma once
// Drags and drops as the window system delivers them to a widget, for the Qt tests.

#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

namespace testsupport {

// What a file manager offers for files: the addresses, and the paths as text.
std::unique_ptr<QMimeData> UrlData(const QList<QUrl>& urls);
std::unique_ptr<QMimeData> TextData(const QString& text);

inline constexpr Qt::DropActions AnyDropAction = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

struct DropAnswer {
  bool dragTaken = false;  // the widget showed that it accepts the drag
  bool dropTaken = false;  // and took the drop (which is only made after a taken drag)
  Qt::DropAction action = Qt::IgnoreAction;
};

// Enters target with data and moves over it; whether target showed that it takes the drag.
bool DragOver(QWidget& target, const QMimeData& data, Qt::DropActions offered = AnyDropAction);
// Drops data on target, which took the drag last (Qt delivers no drop otherwise). The
// message loop does not run, so what the drop left for it waits.
DropAnswer Drop(QWidget& target, const QMimeData& data, Qt::DropActions offered = AnyDropAction);
// Drags over target and, if it took the drag, drops there; then lets the message loop run.
DropAnswer DragAndDrop(QWidget& target, const QMimeData& data, Qt::DropActions offered = AnyDropAction);

}  // namespace testsupport
