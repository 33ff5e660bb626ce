#pragma once
// What velmora-kit needs Qt Gui for: decoding pictures other than the common 8-bit BMP,
// writing PNG files, drawing the sheet. They live in a module of their own that the program
// loads the first time a command needs one, so that the commands that draw nothing start on
// Qt Core alone. The module keeps no state of its own: what it does goes through the
// program's objects.

#include <cstdint>
#include <string>
#include <vector>

#include "image/GBitmap.h"
#include "kit/Fsh.h"
#include "kit/SmoothExport.h"

namespace kitcli {

// Why a picture of colours is refused where the values of a colour table are asked for.
inline const std::string NotIndexedText = OutcomeText(Refused(Problem::NotIndexed));

// What Qt's reader made of a picture's bytes.
enum class PictureRead {
  Indexed,     // a picture of a colour table, its values and table kept exactly
  NotIndexed,  // a picture, but of colours rather than of a colour table
  Unreadable,  // no picture Qt reads
};

struct GuiServices {
  // Makes the program's application a Qt Gui one, as drawing text needs; before any other.
  // StopApplication ends it, before the program returns.
  void (*StartApplication)(int& argc, char** argv);
  void (*StopApplication)();
  // Turns the bytes of any picture Qt reads (the file name, for messages) into an 8-bit BMP
  // file, of at most maxColours colours and dithered when asked, saying how many colours it
  // kept; false with the reason in the user's words.
  bool (*ConvertPicture)(const std::vector<std::uint8_t>& picture, const std::string& name, int maxColours, bool dither,
                         std::vector<std::uint8_t>& bmp, int& colours, std::string& why);
  // The true colours of any picture Qt reads, as the export scales them smoothly; false
  // with the reason in the user's words.
  bool (*DecodeTrueColour)(const std::vector<std::uint8_t>& picture, const std::string& name, TrueColourArt& art,
                           std::string& why);
  // A slot of the kit as an indexed PNG with the kit's palette.
  std::vector<std::uint8_t> (*SlotPng)(const std::vector<std::uint8_t>& kit, const KitSlot& slot);
  // The kit's sheet, titled title, its images enlarged zoom times, as a picture file of
  // format (one of SheetFormats); false with the writer's reason.
  bool (*SheetPicture)(const std::string& title, const std::vector<std::uint8_t>& kit, int zoom,
                       const std::string& format, std::vector<std::uint8_t>& picture, std::string& why);
  // The formats Qt writes, by their usual file extensions ("png", "jpg", ...).
  std::vector<std::string> (*SheetFormats)();
  // Reads the bytes of a picture (the file name, for messages) by Qt's readers into an 8-bit
  // record of its pixel values and colour table, as the file holds them; with the reason in
  // the user's words when it is no picture of a colour table.
  PictureRead (*ReadIndexedPicture)(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                    GBitmap& picture, std::string& why);
};

// The module's entry point, as the program looks it up.
inline constexpr const char* GuiModuleName = "velmora-kit-gui";
inline constexpr const char* GuiEntryPoint = "VelmoraKitGuiServices";

}  // namespace kitcli

// The entry point itself, for a program that links the module's code.
extern "C" const kitcli::GuiServices* VelmoraKitGuiServices();
