// A form takes one local file dropped on it and hands its name to the described handler;
// it refuses every other drop, and all drops when it has no handler or refuses them.

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestForm.h"
#include "tests/support/DropEvents.h"
#include "tests/support/TestSupport.h"
#include "ui_BadDropForm.h"

namespace {

std::unique_ptr<TTestForm> NewForm() {
  auto form = std::make_unique<TTestForm>(Application);
  form->AfterConstruction();
  return form;
}

QUrl Local(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

TEST(FileDrop, OnlyOneLocalFileOfferedAsACopyIsTakenAndHandedOver) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "a.bmp", {'B', 'M'});
  testsupport::WriteBytes(dir / "b.bmp", {'B', 'M'});
  const std::string a = (dir / "a.bmp").string(), gone = (dir / "gone.bmp").string();
  struct Case {
    const char* what;
    std::unique_ptr<QMimeData> data;
    Qt::DropActions offered;
    std::string handed;  // the name the handler gets; empty when refused
  };
  const Qt::DropActions anyAction = testsupport::AnyDropAction;
  Case cases[] = {
      {"one local file", testsupport::UrlData({Local(dir / "a.bmp")}), anyAction, a},
      // The load command says that it cannot open it.
      {"a file that is gone", testsupport::UrlData({Local(gone)}), Qt::CopyAction, gone},
      {"two files", testsupport::UrlData({Local(dir / "a.bmp"), Local(dir / "b.bmp")}), anyAction, ""},
      {"a folder", testsupport::UrlData({Local(dir.Path())}), anyAction, ""},
      {"a remote address", testsupport::UrlData({QUrl("http://pictures.invalid/a.bmp")}), anyAction, ""},
      {"text naming the file", testsupport::TextData(QString::fromStdString(a)), anyAction, ""},
      {"no data", std::make_unique<QMimeData>(), anyAction, ""},
      // Taken as a move, the file manager would delete the file.
      {"only a move", testsupport::UrlData({Local(dir / "a.bmp")}), Qt::MoveAction, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = NewForm();
    const std::size_t before = form->calls.size();
    const testsupport::DropAnswer answer = testsupport::DragAndDrop(*form, *c.data, c.offered);
    const bool taken = !c.handed.empty();
    EXPECT_EQ(answer.dragTaken, taken);
    EXPECT_EQ(answer.dropTaken, taken);
    if (taken) {
      EXPECT_EQ(answer.action, Qt::CopyAction);
      ASSERT_EQ(form->calls.size(), before + 1);
      EXPECT_EQ(form->calls.back(), "FormDropFile:TestForm:" + c.handed);
    } else {
      EXPECT_EQ(form->calls.size(), before);
    }
  }
}

TEST(FileDrop, AFileDroppedOnAControlReachesTheForm) {
  testsupport::TempDir dir;
  const auto data = testsupport::UrlData({Local(dir / "a.bmp")});
  auto form = NewForm();
  for (QWidget* control : {static_cast<QWidget*>(form->Image1), static_cast<QWidget*>(form->ComboBox1)}) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(testsupport::DragAndDrop(*control, *data).dropTaken);
    EXPECT_EQ(form->calls.back(), "FormDropFile:TestForm:" + (dir / "a.bmp").string());
    form->calls.pop_back();
  }
}

TEST(FileDrop, WithoutAHandlerNothingIsTaken) {
  testsupport::TempDir dir;
  auto form = NewForm();
  EXPECT_TRUE(form->acceptDrops());
  form->SetOnDropFile({});
  EXPECT_FALSE(form->acceptDrops());
  const std::size_t before = form->calls.size();
  EXPECT_FALSE(testsupport::DragAndDrop(*form, *testsupport::UrlData({Local(dir / "a.bmp")})).dragTaken);
  EXPECT_EQ(form->calls.size(), before);
}

// The file manager waits for the drop to end; a message box shown in the middle of it
// would leave it hanging.
TEST(FileDrop, TheHandlerRunsAfterTheDropHasEnded) {
  testsupport::TempDir dir;
  const auto data = testsupport::UrlData({Local(dir / "a.bmp")});
  auto form = NewForm();
  const std::size_t before = form->calls.size();
  ASSERT_TRUE(testsupport::DragOver(*form, *data));
  ASSERT_TRUE(testsupport::Drop(*form, *data).dropTaken);
  EXPECT_EQ(form->calls.size(), before);
  QApplication::processEvents();
  ASSERT_EQ(form->calls.size(), before + 1);
  EXPECT_EQ(form->calls.back(), "FormDropFile:TestForm:" + (dir / "a.bmp").string());

  // A form gone before then is not called.
  ASSERT_TRUE(testsupport::DragOver(*form, *data));
  ASSERT_TRUE(testsupport::Drop(*form, *data).dropTaken);
  form.reset();
  QApplication::processEvents();
}

// Refused too is the drop of a drag taken before the form began to refuse.
TEST(FileDrop, NothingIsTakenWhileTheFormRefusesDrops) {
  testsupport::TempDir dir;
  const auto data = testsupport::UrlData({Local(dir / "a.bmp")});
  auto form = NewForm();
  const std::size_t before = form->calls.size();
  form->allowDrop = false;
  EXPECT_FALSE(testsupport::DragOver(*form, *data));
  form->allowDrop = true;
  ASSERT_TRUE(testsupport::DragOver(*form, *data));
  form->allowDrop = false;
  EXPECT_FALSE(testsupport::Drop(*form, *data).dropTaken);
  QApplication::processEvents();
  EXPECT_EQ(form->calls.size(), before);

  form->allowDrop = true;
  EXPECT_TRUE(testsupport::DragAndDrop(*form, *data).dropTaken);
  EXPECT_EQ(form->calls.size(), before + 1);
}

class TBadDropForm : public TForm, public Ui::TBadDropForm {
public:
  explicit TBadDropForm(TComponent* Owner) : TForm(Owner) { LoadDescription(this); }
  void FormCreate(TObject*) {}
  BEGIN_HANDLERS(TBadDropForm)
    HANDLER(FormCreate)
  END_HANDLERS
};

TEST(FileDrop, AHandlerThatTakesNoFileNameIsRefused) {
  try {
    TBadDropForm form(Application);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("\"FormCreate\""), std::string::npos) << e.Message();
  }
}

}  // namespace
