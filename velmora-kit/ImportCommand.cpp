// velmora-kit import: pictures back into a kit's slots exactly as they are, such as the
// edited images of an extract.

#include <QDir>

#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "image/BitmapRows.h"
#include "kit/FshDirectory.h"
#include "kit/KitImport.h"
#include "platform/FileStream.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/KitWriting.h"
#include "velmora-kit/PictureFiles.h"

namespace kitcli {

namespace {

// The kinds of file extract writes, as --from finds them.
const std::vector<std::string> PictureExtensions = {".bmp", ".png"};

// Filled in two steps: File and Slots when the picture is listed, from the folder or the command
// line, then Picture and Slot by ReadImports. The write relies on Slot being set in all of them,
// which holds because RunImport stops when ReadImports refuses any.
struct Import {
  std::string File;
  std::vector<KitSlot> Slots;  // where it may go: the slot its name says, or those the options leave
  std::optional<KitSlot> Slot;  // where it goes
  GBitmap Picture;
};

// In a list: a picture record does not move, so each import is made where it stays.
using Imports = std::list<Import>;

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// "a, b and c"
std::string Listed(const std::vector<std::string>& items, const char* last = " and ") {
  std::string text;
  // The word in last comes only before the final item, so a single item stands alone. Passing ", "
  // as last gives a plain comma list, as the report of a write uses.
  for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
  return text;
}

// An empty image or level sets no limit. With both empty the result is the whole of KitLayout,
// which NoSlot recognises by its size.
std::vector<KitSlot> ChosenSlots(const QString& image, const QString& level) {
  std::vector<KitSlot> candidates;
  for (const KitSlot& slot : KitLayout)
    if ((image.isEmpty() || image.toStdString() == KitImageNames[std::size_t(slot.Type)]) &&
        (level.isEmpty() || level.toInt() == slot.Level))
      candidates.push_back(slot);
  return candidates;
}

// Why a picture of this size goes into none of the slots.
Outcome NoSlot(const GBitmap& picture, const std::vector<KitSlot>& candidates) {
  const std::string size = Size(PictureWidth(picture), PictureHeight(picture));
  // As many candidates as KitLayout has slots means that no option narrowed the choice, so the
  // message gives the sizes in general. Otherwise it names just the slots that were possible, with
  // their sizes.
  if (candidates.size() == KitLayout.size()) return Refused(Problem::ImportNoSlot, {size, SlotSizes()});
  std::vector<std::string> named;
  for (const KitSlot& slot : candidates)
    named.push_back(KitSlotName(slot) + " (" + Size(int(slot.Width), int(slot.Height)) + ")");
  return Refused(Problem::ImportNoSlotOf, {size, Listed(named, " or ")});
}

// The pictures of the folder named as extract names them, each for its slot; false after
// saying why there are none to take.
bool PicturesIn(const std::string& folder, Imports& imports, Console& console) {
  // Passed to the filesystem calls so that they do not throw. Its value is not looked at: a path
  // that cannot be examined counts as not there.
  std::error_code error;
  const std::filesystem::path dir = FileSystemPath(folder);
  if (!std::filesystem::is_directory(dir, error)) {
    const bool exists = std::filesystem::exists(dir, error);
    Fail(console, folder, OutcomeText(Because(OutcomeKind::Refused, Problem::NotImported,
                                              Refused(exists ? Problem::ImportNotAFolder : Problem::ImportNoFolder))));
    return false;
  }
  std::vector<std::string> found;
  // Goes through the slots and not through the folder's entries, so the imports come in the
  // layout's order and files of other names are ignored.
  for (const KitSlot& slot : KitLayout) {
    std::vector<std::string> files;
    for (const std::string& extension : PictureExtensions) {
      const std::filesystem::path file = dir / (KitSlotName(slot) + extension);
      // symlink_status does not follow a link, so a link whose target is gone still counts as
      // found. It then reaches ReadPicture under its name instead of being left out without a
      // word.
      if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) files.push_back(FileSystemName(file));
    }
    // With both front-100x100.bmp and front-100x100.png in the folder nothing tells which one is
    // meant, so the whole import is refused instead of one being preferred.
    if (files.size() > 1) {
      Fail(console, folder, OutcomeText(Because(OutcomeKind::Refused, Problem::NotImported,
                                                Refused(Problem::ImportTwoForSlot, {Listed(files), KitSlotName(slot)}))));
      return false;
    }
    if (files.empty()) continue;
    // The file's name settles its only candidate slot. Whether the picture really has that slot's
    // size is found out in ReadImports.
    Import& import = imports.emplace_back();
    import.File = files[0];
    import.Slots = {slot};
    found.push_back(FileSystemName(FileSystemPath(files[0]).filename()));
  }
  if (imports.empty()) {
    Fail(console, folder, OutcomeText(Because(OutcomeKind::Refused, Problem::NotImported,
                                              Refused(Problem::ImportNothingNamed, {KitSlotName(KitLayout.front()),
                                                                                    KitSlotName(KitLayout.back())}))));
    return false;
  }
  Say(console, folder + ": found " + Listed(found));
  return true;
}

// Reads each picture and finds its slot; the pictures that cannot be taken, each reported.
std::vector<std::string> ReadImports(Imports& imports, bool convert, bool levels, Console& console) {
  // A refused picture does not end the loop, so one run reports all the pictures that need
  // attention. An empty result is the caller's leave to write.
  std::vector<std::string> refused;
  for (Import& import : imports) {
    if (!ReadPicture(import.File, {convert, true}, import.Picture, console)) {
      refused.push_back(import.File);
      continue;
    }
    const int width = PictureWidth(import.Picture), height = PictureHeight(import.Picture);
    Note(console, import.File, "read, " + Size(width, height) + ", " + std::to_string(PictureColours(import.Picture)) +
                                   " colours in its table");
    // The size alone decides among the candidates: 64 x 48 goes to sleeve-64x48 if that slot is
    // allowed. There is no break, so the candidates must differ in size; of two alike the last
    // would win.
    for (const KitSlot& slot : import.Slots)
      if (int(slot.Width) == width && int(slot.Height) == height) import.Slot = slot;
    Outcome why;
    if (!import.Slot) {
      why = NoSlot(import.Picture, import.Slots);
    } else if (levels && import.Slot->Level != 0) {
      // The smaller levels are to be made from this picture, so with --levels it has to fill a
      // level 0 slot itself.
      why = Refused(Problem::ImportNotLevelZero, {KitSlotName(*import.Slot)});
    } else {
      // Looks only at the imports before this one, so of two pictures for the same slot the first
      // keeps it and the second is refused. The offset in the kit tells slots apart. A picture
      // refused earlier has no Slot and does not block a later one.
      for (const Import& other : imports) {
        if (&other == &import) break;
        if (other.Slot && other.Slot->Offset == import.Slot->Offset)
          why = Refused(Problem::ImportTakenAlready, {other.File, KitSlotName(*import.Slot)});
      }
    }
    if (why) continue;
    Fail(console, import.File, OutcomeText(Because(OutcomeKind::Refused, Problem::NotImported, why)));
    import.Slot.reset();
    refused.push_back(import.File);
  }
  return refused;
}

// Works in three stages: the options are checked, the pictures are listed and all of them read,
// and only then is the kit opened for writing. One unusable picture therefore stops the command
// before WriteIntoKit is called, and the kit keeps its bytes.
int RunImport(const Command& command, const QCommandLineParser& parser, Console& console) {
  const auto imageName = Choice(parser, command, "image", console);
  const auto levelName = Choice(parser, command, "level", console);
  if (!imageName || !levelName) return ExitUsage;
  const auto order = KitWriteOrderOf(parser, command, console);
  if (!order) return ExitUsage;
  // The first positional argument is the command's own word, import.
  const QStringList operands = parser.positionalArguments().mid(1);
  const bool fromFolder = parser.isSet("from");
  const bool levels = parser.isSet("levels");
  if (operands.isEmpty()) return UsageError(command, "no kit file given", console);
  // The last operand is the kit and those before it are pictures: "a.bmp b.bmp home.fsh" writes
  // two pictures into home.fsh. A single operand leaves the pictures empty, which only --from
  // allows.
  const std::string kit = FileBytes(operands.last());
  const QStringList pictures = operands.mid(0, operands.size() - 1);
  // The kit is changed in place, so it has to be a file that can be written back.
  if (kit == "-") return UsageError(command, "import writes into a kit file: '-' (standard input) is not one", console);
  if (fromFolder && !pictures.isEmpty())
    return UsageError(command, "--from takes the pictures of its folder: give no PICTURE with it", console);
  if (fromFolder && (!imageName->isEmpty() || !levelName->isEmpty() || levels))
    return UsageError(command, "--from takes each picture into the slot its name says: --image, --level and "
                               "--levels go with pictures given by name", console);
  if (!fromFolder && pictures.isEmpty()) return UsageError(command, "give PICTURE... KIT, or --from DIR KIT", console);
  // --level 0 together with --levels is let through, since it asks for the same thing.
  if (levels && !levelName->isEmpty() && *levelName != "0")
    return UsageError(command, "--levels fills levels 1 and 2 from a picture of level 0, not of --level " +
                                   levelName->toStdString(), console);

  Imports imports;
  if (fromFolder) {
    const std::string folder = FileBytes(parser.value("from"));
    if (!PicturesIn(folder, imports, console)) {
      // PicturesIn has already said what is wrong with the folder; this second message is about
      // the kit, which is left as it was because of it.
      Fail(console, kit, OutcomeText(Refused(Problem::NotDoneUnusable, {"Not imported", folder})));
      return Status(console);
    }
  } else {
    // All the pictures share one set of candidates and their sizes tell them apart, so --image
    // front can take a picture for each of its levels in one command.
    const std::vector<KitSlot> candidates = ChosenSlots(*imageName, *levelName);
    for (const QString& picture : pictures) {
      Import& import = imports.emplace_back();
      import.File = FileBytes(picture);
      import.Slots = candidates;
    }
  }
  // The pictures are read before the kit is touched, and the message about the kit lists all the
  // refused ones by name.
  if (const std::vector<std::string> refused = ReadImports(imports, parser.isSet("convert"), levels, console);
      !refused.empty()) {
    Fail(console, kit, OutcomeText(Refused(Problem::NotDoneUnusable, {"Not imported", Listed(refused)})));
    return Status(console);
  }

  // Filled by the function below and read after WriteIntoKit returns. The function appends to it,
  // so it counts on being run once for a write.
  std::vector<std::string> written;
  const KitWriteReport report = WriteIntoKit(
      kit, OrderFor(kit, Writing(*order, KitWriter::Import), console),
      [&](const KitFile&, std::vector<std::uint8_t>& result, std::vector<KitRange>& writes) {
        // The kit as it was found. The ranges are all made against this copy and applied only
        // after the loop, so no picture is matched to bytes that another one has changed, and the
        // order of the pictures does not alter their colours.
        const std::vector<std::uint8_t> found = result;
        for (const Import& import : imports) {
          const KitSlot& slot = *import.Slot;
          // Only the message depends on this test: ImportRange is called in both cases and gets
          // the same kit bytes.
          if (!HasKitPalette(import.Picture, found))
            Say(console, import.File + ": its colour table is not the kit's palette: its colours are matched to the "
                                       "kit range");
          // Known to be level 0 only with --levels, where ReadImports has refused the others;
          // without it this is the range of whichever level the picture fills.
          const KitRange levelZero = ImportRange(import.Picture, slot, found);
          writes.push_back(levelZero);
          written.push_back(KitSlotName(slot));
          if (!levels) continue;
          // Made from the range just built and not from the picture, so the smaller levels start
          // from pixel values that already fit the kit's palette.
          for (KitRange& level : SmallerLevels(levelZero, slot)) writes.push_back(std::move(level));
          for (const KitSlot& smaller : KitSlots(slot.Type))
            if (smaller.Level != 0) written.push_back(KitSlotName(smaller));
        }
        // The new bytes go into result and the same ranges stay in writes for the caller. Both
        // have to describe the same change, so a range must not be applied without being listed.
        for (const KitRange& range : writes) ApplyKitRange(result, range);
        return Done();
      });
  SayKitWrite(kit, report, Listed(written, ", "), order->DryRun, {"Not imported", "import"}, console);
  return Status(console);
}

}  // namespace

// RunImport looks the options up by the long names given here, so a renamed option has to be
// changed in both places. The choices of --image come from KitImageChoices(), while ChosenSlots
// compares with KitImageNames, so the two lists must spell the images alike.
const Command& ImportCommand() {
  static const Command command = {
      "import",
      "[--image front|back|sleeve] [--level 0|1|2] [--levels] [--from DIR] [--convert] [--dry-run] [--force] "
      "[--backup[=simple|numbered]] [PICTURE...] KIT",
      "put pictures back into a kit's images exactly, as extract took them out",
      "Puts each PICTURE into the image of KIT that has its size (100 x 100 is front-100x100, 64 x 48 is "
      "sleeve-64x48, ...), or with --image and --level into the one they name, exactly as it is: it is never "
      "scaled, and a picture of a size no image has is refused. A picture whose colour table is the kit's "
      "palette, as extract writes it and editors keep it in indexed mode, goes in with its pixel values as they "
      "are; any other has each of its colours matched to the nearest of the kit range (entries 192 to 255), as "
      "\"Existing FSH Palette\" matches them. A PICTURE is an 8-bit BMP or PNG, or any picture of a colour table "
      "that Qt reads; with --convert, any picture.\n\n"
      "The kit's other images are left as they are. With --levels, each PICTURE is a level 0 image, and the two "
      "smaller levels are made from it as an export makes them.\n\n"
      "--from DIR takes the pictures in DIR named as extract names them (front-100x100.bmp or .png, ... "
      "sleeve-16x12.png), each into its image, every one it finds, and says which it found: extract then "
      "import --from with nothing edited leaves the kit as it was, byte for byte.\n\n"
      "KIT ends either completely written or as it was; a kit that already holds the pictures is not written. "
      "If any PICTURE cannot be used, nothing is written.",
      {{nullptr, "image", "IMAGE", "only into this image: front, back or sleeve", ValueKind::Word, KitImageChoices()},
       {nullptr, "level", "LEVEL", "only into this level: 0 (full size), 1 or 2", ValueKind::Word, {"0", "1", "2"}},
       {nullptr, "levels", nullptr, "make levels 1 and 2 from each picture of level 0, as an export makes them"},
       {nullptr, "from", "DIR", "take the pictures of DIR named as extract names them", ValueKind::Folder},
       {nullptr, "convert", nullptr, "take a picture of colours of its own (true colour, JPEG, ...) too"},
       {nullptr, "dry-run", nullptr, "say what would be written, and write nothing"},
       {nullptr, "force", nullptr, "import into a kit whose directory disagrees with the fixed layout"},
       BackupOption()},
      RunImport};
  return command;
}

}  // namespace kitcli
