// The album's template tags: what each name yields on the page being
// written, from the settings of the run and the state of that page. The
// album run installs AnswerAlbumTag as its expander's tag handler; the
// expander itself (page_producer.h) knows no names.
//
// Names of files and folders enter pages through html_text.h: escaped as
// text, and percent-encoded as well inside links. Tables and lists end their
// lines with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/album.h"
#include "app/album_settings.h"

namespace corvelle {

// Every folder's index page.
inline constexpr const char* kIndexPageName = "index.html";
// The link of a neighbour that is not there, and of the root's parent.
inline constexpr const char* kNoPageLink = "#";

// The page of a picture: its name with the extension replaced by ".html".
std::string PageName(const std::string& picture);

// The page whose tags are answered.
struct AlbumPage {
  const FolderInfo* folder = nullptr;  // the folder whose pages are written; null: none
  bool index = false;                  // its index page, else the page of `picture`
  std::string_view picture;            // a bare name in `folder`
  std::string_view previous_page;      // a page name, or kNoPageLink
  std::string_view next_page;
  std::size_t picture_index = 0;  // of `picture` in the folder's lists
};

// Sets `replacement` for the album's tags and leaves it untouched for any
// other name. Parameters: THUMBSTABLE "captions", "lazy", "hidpi"; FOLDERS
// "covers" (with "captions"-like names under each cover, "lazy", "hidpi");
// PICTURE "sized", "alt"; others are ignored. PICINFO reads the picture's
// header (never more) from disk, and PICTURE "sized" the shown file's.
void AnswerAlbumTag(const AlbumSettings& settings, const AlbumPage& page, const std::string& tag,
                    const std::vector<std::string>& params, std::string& replacement);

}  // namespace corvelle
