#pragma once
// An export in two calls, the same for every front end: PlanExport works out on the kit's
// bytes as found what the export writes and every note the user must see about it, before
// anything is written; CommitExport opens and locks the kit, checks it, plans on its bytes,
// backs it up when asked and writes the plan all or nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ExportSteps.h"
#include "kit/Fsh.h"
#include "kit/KitExport.h"
#include "kit/KitFile.h"
#include "kit/KitWrite.h"
#include "kit/PicturePlan.h"
#include "kit/SmoothExport.h"
#include "platform/Outcome.h"

struct ExportPlan {
  Outcome Result;               // not done: nothing may be written
  std::string Subject;          // the picture Result is about, when it is about one
  bool PictureRefused = false;  // a picture could not be used
  std::vector<std::uint8_t> Kit;  // the kit's bytes as the writes leave them
  std::vector<KitRange> Writes;   // in the order of the writer's calls
  std::string Described;          // "palette and front (3 levels), back (3 levels)"
  std::vector<ScaledPicture> Scaled;  // the pictures scaled smoothly, in the steps' order
  bool Palette = false;                // the kit palette is among the writes
  std::optional<KitImageType> Image;   // the one image a single export writes
  // The notes: the directory disagrees with the fixed layout at this slot; the images an
  // own palette recolours (OwnPalette's colours); the bytes that change, 0 when the kit
  // already holds the export.
  std::optional<KitSlot> Misplaced;
  std::optional<KitImageType> OwnPalette;
  std::vector<KitImageType> Recoloured;
  std::int64_t ChangedBytes = 0;
};

// One working image with its choices fixed (the window's and the page's "To FSH"). The
// image is brought into the kit range in place and the preview shows it afterwards; a
// processed picture the preview's decoder would refuse fails the plan in its words.
ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, KitExportJob& job);
// One picture's true colours scaled smoothly into fixed.Image (the page's "To FSH" of a
// converted picture), with the notes the window's steps would give.
ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, const TrueColourArt& art, KitImageType image,
                      PaletteSource source, const ColourChoices& choices);
// Up to three pictures, each loaded afresh (velmora-kit export, the Windows program, the
// page's whole kit).
ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, const ExportRequest& request, const PictureLoader& load);
// The same for one kit of a batch, on the pictures the batch shares (PlanPictures): what
// PlanExport gives for that kit alone. reached, when given, is told each step's index as the
// kit comes to it, its picture loaded (or refused).
using StepReached = std::function<void(std::size_t step)>;
ExportPlan PlanKitExport(const std::vector<std::uint8_t>& kit, PicturePlan& pictures, const StepReached& reached = {});

struct ExportReport {
  Outcome Result;          // done, or why not in the user's words
  std::string Subject;     // the file Result is about: the kit, or a picture of it
  bool Opened = false;     // the kit passed the checks of its opening
  std::string Notice;      // a stopped export put back first
  std::string BackupName;  // the backup written (or that a dry run would write)
  std::optional<KitSlot> Misplaced;  // refused for its directory at this slot, unplanned
  ExportPlan Plan;                   // as planned
};

// The plan on the kit's bytes as opened.
using ExportPlanner = std::function<ExportPlan(const KitFile& kit)>;

// Opens and locks the kit (putting back a stopped export first), refuses it when its
// directory disagrees with the fixed layout unless order.Force, plans, keeps a backup when
// asked and writes the plan, which a kit that would not change does without.
ExportReport CommitExport(const std::string& kit, const KitWriteOrder& order, const ExportPlanner& plan);
