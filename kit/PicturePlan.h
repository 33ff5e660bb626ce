#pragma once
// The part of an export that does not depend on the kit it goes into, shared by every kit of
// a batch: each step's picture loaded once, its own colours worked out once, and its match to
// the kit's colours once for each kit palette it meets. Kits planned on it at once, from
// several threads, share it; what it holds is not changed once made.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "image/GBitmap.h"
#include "kit/ExportSteps.h"
#include "kit/KitExport.h"
#include "kit/SmoothExport.h"
#include "platform/Outcome.h"

// What one step writes into any kit whose palette is the one it was made for.
struct StepWrites {
  Outcome Result;  // not done: the picture cannot be used, nothing may be written
  KitExportPlan Made;
  std::optional<int> ScaledColours;  // scaled smoothly: how many colours its levels use
};

// One step's picture as loaded, and what it writes for each palette met so far.
struct PictureStep {
  ExportStep Step;
  std::once_flag Loading;
  Outcome Loaded;
  bool Smooth = false;
  TrueColourArt Art;  // smoothly scaled: its true colours
  GBitmap Image;      // else: the working image as loaded, kept as it was
  std::mutex Guard;   // over Made
  // By the kit palette's bytes as the step finds them; a step with its own colours, which
  // no kit changes, keeps one under no bytes.
  std::map<std::vector<std::uint8_t>, std::shared_ptr<std::pair<std::once_flag, StepWrites>>> Made;
};

struct PicturePlan {
  ExportRequest Request;
  PictureLoader Load;
  // More than one kit is planned on it: each colour step works on a copy of the picture,
  // which stays as loaded for the next palette.
  bool Shared = false;
  std::vector<std::unique_ptr<PictureStep>> Steps;  // in ExportSteps' order
};

// Nothing loaded yet: each step's picture is loaded when a kit first needs it, in the
// steps' order, and never after a step before it was refused.
PicturePlan PlanPictures(const ExportRequest& request, const PictureLoader& load, bool shared);

// The step's writes into a kit whose bytes, as the steps before it leave them, are kit;
// loads its picture first when no kit has yet.
const StepWrites& WritesOfStep(PicturePlan& plan, std::size_t step, const std::vector<std::uint8_t>& kit);
