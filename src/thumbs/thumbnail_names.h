// What counts as a picture and what as a thumbnail, by name: the rules that
// the album run and the `thumbs` command share. Pure name work apart from
// the format registry, which decides which extensions are pictures (the
// image layer must be set up, see codecs/codecs.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/directory.h"

namespace corvelle {

// The text that thumbnail names carry before the picture's extension, unless
// a caller of the creator chooses another.
inline constexpr std::string_view kThumbnailSuffix = "_thumb";

// The thumbnail name of `picture` (a bare name or a path), written with
// ThumbnailExtension: its name up to the extension, `suffix`, then the
// extension with its dot and letter case ("beach.JPG" gives
// "beach_thumb.JPG"; "beach" gives "beach_thumb"). `transparent`: what
// DeclaresTransparency tells of the picture's file.
std::string ThumbnailName(std::string_view picture, std::string_view suffix = kThumbnailSuffix,
                          bool transparent = false);

// Two rules tell a thumbnail from a picture, and they differ on purpose.
//
// The album always writes kThumbnailSuffix and passes over every file whose
// name holds it anywhere, case-sensitively ("holiday_thumb.jpg", also
// "old_thumb copy.jpg"), but takes "holiday_THUMB.jpg". Albums written so far
// rely on that: a looser or stricter rule would add or drop pages in them.
bool IsAlbumThumbnail(std::string_view name);

// The `thumbs` command takes a suffix of the user's choosing, which may well
// occur inside ordinary names ("-s" in "my-summer.jpg"). So it only takes a
// name for a thumbnail when its base name (no folder, no extension) ends in
// the suffix: exactly the names it writes itself. An empty suffix marks
// nothing.
bool HasThumbnailSuffix(std::string_view path, std::string_view suffix);

// Whether `name` (a bare name or a path) is a picture of the formats that
// the classic album takes: an extension that the registry reads, but for
// the formats added after it (PNG, WebP, GIF, HEIF, AVIF, TIFF); with this
// program's codecs .bmp, .jpg and .jpeg in any letter case. A name without
// an extension is never a picture.
bool IsPictureName(const std::string& name);

// Whether `name` has an extension of any format the registry reads (PNG,
// WebP, HEIF, TIFF, GIF, ... beside JPEG and BMP).
bool IsAnyPictureName(const std::string& name);

// The extension, with its dot, that the thumbnail of `picture` is written
// with: the picture's own for a format that the registry writes; for one
// that it only reads (GIF, HEIF, AVIF, TIFF) ".png" when the picture is
// `transparent`, so that the edges of a logo or a screenshot stay sharp
// (its transparent pixels are still composed onto the background), and
// ".jpg" otherwise.
std::string ThumbnailExtension(std::string_view picture, bool transparent = false);

// Whether the header of the picture file at `path` declares transparency
// (ImageHeader::transparent) where its thumbnail's name depends on it: for
// a format that the registry only reads. False without opening the file
// for every other name, and for a file whose header cannot be read. Reads
// the header alone, so that names are known before any picture is
// decoded; the album, a site's record and the `thumbs` command all name
// thumbnails by it.
bool DeclaresTransparency(const std::string& path);

// Whether browsers show pictures of `picture`'s format; a page of one they
// do not (HEIF, TIFF) shows its web copy.
bool BrowsersShow(std::string_view picture);

// Whether a listed entry is a picture file that a thumbnail can be made of:
// a plain file (read-only allowed; not hidden, no folder, no special file)
// whose name has an extension of any format the registry reads
// (IsAnyPictureName).
bool IsPictureFile(const DirEntry& entry);

}  // namespace corvelle
