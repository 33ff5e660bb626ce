// Draws Velmora's window offscreen into a PNG file, for the README:
//   velmora_screenshot OUT.png [PICTURE.bmp [front|back|sleeve [bmp] [KIT.fsh]]]
// With a picture it is loaded through the load command; with a kit file it is also exported
// into that file (a copy: the file is changed), so the preview shows the processed picture.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/Unit1.h"
#include "app/Export.h"
#include "kit/Fsh.h"
#include "platform/widgets/Forms.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [PICTURE.bmp [front|back|sleeve [bmp] [KIT.fsh]]]\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string out = argv[1];
  std::string picture = argc > 2 ? argv[2] : "", type = argc > 3 ? argv[3] : "front";
  std::string source = argc > 4 ? argv[4] : "", kit = argc > 5 ? argv[5] : "";
  if (source != "bmp" && argc == 5) kit = source;  // the palette source may be left out

  Application->Initialize();
  Application->SetTitle("Velmora");
  // Answered here, after the application object put its real dialogs behind the seams.
  SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return IDOK;
  });
  SetFileDialogHandler([&](const FileDialogRequest& request) -> std::optional<FileDialogAnswer> {
    const std::string& name = request.kind == FileDialogKind::Open ? picture : kit;
    if (name.empty()) return std::nullopt;
    return FileDialogAnswer{name, 1};
  });

  Application->CreateForm(Form1);
  Form1->Show();
  if (!picture.empty()) {
    Form1->ComboBox1->SetItemIndex(type == "back"     ? int(KitImageType::Back)
                                   : type == "sleeve" ? int(KitImageType::Sleeve)
                                                      : int(KitImageType::Front));
    if (source == "bmp") Form1->RadioGroup1->SetItemIndex(int(PaletteSource::BmpPalette));
    Form1->BitBtn1->click();
    if (!kit.empty()) Form1->BitBtn3->click();
  }
  Application->ProcessMessages();
  const bool saved = Form1->SaveImage(out);
  if (!saved) std::fprintf(stderr, "Cannot write %s\n", out.c_str());
  Application->Terminate();
  Application->Run();
  return saved ? 0 : 1;
}
