/*
 * Reduces a drag's data to a single local file name, or nothing.
 */
#include "platform/widgets/FileDrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "platform/gui/QtConvert.h"

std::optional<std::string> DroppedFile(const QMimeData& data) {
  if (!data.hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data.urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  const QString path = urls.front().toLocalFile();
  // isDir is false for a path that does not exist, so such a name passes.
  if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
  return FromQString(path);
}
