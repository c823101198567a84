// The templates that come with Corvelle, which the album command uses when
// it is given no template of its own. An installed program finds them
// beside itself, in <bin>/../share/corvelle/templates (whatever the prefix,
// DESTDIR included); a program run from its build folder finds the source
// tree's examples/templates.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvelle {

inline constexpr char kBundledIndexTemplate[] = "index.html";
inline constexpr char kBundledPictureTemplate[] = "picture.html";
// The templates of a site (--output): a gallery of its web copies, crop
// thumbnails and folder covers.
inline constexpr char kBundledSiteIndexTemplate[] = "site-index.html";
inline constexpr char kBundledSitePictureTemplate[] = "site-picture.html";

// The folders looked in, in order: the installed place relative to the
// running program (left out when the system cannot tell where the program
// is), then the source tree's templates.
std::vector<std::string> BundledTemplateCandidates();

// The first candidate folder holding both templates, without a trailing
// "/"; nothing when none does.
std::optional<std::string> BundledTemplateFolder();

}  // namespace corvelle
