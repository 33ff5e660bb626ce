#pragma once
// The open and save dialogs. Execute goes through the file dialog seam (platform/Seams.h),
// behind which the application object puts Qt's file dialog.

#include <QWidget>

#include <string>

#include "platform/widgets/Controls.h"
#include "platform/Seams.h"

// Hidden: it has no window of its own until Execute.
class TCommonFileDialog : public QWidget, public TDescribed {
public:
  TCommonFileDialog(FileDialogKind kind, QWidget* parent);

  // "Name|pattern|Name|pattern"; several patterns of one entry are separated by ';'.
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  // 1-based entry of the filter that is active.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // The text of the button that confirms the choice; empty for the platform's own ("Open",
  // "Save").
  const std::string& AcceptCaption() const { return acceptCaption_; }
  void SetAcceptCaption(const std::string& caption) { acceptCaption_ = caption; }

  // Shows the modal dialog: true with FileName set on confirm, false on cancel. The name
  // and the filter entry are kept for the next use.
  bool Execute();

  // Takes Filter, FilterIndex, InitialDir, Title and AcceptCaption from the stored
  // description.
  void Loaded() override;

private:
  FileDialogKind kind_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string initialDir_;
  std::string fileName_;
  std::string title_;
  std::string acceptCaption_;
};

// Accepts a typed name of a file that does not exist.
class TOpenDialog : public TCommonFileDialog {
public:
  explicit TOpenDialog(QWidget* parent = nullptr) : TCommonFileDialog(FileDialogKind::Open, parent) {}
};

// Asks no confirmation when the chosen file exists.
class TSaveDialog : public TCommonFileDialog {
public:
  explicit TSaveDialog(QWidget* parent = nullptr) : TCommonFileDialog(FileDialogKind::Save, parent) {}
};
