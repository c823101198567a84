// The orders a site lists its pictures and folders in, besides the order
// of the folder's listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/album_settings.h"

namespace corvelle {

// The natural order of names: runs of digits compare as numbers ("IMG 2"
// before "IMG 10", "7" before "007" when equal in value), other bytes
// without regard to ASCII case; names equal so far compare byte by byte, so
// that the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

// Sorts the bare names `pictures` of `folder` as `order` says: kName keeps
// them as they are, kNatural by NaturalLess, kDate by the date each was
// taken (its Exif date and time, else its modification time), ties
// naturally.
void SortPictures(const std::string& folder, PictureOrder order, std::vector<std::string>& pictures);

// Sorts subfolder names: naturally unless `order` is kName.
void SortFolders(PictureOrder order, std::vector<std::string>& folders);

}  // namespace corvelle
