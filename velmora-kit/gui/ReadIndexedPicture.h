#pragma once
// A picture of a colour table read by Qt's readers into an 8-bit record with its values and
// table as the file holds them: the PNG that extract writes, or any BMP, PNG, ... of 256
// colours or fewer.

#include <cstdint>
#include <string>
#include <vector>

#include "image/GBitmap.h"
#include "velmora-kit/gui/GuiServices.h"

namespace kitgui {

kitcli::PictureRead ReadIndexedPicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                       GBitmap& picture, std::string& why);

}  // namespace kitgui
