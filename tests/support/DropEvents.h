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

struct DropAnswer {
  bool dragTaken = false;  // the widget showed that it accepts the drag
  bool dropTaken = false;  // and took the drop (which is only made after a taken drag)
  Qt::DropAction action = Qt::IgnoreAction;
};

// Enters target with data, moves over it and, if it took the drag, drops there.
DropAnswer DragAndDrop(QWidget& target, const QMimeData& data,
                       Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

// A drop with no drag over target before it, as when the drag was taken before the target
// began to refuse; whether target took it.
bool DropOnly(QWidget& target, const QMimeData& data, Qt::DropActions offered = Qt::CopyAction);

}  // namespace testsupport
