/*
 * Puts together the sentences of the status bar from fixed phrases, file names and the result of a
 * command. The functions keep no state and touch no file; they trust the outcome, plan and changed
 * flag they are given. ExportedStatus and WrittenPhrase share Written, so that both name a plan's
 * contents in the same words.
 */
#include "kit/StatusLine.h"

#include <filesystem>

#include "kit/Fsh.h"

namespace {

// The phrases are joined with nothing between them, so the spaces at their ends are part of the
// sentences and must stay.
constexpr const char* LoadedText = "Loaded ";
constexpr const char* PixelsText = " pixels";
constexpr const char* ByText = " x ";
constexpr const char* NothingLoadedText = "Nothing loaded from ";

// A picture the working image does not take: what it is, then what to do. Behind an OS/2
// header the 8-bit reader's view of the fields is not the file's.
constexpr const char* OS2PictureText = " is an OS/2 BMP: save it as a Windows BMP";
constexpr const char* RunLengthPictureText = " is run-length compressed: save it uncompressed";
constexpr const char* CompressedPictureText = " is compressed: save it uncompressed";
constexpr const char* IsAText = " is a ";
constexpr const char* BitDepthText = "-bit picture: save it as an 8-bit BMP";

constexpr const char* NoPictureStatusText = "Nothing written: there is no picture to export";
constexpr const char* KitRefusedText = "Nothing written: cannot use ";
constexpr const char* AsKitText = " as a kit file";
constexpr const char* ExportingText = "Exporting into ";
constexpr const char* ExportingEndText = " ...";
constexpr const char* WroteText = "Wrote ";
constexpr const char* IntoText = " into ";
constexpr const char* AndText = " and ";
constexpr const char* TheText = "the ";
constexpr const char* LevelsText = " levels)";
constexpr const char* PaletteText = "palette";
constexpr const char* NothingText = "nothing";
constexpr const char* UnchangedText = "No byte changed: ";
constexpr const char* AlreadyHoldsText = " already holds this ";
constexpr const char* WriteFailedText = "Nothing written: writing into ";
constexpr const char* FailedText = " failed";
constexpr const char* DamagedText = "Writing into ";
constexpr const char* MayBeDamagedText = " failed: it may be damaged";
constexpr const char* StoppedText = "The export into ";
constexpr const char* StoppedEndText = " stopped";
constexpr const char* WaitingText = "Waiting for ";
constexpr const char* AnotherProgramText = "another program";
constexpr const char* FinishWithText = " to finish with ";

// Takes the last part of the path; a path that ends in a separator gives an empty name.
std::string NameOf(const std::string& file) { return std::filesystem::path(file).filename().string(); }

// "the front (3 levels) and the palette" as written; "front and palette" as a kit held them.
std::string Written(const ExportPlan& plan, bool written) {
  const std::string article = written ? TheText : "";
  std::string text;
  if (plan.Image) {
    text = article + std::string(KitImageNames[static_cast<int>(*plan.Image)]);
    if (written) text += " (" + std::to_string(KitLevels) + LevelsText;
  }
  // "and" appears only after an image, so a palette alone reads "the palette" or "palette". A plan
  // with neither gives an empty string.
  if (plan.Palette) text += (text.empty() ? "" : AndText) + article + PaletteText;
  return text;
}

}  // namespace

std::string LoadedStatus(const std::string& picture, int width, int height) {
  return LoadedText + NameOf(picture) + ", " + std::to_string(width) + ByText + std::to_string(height) + PixelsText;
}

std::string RefusedPictureStatus(const Outcome& loaded, const BITMAPINFOHEADER& info, const std::string& picture) {
  // The header fields explain a refusal only when the bit depth or format was the reason; every
  // other outcome gets the general sentence.
  if (loaded.Kind != OutcomeKind::NotEightBit) return NotLoadedStatus(picture);
  const std::string name = NameOf(picture);
  // This test has to come first, since behind the short header biCompression and biBitCount are
  // read from bytes that mean something else.
  if (info.biSize == CoreHeaderBytes) return name + OS2PictureText;
  if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4) return name + RunLengthPictureText;
  // Bit fields describe the colours of 16 and 32 bits, and compress nothing.
  const bool bitFields = info.biCompression == BI_BITFIELDS && info.biBitCount != 8;
  // A 32-bit picture with bit fields passes on to the bit depth sentence and reads "is a 32-bit
  // picture", while bit fields at 8 bits count as compressed, as does any other unknown value.
  if (info.biCompression != BI_RGB && !bitFields) return name + CompressedPictureText;
  return name + IsAText + std::to_string(info.biBitCount) + BitDepthText;
}

std::string NotLoadedStatus(const std::string& picture) { return NothingLoadedText + NameOf(picture); }

std::string NoPictureStatus() { return NoPictureStatusText; }

std::string KitRefusedStatus(const std::string& kit) { return KitRefusedText + NameOf(kit) + AsKitText; }

std::string WaitingStatus(const std::string& kit, const std::string& holder) {
  // With an empty holder this reads "Waiting for another program to finish with home.fsh".
  return WaitingText + (holder.empty() ? std::string(AnotherProgramText) : holder) + FinishWithText + NameOf(kit);
}

std::string ExportingStatus(const std::string& kit) { return ExportingText + NameOf(kit) + ExportingEndText; }

std::string ExportedStatus(const Outcome& written, const ExportPlan& plan, bool changed, const std::string& kit) {
  switch (written.Kind) {
    case OutcomeKind::Done:
      // An empty plan is caught before changed is looked at, because Written would return nothing
      // and leave "already holds this" without an ending. NothingText is made a std::string since
      // two character pointers cannot be added.
      if (!plan.Image && !plan.Palette) return WroteText + std::string(NothingText) + IntoText + NameOf(kit);
      if (!changed) return UnchangedText + NameOf(kit) + AlreadyHoldsText + Written(plan, false);
      return WroteText + Written(plan, true) + IntoText + NameOf(kit);
    // Damaged stands apart from the other failures, whose sentence promises that nothing was
    // written; here part of the write may have reached the file.
    case OutcomeKind::Damaged: return DamagedText + NameOf(kit) + MayBeDamagedText;
    default: return WriteFailedText + NameOf(kit) + FailedText;
  }
}

std::string WrittenPhrase(const ExportPlan& plan) { return Written(plan, true); }

// Covers success only, as it takes no Outcome. The description goes in as given, so "already holds
// this" keeps any level counts in it, where ExportedStatus leaves them out.
std::string ExportedStepsStatus(const std::string& described, bool changed, const std::string& kit) {
  if (!changed) return UnchangedText + NameOf(kit) + AlreadyHoldsText + described;
  return WroteText + described + IntoText + NameOf(kit);
}

// Makes no claim about whether bytes were written, unlike the failure sentences of ExportedStatus.
std::string ExportStoppedStatus(const std::string& kit) { return StoppedText + NameOf(kit) + StoppedEndText; }
