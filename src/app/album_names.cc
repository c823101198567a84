#include "app/album_names.h"

#include <set>
#include <string>

#include "app/album_tags.h"
#include "app/manifest.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

constexpr std::string_view kThumb2xSuffix = "_thumb@2x";
constexpr std::string_view kWebCopySuffix = "_thumb_web.jpg";

struct PictureNames {
  std::string page, thumb, thumb2x, web_copy;
};

// The names of `picture` written under the stem `stem`; `transparent`
// as DeclaresTransparency tells of the picture.
PictureNames NamesOf(const std::string& stem, const std::string& picture, bool transparent,
                     const WalkRules& rules) {
  const std::string named = stem + ExtensionOf(picture);
  PictureNames names{PageName(named), ThumbnailName(named, kThumbnailSuffix, transparent), {}, {}};
  if (rules.thumbs2x) names.thumb2x = ThumbnailName(named, kThumb2xSuffix, transparent);
  // A page cannot show a picture that browsers do not: it shows a web copy.
  if (rules.web_copies || !BrowsersShow(picture)) names.web_copy = stem + std::string(kWebCopySuffix);
  return names;
}

// Names compare without regard to ASCII case, as they would on a file
// system that ignores it.
struct FoldedLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return AsciiUpper(a) < AsciiUpper(b);
  }
};

bool AnyTaken(const PictureNames& names, const std::set<std::string, FoldedLess>& taken) {
  for (const std::string* name : {&names.page, &names.thumb, &names.thumb2x, &names.web_copy}) {
    if (!name->empty() && taken.count(*name)) return true;
  }
  return false;
}

}  // namespace

void NameFolderFiles(FolderInfo& folder, const WalkRules& rules) {
  const std::size_t n = folder.pictures.size();
  folder.thumbs.assign(n, {});
  folder.pages.assign(n, {});
  folder.thumbs2x.assign(n, {});
  folder.web_copies.assign(n, {});
  std::set<std::string, FoldedLess> taken;
  if (rules.site) {
    taken.insert(folder.folders.begin(), folder.folders.end());
    taken.insert(folder.pictures.begin(), folder.pictures.end());
    taken.insert(kIndexPageName);
    taken.insert(std::string(Manifest::kFileName));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& picture = folder.pictures[i];
    const std::string stem = WithoutExtension(picture);
    // The header decides the thumbnail's format where the picture's own is
    // not written; the pages name it before any thumbnail is made.
    const bool transparent = DeclaresTransparency(JoinPath(folder.path, picture));
    PictureNames names = NamesOf(stem, picture, transparent, rules);
    for (int k = 2; rules.site && AnyTaken(names, taken); ++k)
      names = NamesOf(stem + "~" + std::to_string(k), picture, transparent, rules);
    if (rules.site) {
      for (const std::string* name : {&names.page, &names.thumb, &names.thumb2x, &names.web_copy})
        if (!name->empty()) taken.insert(*name);
    }
    folder.pages[i] = std::move(names.page);
    folder.thumbs[i] = std::move(names.thumb);
    folder.thumbs2x[i] = std::move(names.thumb2x);
    folder.web_copies[i] = std::move(names.web_copy);
  }
}

}  // namespace corvelle
