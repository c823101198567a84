// The names of the files an album writes for each picture. In place they
// are the classic ones: "NAME.html", "NAME_thumb.EXT", and beside them
// "NAME_thumb@2x.EXT" and "NAME_thumb_web.jpg" (EXT the picture's own, or
// for a format that is only read "jpg", "png" where its header declares
// transparency: see ThumbnailExtension); every one but the page
// holds "_thumb", so a later run never takes it for a picture. A site uses
// the same names, but gives every picture a name of its own: a picture
// whose names would meet a name already taken in its folder (another
// picture's, a subfolder, the index page) is named "NAME~2", "NAME~3", ...
#pragma once

#include "app/album.h"

namespace corvelle {

// Fills `folder`'s thumbs, pages, thumbs2x and web_copies for its pictures
// as `rules` say, reading the header of each picture whose thumbnail's
// format depends on it (DeclaresTransparency) in `folder`.path.
void NameFolderFiles(FolderInfo& folder, const WalkRules& rules);

}  // namespace corvelle
