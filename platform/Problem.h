#pragma once
// Everything that can go wrong, as one enumeration: what an Outcome carries and
// OutcomeText puts into words. Each has one text (OutcomeText.cpp).

#include <cstdint>

enum class Problem : std::uint8_t {
  None,
  SystemWords,  // the system's own words: a call's error text, an exception's message
  OutOfMemory,
  Unexpected,
  UnexpectedBecause,
  FileTooLong,
  CannotOpenFile,
  FileNotRead,  // names the file, tells the cause
  InputUnreadable,
  StoppedBeforeKit,

  // Pictures.
  PictureNotLoaded,     // names the file, tells the cause
  PictureNotConverted,  // names the file, tells the cause
  PictureDamaged,
  FormatDamaged,
  PictureTooLarge,
  PictureTooLargeUnsized,
  BmpHeadersPastEnd,
  BmpPixelsPastEnd,
  BmpNoMemory,
  BmpHeadersInvalid,
  BmpSizeInvalid,
  BmpPixelsUnread,
  BmpFewerPixels,
  NotIndexed,
  GuiModuleMissing,

  // velmora-kit's commands: what a command did not do, and why.
  NotDoneUnusable,
  NotBegunStopped,
  NotExportedUnusable,
  FileNotWritten,  // names the file, tells the cause
  FileExists,
  OutputLinkToNothing,
  OutputLinkToFile,
  OutputIsFolder,
  OutputIsFifo,
  OutputIsSocket,
  OutputIsDevice,
  OutputNotRegular,
  FolderNotMade,
  FolderNotMadeBecause,
  PngNotWritten,
  SheetNotDrawn,
  PaletteFileTooLong,
  PaletteNorPicture,
  NotImported,
  ImportNotAFolder,
  ImportNoFolder,
  ImportTwoForSlot,
  ImportNothingNamed,
  ImportTakenAlready,
  ImportNotLevelZero,
  ImportNoSlot,
  ImportNoSlotOf,
  NotEightBit,
  InvalidBitmap,
  RunLengthTooLarge,
  KitEndsInPalette,
  NoPicture,

  // A kit file as a whole: opening, locking, its size and signature.
  KitRefused,       // the front of every refusal of a kit: names the file, tells the cause
  KitMissing,
  KitNotAFile,
  KitNotReadWrite,
  KitInUse,
  KitInUseBy,
  KitLongerThanAnyKit,
  KitShorterThanKitFile,
  KitLongerThanKitFile,
  KitNotFsh,
  KitUnreadable,
  KitMisplaced,
  // How each front end offers to write into such a kit all the same.
  MisplacedAsk,
  MisplacedForce,
  MisplacedTick,
  MisplacedNotExported,

  // Writing a kit: what stopped it and what the file holds then.
  KitNotWritten,
  KitLeftAsItWas,
  KitTakenBackChanged,
  KitDamaged,
  KitDamagedCopyKept,
  ChangedMeanwhile,
  MovedMeanwhile,
  ReadBackLength,
  ReadBackDiffers,
  KitNotRepacked,
  BackupNotMade,
  BackupFolderNotListed,
  BackupNumbersUsed,
  BackupNotReplaced,
  InTheWay,

  // The journal a stopped write left, and putting the kit back with it.
  JournalNotMade,
  JournalNotRemoved,
  JournalTrouble,
  JournalNotOurs,
  KitChangedSinceStop,
  PutBackFailed,
  PutBackNeedsWriting,
  JournalSymlink,
  JournalNotRegular,
  JournalUnreadable,
  JournalOwner,
  JournalTooLong,
  JournalNotWhole,
  JournalOfAnother,
  KitLengthNotLeft,
  KitLengthNotBetween,
  ByteNeither,
  OtherBytesDiffer,
  JournalNotAKit,
  KitLongNow,
  // What opening a kit says of a journal it found (a notice: the kit opens all the same).
  PutBackUntouched,
  PutBack,
  JournalLeftAlone,

  // QFS compression.
  QfsNotQfs,
  QfsDamaged,
  QfsHeaderCut,
  QfsCommandCut,
  QfsBeforeStart,
  QfsFewerThanDeclared,
  QfsMoreThanDeclared,
  QfsOverLimit,
  QfsUnknownForm,
  QfsTooLarge,

  // Palette files.
  PaletteNotAColour,
  PaletteTooManyColours,
  PaletteNoCount,
  PaletteNeitherKind,
  PaletteWrongCount,
  PaletteTakes,

  Count  // not a problem: how many there are
};
