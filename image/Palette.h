#pragma once
// Every operation on the colour table and pixel values of a picture.

#include "image/ColourStep.h"
#include "image/CompactPalette.h"
#include "image/MatchKitPalette.h"
#include "image/PlaceInKitRange.h"
#include "image/ReduceColours.h"
#include "image/SortPalette.h"
