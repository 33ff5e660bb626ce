#pragma once
// The export command: from the working image to a patched kit file.

#include "kit/ExportPlan.h"

class TForm1;

// Asks for the kit file, brings the working image into the kit range with the chosen palette
// source, shows the result in the preview, and writes the palette (own-palette mode) and the
// three levels of the chosen image type into the kit file, which ends either completely
// written or as it was. Refuses, with a message and before anything changes, when there is
// no picture or the chosen file is no kit file; asks before writing into one whose directory
// puts the kit's images elsewhere. The choices are those of the moment To FSH is pressed.
void ExportKit(TForm1& Form);
