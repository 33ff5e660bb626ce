/*
 * Moves a file dialog's settings from the stored description through its fields into a request,
 * and the user's answer back into those fields. Loaded fills the fields from dynamic properties;
 * Execute reads them on every call, so setters called in between also take effect.
 */
#include "platform/widgets/Dialogs.h"

#include <QVariant>

#include "platform/widgets/QtSupport.h"

namespace {
constexpr const char* FilterProperty = "Filter";
constexpr const char* FilterIndexProperty = "FilterIndex";
constexpr const char* InitialDirProperty = "InitialDir";
constexpr const char* TitleProperty = "Title";
constexpr const char* AcceptCaptionProperty = "AcceptCaption";
}  // namespace

TCommonFileDialog::TCommonFileDialog(FileDialogKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  setFocusPolicy(Qt::NoFocus);
  // Hidden explicitly, since a child widget would otherwise appear along with its parent.
  hide();
}

bool TCommonFileDialog::Execute() {
  FileDialogRequest request;
  request.kind = kind_;
  request.title = title_;
  request.acceptCaption = acceptCaption_;
  request.filter = filter_;
  request.filterIndex = filterIndex_;
  request.initialDir = initialDir_;
  request.fileName = fileName_;
  const std::optional<FileDialogAnswer> answer = ShowFileDialog(request);
  // On cancel no field has changed, so the next Execute offers the earlier name and filter entry.
  if (!answer) return false;
  fileName_ = answer->fileName;
  filterIndex_ = answer->filterIndex;
  return true;
}

void TCommonFileDialog::Loaded() {
  // An unset property reads as an invalid QVariant and leaves its field alone: without
  // FilterIndex, filterIndex_ stays 1.
  if (const QVariant v = property(FilterProperty); v.isValid()) filter_ = FromQString(v.toString());
  if (const QVariant v = property(FilterIndexProperty); v.isValid()) filterIndex_ = v.toInt();
  if (const QVariant v = property(InitialDirProperty); v.isValid()) initialDir_ = FromQString(v.toString());
  if (const QVariant v = property(TitleProperty); v.isValid()) title_ = FromQString(v.toString());
  if (const QVariant v = property(AcceptCaptionProperty); v.isValid()) acceptCaption_ = FromQString(v.toString());
}
