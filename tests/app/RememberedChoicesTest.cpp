// What the window keeps between runs: the folder of the last picture and the last kit, in
// the user's config folder under the program's name, written when the window closes.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

class RememberedChoices : public WindowTest {
protected:
  // A new run of the program: a fresh window, whose dialogs start as the last run left them.
  void NextRun() {
    form = std::make_unique<TForm1>(Application);
    form->AfterConstruction();
  }
  // The user closes the window.
  void CloseWindow() {
    form->Show();
    form->Close();
    ASSERT_FALSE(form->isVisible());
  }
  // The folder and name the load and kit dialogs start with now; both dialogs cancelled.
  std::pair<FileDialogRequest, FileDialogRequest> DialogsStart() {
    dialogs.Cancel();
    form->BitBtn1->click();
    const FileDialogRequest load = dialogs.requests.back();
    // The kit dialog opens only for a picture.
    form->OpenPicture(testsupport::Fixture(Pal8).string());
    dialogs.Cancel();
    form->BitBtn3->click();
    return {load, dialogs.requests.back()};
  }
};

TEST_F(RememberedChoices, TheLastPicturesFolderAndTheLastKitComeBackInTheNextRun) {
  const auto pictures = dir / "pictures";
  std::filesystem::create_directory(pictures);
  const auto picture = dir.Copy(Pal8, "pictures/front.bmp");
  const auto kit = KitCopy("home.fsh");
  Load(picture);
  Export(kit, PaletteSource::ExistingFshPalette, static_cast<int>(KitImageType::Front));
  ASSERT_TRUE(boxes.shown.empty()) << ShownMessages();
  CloseWindow();
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "settings" / "velmora" / "velmora.conf"));

  NextRun();
  EXPECT_EQ(form->OpenDialog1->InitialDir(), pictures.string());
  EXPECT_EQ(form->SaveDialog1->FileName(), kit.string());
  const auto [load, kitDialog] = DialogsStart();
  EXPECT_EQ(load.initialDir, pictures.string());
  EXPECT_EQ(load.fileName, "") << "the folder is kept, not the picture";
  EXPECT_EQ(kitDialog.fileName, kit.string());
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();

  // A run that chose no kit keeps the last one; its picture's folder is the one kept now.
  CloseWindow();
  NextRun();
  EXPECT_EQ(form->OpenDialog1->InitialDir(), testsupport::Fixture(Pal8).parent_path().string());
  EXPECT_EQ(form->SaveDialog1->FileName(), kit.string());

  // A run that chose nothing at all keeps both.
  CloseWindow();
  NextRun();
  EXPECT_EQ(form->OpenDialog1->InitialDir(), testsupport::Fixture(Pal8).parent_path().string());
  EXPECT_EQ(form->SaveDialog1->FileName(), kit.string());
}

TEST_F(RememberedChoices, AWindowThatNeverClosedKeepsNothing) {
  Load(testsupport::Fixture(Pal8));
  NextRun();
  EXPECT_EQ(form->OpenDialog1->InitialDir(), "e:\\devavod");
  EXPECT_EQ(form->SaveDialog1->FileName(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "settings"));
}

}  // namespace
}  // namespace apptest
