/*
 * Makes drag data and sends Qt's drag events straight to a widget, without a real pointer.
 * DragAndDrop chains the steps: enter and move first, the drop only if both were accepted, then
 * the pending events.
 */
#include "tests/support/DropEvents.h"

#include <QApplication>
#include <QDropEvent>
#include <QWidget>

namespace testsupport {

std::unique_ptr<QMimeData> UrlData(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  QStringList paths;
  for (const QUrl& url : urls) paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
  data->setText(paths.join(QLatin1Char('\n')));
  return data;
}

std::unique_ptr<QMimeData> TextData(const QString& text) {
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  return data;
}

bool DragOver(QWidget& target, const QMimeData& data, Qt::DropActions offered) {
  const QPoint at = target.rect().center();
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  // The move starts with the answer to the enter event, so a widget that handles only the enter
  // keeps its acceptance, while one that handles moves can still refuse.
  move.setAccepted(enter.isAccepted());
  QApplication::sendEvent(&target, &move);
  return enter.isAccepted() && move.isAccepted();
}

DropAnswer Drop(QWidget& target, const QMimeData& data, Qt::DropActions offered) {
  QDropEvent drop(target.rect().center(), offered, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  DropAnswer answer;
  // Taken for granted here, not checked: calling Drop directly presumes an earlier accepted
  // DragOver.
  answer.dragTaken = true;
  answer.dropTaken = drop.isAccepted();
  answer.action = drop.dropAction();
  return answer;
}

DropAnswer DragAndDrop(QWidget& target, const QMimeData& data, Qt::DropActions offered) {
  // A refused drag returns the default answer: nothing taken, IgnoreAction.
  if (!DragOver(target, data, offered)) return {};
  const DropAnswer answer = Drop(target, data, offered);
  QApplication::processEvents();
  return answer;
}

}  // namespace testsupport
