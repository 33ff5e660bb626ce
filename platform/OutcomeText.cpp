/*
 * Turns an Outcome into the sentence the user reads. The outcome's problem number indexes a table
 * of texts; OutcomeText copies the chosen text and hands each {...} in it to Fill, which appends
 * the file, a value or the cause. A cause is itself an Outcome, so Fill calls OutcomeText again
 * and the sentences nest. The table is checked while compiling, so a problem without a row, or a
 * row out of place, stops the build.
 */
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/Outcome.h"

namespace {

// In a text, {f} is the outcome's file, {c} the text of its cause, {0} to {9} its values
// and {0:byte|bytes} a count with its noun, one or many.
struct ProblemText {
  // Read only by InOrder: at run time a row is found by its position, and this field proves that
  // the position is right.
  Problem Code;
  std::string_view Text;
};

// A new problem needs its row at the same place here as in the enumeration. The numbers in braces
// are positions in Values, and the compiler does not compare them with what callers pass, so a
// change to a text's numbering must be made at its callers too. Many texts are fragments without a
// capital or full stop because they are set into another's {c}: PictureTooLargeUnsized as the
// cause of PictureNotLoaded for a.bmp gives "Cannot load a.bmp: the picture is too large."
constexpr ProblemText Texts[] = {
    {Problem::None, ""},
    {Problem::SystemWords, "{0}"},
    {Problem::OutOfMemory, "Not enough memory for the bitmap."},
    {Problem::Unexpected, "An unexpected error occurred."},
    {Problem::UnexpectedBecause, "{c} ({0})"},
    {Problem::FileTooLong, "it is {0} bytes long, more than {1}"},
    {Problem::CannotOpenFile, "Cannot open file \"{f}\"."},
    {Problem::FileNotRead, "Cannot read {f}: {c}."},
    {Problem::InputUnreadable, "it cannot be read"},
    {Problem::StoppedBeforeKit, "the command was stopped before the kit had come"},

    {Problem::PictureNotLoaded, "Cannot load {f}: {c}."},
    {Problem::PictureNotConverted, "Cannot convert {f}: {c}."},
    {Problem::PictureDamaged, "the file is damaged ({c})"},
    {Problem::FormatDamaged, "its {0} data is damaged ({1})"},
    {Problem::PictureTooLarge, "the picture is too large ({0} x {1})"},
    {Problem::PictureTooLargeUnsized, "the picture is too large"},
    {Problem::BmpHeadersPastEnd, "its headers or colour table run past the end of the file"},
    {Problem::BmpPixelsPastEnd, "its pixel data runs past the end of the file"},
    {Problem::BmpNoMemory, "there is not enough memory for its pixels"},
    {Problem::BmpHeadersInvalid, "its headers are not valid"},
    {Problem::BmpSizeInvalid, "its picture size is not valid"},
    {Problem::BmpPixelsUnread, "its pixel data could not be read"},
    {Problem::BmpFewerPixels, "it holds fewer pixels than its size says"},
    {Problem::NotIndexed, "it holds colours of its own, not the values of a colour table"},
    {Problem::GuiModuleMissing, "its picture module {0} cannot be loaded ({1})"},

    {Problem::NotDoneUnusable, "{0}: {1} cannot be used."},
    {Problem::NotBegunStopped, "Not {0}: the command was stopped."},
    {Problem::NotExportedUnusable, "Not exported: {0} cannot be used."},
    {Problem::FileNotWritten, "Cannot write {f}: {c}."},
    {Problem::FileExists, "Not written: the file already exists (give --force to replace it)."},
    {Problem::OutputLinkToNothing, "Not written: it is a symbolic link to nothing; velmora-kit does not follow it."},
    {Problem::OutputLinkToFile, "Not written: it is a symbolic link to a file that exists (give --force to write through it)."},
    {Problem::OutputIsFolder, "Not written: it is a folder."},
    {Problem::OutputIsFifo, "Not written: it is a FIFO, not a regular file."},
    {Problem::OutputIsSocket, "Not written: it is a socket, not a regular file."},
    {Problem::OutputIsDevice, "Not written: it is a device, not a regular file."},
    {Problem::OutputNotRegular, "Not written: it is not a regular file."},
    {Problem::FolderNotMade, "Cannot make the folder {f}."},
    {Problem::FolderNotMadeBecause, "Cannot make the folder {f}: {0}."},
    {Problem::PngNotWritten, "Cannot write PNG pictures: {c}."},
    {Problem::SheetNotDrawn, "Cannot draw the sheet: {c}."},
    {Problem::PaletteFileTooLong,
     "Cannot use {f}: it is {0} bytes long, longer than any palette file of {1} colours (at most {2} bytes)."},
    {Problem::PaletteNorPicture, "it is neither a GIMP palette (\"{0}\"), a JASC palette (\"{1}\") nor a picture"},
    {Problem::NotImported, "Not imported: {c}."},
    {Problem::ImportNotAFolder, "it is not a folder"},
    {Problem::ImportNoFolder, "there is no such folder"},
    {Problem::ImportTwoForSlot, "it holds {0} for {1}: move away the one not to take"},
    {Problem::ImportNothingNamed, "it holds no picture named as extract names them ({0}.bmp or .png, ... {1}.png)"},
    {Problem::ImportTakenAlready, "{0} goes into {1} already"},
    {Problem::ImportNotLevelZero, "it is the size of {0}: --levels fills the smaller levels from a picture of level 0"},
    {Problem::ImportNoSlot, "it is {0}; the kit's images are {1}"},
    {Problem::ImportNoSlotOf, "it is {0}, not the size of {1}"},
    {Problem::NotEightBit, "Only 8 bit images.May not work properly"},
    {Problem::InvalidBitmap, "Bitmap image is not valid"},
    {Problem::RunLengthTooLarge,
     "Bitmap image is too large: a run-length compressed picture may take at most 16 MB once decoded."},
    {Problem::KitEndsInPalette, "the file ends inside the kit palette"},
    {Problem::NoPicture, "There is no picture to export. Load an 8-bit BMP picture first."},

    {Problem::KitRefused, "Cannot use {f} as a kit file: {c}."},
    {Problem::KitMissing, "the file does not exist"},
    {Problem::KitNotAFile, "it is not a file"},
    {Problem::KitNotReadWrite, "the file cannot be opened for reading and writing"},
    {Problem::KitInUse, "another program is using the file; try again when it has finished"},
    {Problem::KitInUseBy, "another program ({0}) is using the file; try again when it has finished"},
    {Problem::KitLongerThanAnyKit, "it is {0} bytes long, longer than any kit"},
    {Problem::KitShorterThanKitFile, "the file is {0} bytes long, shorter than a kit file ({1} bytes)"},
    {Problem::KitLongerThanKitFile, "the file is {0} bytes long, longer than any kit file ({1} bytes at most)"},
    {Problem::KitNotFsh, "the file does not begin with the FSH signature \"{0}\""},
    {Problem::KitUnreadable, "the file cannot be read ({c})"},
    {Problem::KitMisplaced, "the file's directory does not put {0} where the fixed layout expects it"},
    {Problem::MisplacedAsk, "{f}: {c}. It may not be a kit file. Write into it all the same?"},
    {Problem::MisplacedForce, "{0}: {c} (see velmora-kit info); give --force to {1} into it all the same."},
    {Problem::MisplacedTick,
     "Not exported: {c} (see Inside the kit); tick \"Even into a kit whose directory disagrees\" to export into it "
     "all the same."},
    {Problem::MisplacedNotExported, "Not exported: {c}."},

    {Problem::KitNotWritten, "Could not write to {f}: {c}. Velmora wrote nothing to it."},
    {Problem::KitLeftAsItWas, "Could not write to {f}: {c}. The kit file was left as it was."},
    {Problem::KitTakenBackChanged,
     "Could not write to {f}: {c}. Velmora took back what it had written, but {0} bytes of the file differ from "
     "what the export found: another program changed them meanwhile."},
    {Problem::KitDamaged,
     "Could not write to {f}: {c}. Putting its original bytes back failed too ({0}), so the kit file may be "
     "damaged; its original bytes are kept in {1}, and Velmora puts them back when it next opens the kit."},
    {Problem::KitDamagedCopyKept,
     "Could not write to {f}: {c}. Putting its original bytes back failed too ({0}), so the kit file may be "
     "damaged; its original bytes are kept in {1}."},
    {Problem::ChangedMeanwhile, "another program changed the file during the export"},
    {Problem::MovedMeanwhile, "another program removed or replaced the file during the export"},
    {Problem::ReadBackLength, "read back, the file is {0} bytes long instead of {1}"},
    {Problem::ReadBackDiffers, "read back, the file differs from what was written at byte {0}"},
    {Problem::KitNotRepacked, "it cannot be compressed again as it was found ({c})"},
    {Problem::BackupNotMade, "its backup {0} cannot be made ({c})"},
    {Problem::BackupFolderNotListed, "its folder cannot be listed ({0}), so the next number is not known"},
    {Problem::BackupNumbersUsed, "the numbers go up to {0}"},
    {Problem::BackupNotReplaced, "it is {0}, which Velmora does not replace"},
    {Problem::InTheWay, "{f} is in the way"},

    {Problem::JournalNotMade, "its journal {f} cannot be made ({c})"},
    {Problem::JournalNotRemoved, "its journal {f} cannot be removed ({c})"},
    {Problem::JournalTrouble, "its journal {f} {c}"},
    {Problem::JournalNotOurs,
     "{f} is not a journal Velmora left for this kit ({c}); Velmora left it and the kit as they are: remove it if "
     "nothing of yours needs it"},
    {Problem::KitChangedSinceStop,
     "{0} into it was stopped, but the kit is no longer as that {1} left it ({c}): another program changed it "
     "since. Velmora left the kit and its journal {f} as they are: check the kit, and remove the journal once you "
     "have kept what you need of it"},
    {Problem::PutBackFailed, "{0} into it was stopped before it had finished, and putting it back failed ({c})"},
    {Problem::PutBackNeedsWriting,
     "{0} into it was stopped before it had finished, and it cannot be put back without writing to it ({c})"},
    {Problem::JournalSymlink, "it is a symbolic link"},
    {Problem::JournalNotRegular, "it is not a regular file"},
    {Problem::JournalUnreadable, "it cannot be read ({c})"},
    {Problem::JournalOwner, "it belongs to user {0}, neither to you nor to the kit's owner"},
    {Problem::JournalTooLong, "it is {0:byte|bytes} long, more than any journal of a kit"},
    {Problem::JournalNotWhole, "it is not a whole journal of Velmora's"},
    {Problem::JournalOfAnother, "it is the journal of another file"},
    {Problem::KitLengthNotLeft, "it is {0:byte|bytes} long, and the {1} left it {2:byte|bytes} long"},
    {Problem::KitLengthNotBetween, "it is {0:byte|bytes} long, and the {1} left it between {2} and {3:byte|bytes} long"},
    {Problem::ByteNeither, "byte {0} holds neither what it held before the {1} nor what it wrote there"},
    {Problem::OtherBytesDiffer, "bytes the {0} did not write differ from what it found"},
    {Problem::JournalNotAKit, "its account of the {0} does not add up to a kit"},
    {Problem::KitLongNow, "the file is {0} bytes long now"},
    {Problem::PutBackUntouched, "{f}: {0} into it was stopped before it had begun to write; the kit is as it was."},
    {Problem::PutBack,
     "{f}: {0} into it was stopped before it had finished; Velmora put back the {1} bytes it had changed, so the kit "
     "is as it was before that {2}."},
    {Problem::JournalLeftAlone, "{f}: {c}."},

    {Problem::QfsNotQfs, "it does not begin with a QFS header"},
    {Problem::QfsDamaged, "its compressed data is damaged ({c})"},
    {Problem::QfsHeaderCut, "the header is cut short"},
    {Problem::QfsCommandCut, "it ends in the middle of a command"},
    {Problem::QfsBeforeStart, "a back-reference reaches before the start"},
    {Problem::QfsFewerThanDeclared, "it holds fewer than the {0} bytes it declares"},
    {Problem::QfsMoreThanDeclared, "it holds more than the {0} bytes it declares"},
    {Problem::QfsOverLimit, "it declares {0} bytes unpacked, more than the limit of {1} bytes"},
    {Problem::QfsUnknownForm, "the QFS form asked for has an unknown flag byte"},
    {Problem::QfsTooLarge, "the bytes are too many for the size fields of the QFS form asked for"},

    {Problem::PaletteNotAColour, "line {0} is not a colour (red green blue, 0 to 255)"},
    {Problem::PaletteTooManyColours, "it holds more than {0} colours; {c}"},
    {Problem::PaletteNoCount, "line 3 does not give the number of colours that follow"},
    {Problem::PaletteNeitherKind, "it is neither a GIMP palette (\"{0}\") nor a JASC palette (\"{1}\")"},
    {Problem::PaletteWrongCount, "it holds {0:colour|colours}; {c}"},
    {Problem::PaletteTakes, "a kit palette takes {0} (entries {1} to {2} are used) or the kit range's {3}"},
};

// Taken from the rows themselves, so it follows the table as rows come and go; it bounds both the
// check below and the lookup in OutcomeText.
constexpr std::size_t ProblemCount = std::size(Texts);

// The table in the enumeration's order, so that a problem finds its text by its number.
constexpr bool InOrder() {
  // Row i must carry the problem numbered i: SystemWords is the second enumerator, number 1, so it
  // has to stand in Texts[1].
  for (std::size_t i = 0; i < ProblemCount; ++i)
    if (static_cast<std::size_t>(Texts[i].Code) != i) return false;
  // A table that lacks only its last rows gets here as well, since the rows it does have all
  // match.
  return true;
}
// Both halves are needed. InOrder alone would accept a table that stops before the last problem,
// and the count alone would accept two rows that had changed places. Count must stay the last
// enumerator, without a number of its own, for its value to be the number of problems.
static_assert(InOrder() && ProblemCount == static_cast<std::size_t>(Problem::Count),
              "every problem has its text, in the enumeration's order");

// A problem's text as it stands in the table; a literal's, so it ends in a null.
constexpr const char* Words(Problem code) { return Texts[static_cast<std::size_t>(code)].Text.data(); }

// The view points into outcome.Values, so it holds only while the outcome lives unchanged; Fill
// copies it out at once.
std::string_view Value(const Outcome& outcome, char digit) {
  // A character below '0' gives a negative difference, which wraps to a huge unsigned number; one
  // above '9' gives 10 or more. Both then meet the same bounds test as a digit does.
  const std::size_t at = std::size_t(digit - '0');
  // A value the caller did not pass leaves a gap in the sentence instead of reading past the end
  // of the vector.
  return at < outcome.Values.size() ? std::string_view(outcome.Values[at]) : std::string_view();
}

// One {...} of a text: the file, the cause, a value, or a count with its noun.
void Fill(const Outcome& outcome, std::string_view field, std::string& out) {
  // The two letters are matched as whole fields before the rest is taken as starting with a digit.
  if (field == "f") {
    out += outcome.File;
  } else if (field == "c") {
    // The cause's own text is expanded here in full, to any depth: KitRefused caused by
    // KitUnreadable, itself caused by SystemWords "x", ends in "the file cannot be read (x)."
    // Without a cause nothing is added. A text that has no {c} ends the chain, and causes below it
    // go untold.
    if (outcome.Cause) out += OutcomeText(*outcome.Cause);
  } else if (!field.empty()) {
    // Only the first character chooses the value, so a text can name ten at most: {10} would give
    // value 1.
    const std::string_view value = Value(outcome, field[0]);
    // Values go in as they are, so numbers have to be put into text, in the form the user is to
    // see, before they enter the Outcome.
    out += value;
    // More than two characters means there is at least one letter of a noun after the digit and
    // the colon; a plain {0} stops at its value.
    if (field.size() > 2 && field[1] == ':') {
      const std::string_view nouns = field.substr(2);
      const std::size_t bar = nouns.find('|');
      // The space between count and noun comes from here, not from the table.
      out += ' ';
      // The count is compared as text, so only exactly "1" takes the first noun; "0" takes the
      // second. For "byte|bytes" the bar is at 4: "1" gives "1 byte" and "3" gives "3 bytes". With
      // no bar, npos + 1 wraps to 0 and the one noun serves for both.
      out += value == "1" ? nouns.substr(0, bar) : nouns.substr(bar + 1);
    }
  }
}

}  // namespace

// These are fixed while compiling, so code that runs during another source's static initialisation
// can already use them. The extern declarations in Outcome.h let other sources link to them; a
// const pointer defined without one would stay private to this source.
constinit const char* const EightBitOnlyText = Words(Problem::NotEightBit);
constinit const char* const InvalidBitmapText = Words(Problem::InvalidBitmap);
constinit const char* const OutOfMemoryText = Words(Problem::OutOfMemory);
constinit const char* const RunLengthTooLargeText = Words(Problem::RunLengthTooLarge);
constinit const char* const UnknownExceptionText = Words(Problem::Unexpected);

// Goes through the text once, alternating between a plain stretch and a field. Kind plays no part:
// a done outcome comes out empty because its Code is None, whose text is empty.
std::string OutcomeText(const Outcome& outcome) {
  const std::size_t code = static_cast<std::size_t>(outcome.Code);
  // A number beyond the table, which a cast could produce, gets an empty text and so an empty
  // result.
  const std::string_view text = code < ProblemCount ? Texts[code].Text : std::string_view();
  std::string out;
  // Room for the bare text only; what Fill adds may still make the string grow.
  out.reserve(text.size());
  // The step is taken in the body, where at moves past each field. A text that ends with a field,
  // such as "{0}", leaves at equal to the size and the loop ends there.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    // With no opening brace left, close becomes npos too, so the single test below covers both a
    // plain tail and a brace that is never closed.
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // The rest is copied literally, including a brace without its partner.
    if (close == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    // In "Cannot read {f}: {c}." the first brace is at 12, so this copies the 12 characters of
    // "Cannot read ".
    out += text.substr(at, open - at);
    // The bounds leave out the braces: open at 12 and close at 14 give the one character at 13,
    // "f".
    Fill(outcome, text.substr(open + 1, close - open - 1), out);
    // Only the table's text is searched, not what was filled in, so braces in a file name or a
    // system message appear as they are.
    at = close + 1;
  }
  return out;
}
