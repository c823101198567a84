#include "app/album_tags.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/picture_facts.h"
#include "image/registry.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

std::string NeighbourLink(std::string_view link) {
  return link == kNoPageLink ? std::string(link) : LinkTarget(link);
}

// The name a picture is shown by: its file name without the extension.
std::string PictureTitle(std::string_view picture) {
  return HtmlText(WithoutExtension(FileNamePart(picture)));
}

// Cells fill the table row by row, left to right; only the last row can have
// empty cells.
std::string BuildTable(int columns, const std::vector<std::string>& cells) {
  const std::size_t c = static_cast<std::size_t>(std::max(columns, 1));
  const std::size_t k = cells.size();
  const std::size_t rows = k / c + (k % c > 0 ? 1 : 0);
  std::string table = "<table class=\"albumtable\">\r\n";
  for (std::size_t r = 0; r < rows; ++r) {
    table += "<tr>";
    for (std::size_t j = 0; j < c; ++j) {
      table += "<td>";
      if (r * c + j < k) table += cells[r * c + j];
      table += "</td>";
    }
    table += "</tr>\r\n";
  }
  table += "</table>\r\n";
  return table;
}

bool HasParam(const std::vector<std::string>& params, std::string_view name) {
  return std::find(params.begin(), params.end(), name) != params.end();
}

// ` srcset="LINK 2x"` for a 2x file, or nothing. A srcset ends a link at
// a blank and separates candidates by commas, so inside it those are
// percent-encoded as well.
std::string SourceSet(const std::string& file_2x, bool hidpi) {
  if (!hidpi || file_2x.empty()) return {};
  std::string link;
  for (const char c : LinkTarget(file_2x)) {
    if (c == ' ') {
      link += "%20";
    } else if (c == ',') {
      link += "%2C";
    } else {
      link += c;
    }
  }
  return " srcset=\"" + link + " 2x\"";
}

// The box's size and loading="lazy", so that the layout holds while the
// images load.
std::string LazyAttributes(const AlbumSettings& settings) {
  return " width=\"" + std::to_string(IntegerValue(settings.width).value_or(0)) + "\" height=\"" +
         std::to_string(IntegerValue(settings.height).value_or(0)) + "\" loading=\"lazy\"";
}

// Each subfolder linking its index page with the thumbnail of its cover
// picture above its name (its name alone when it has none), in the run's
// columns.
std::string CoversTable(const AlbumSettings& settings, const FolderInfo& folder,
                        const std::vector<std::string>& params) {
  const bool hidpi = HasParam(params, "hidpi");
  const bool lazy = HasParam(params, "lazy");
  std::vector<std::string> cells;
  cells.reserve(folder.folders.size());
  for (std::size_t i = 0; i < folder.folders.size(); ++i) {
    const std::string& name = folder.folders[i];
    std::string cell = "<a href=\"" + LinkTarget(name + "/" + kIndexPageName) + "\">";
    if (i < folder.covers.size() && !folder.covers[i].empty()) {
      cell += "<img src=\"" + LinkTarget(folder.covers[i]) + "\"" +
              SourceSet(folder.covers2x[i], hidpi) + " alt=\"\"";
      if (lazy) cell += LazyAttributes(settings);
      cell += ">";
    }
    cells.push_back(cell + "<span class=\"caption\">" + HtmlText(name) + "</span></a>");
  }
  return BuildTable(IntegerValue(settings.columns).value_or(1), cells);
}

// One subfolder per row, each linking its index page. The link is a URL, so
// its delimiter is "/" whatever the platform's path delimiter.
std::string FoldersTable(const std::vector<std::string>& names) {
  std::vector<std::string> cells;
  cells.reserve(names.size());
  for (const std::string& name : names) {
    cells.push_back("<a href=\"" + LinkTarget(name + "/" + kIndexPageName) + "\">" +
                    HtmlText(name) + "</a>");
  }
  return BuildTable(1, cells);
}

// What THUMBSTABLE's parameters add to each thumbnail.
struct ThumbsTableOptions {
  bool captions = false;  // the picture's name as alt text and under the thumbnail
  bool lazy = false;      // loading="lazy", with the box size so the layout holds
  bool hidpi = false;     // the 2x thumbnail for screens of twice the density
  std::string lazy_attributes;
};

ThumbsTableOptions ThumbsOptions(const AlbumSettings& settings,
                                 const std::vector<std::string>& params) {
  ThumbsTableOptions options;
  for (const std::string& param : params) {
    if (param == "captions") options.captions = true;
    if (param == "lazy") options.lazy = true;
    if (param == "hidpi") options.hidpi = true;
  }
  if (options.lazy) options.lazy_attributes = LazyAttributes(settings);
  return options;
}

// Each thumbnail linking its picture's page, in `columns` columns.
std::string ThumbsTable(const FolderInfo& folder, int columns, const ThumbsTableOptions& options) {
  const std::vector<std::string>& thumbs = folder.thumbs;
  const std::vector<std::string>& pictures = folder.pictures;
  std::vector<std::string> cells;
  cells.reserve(thumbs.size());
  for (std::size_t i = 0; i < std::min(thumbs.size(), pictures.size()); ++i) {
    const std::string page = i < folder.pages.size() ? folder.pages[i] : PageName(pictures[i]);
    std::string cell = "<a href=\"" + LinkTarget(page) + "\"><img src=\"" +
                       LinkTarget(thumbs[i]) + "\"";
    if (i < folder.thumbs2x.size()) cell += SourceSet(folder.thumbs2x[i], options.hidpi);
    const std::string title = options.captions ? PictureTitle(pictures[i]) : std::string();
    if (options.captions) cell += " alt=\"" + title + "\"";
    cell += options.lazy_attributes;
    cell += ">";
    if (options.captions) cell += "<span class=\"caption\">" + title + "</span>";
    cells.push_back(cell + "</a>");
  }
  return BuildTable(columns, cells);
}

// The root's name is the last component of its path as given, trailing
// delimiters ignored; a root of delimiters alone is "/".
std::string RootName(const std::string& root) {
  std::string_view path = root;
  while (!path.empty() && IsPathDelimiter(path.back())) path.remove_suffix(1);
  if (path.empty()) return root.empty() ? std::string() : std::string(1, kPathDelimiter);
  return FileNamePart(path);
}

// The names of the folders from the root to `folder`, the root's first. A
// subfolder's path is its parent's path joined with its name, so the names
// below the root are what follows the root's path.
std::vector<std::string> FolderTrail(const std::string& root, const FolderInfo& folder) {
  std::vector<std::string> trail{RootName(root)};
  const std::string prefix = AddPathDelimiter(root);
  const std::string& path = folder.path;
  if (path == root || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
    return trail;
  std::size_t start = prefix.size();
  while (start <= path.size()) {
    std::size_t end = std::min(path.find(kPathDelimiter, start), path.size());
    trail.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return trail;
}

// Links to each folder's index page from the root down; the last is the
// current folder, which its own index page names without a link.
std::string Breadcrumb(const std::vector<std::string>& trail, bool index_page) {
  std::string nav = "<nav class=\"albumpath\">";
  const std::size_t last = trail.size() - 1;
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (i > 0) nav += " / ";
    const std::string name = HtmlText(trail[i]);
    if (i == last && index_page) {
      nav += "<span aria-current=\"page\">" + name + "</span>";
      continue;
    }
    std::string link;
    for (std::size_t up = i; up < last; ++up) link += "../";
    link += kIndexPageName;
    nav += "<a href=\"" + LinkTarget(link) + "\">" + name + "</a>";
  }
  return nav + "</nav>";
}

// numerator / denominator rounded to one decimal place, a ".0" left out.
std::string Decimal(std::uint64_t numerator, std::uint64_t denominator) {
  const std::uint64_t tenths = (numerator * 20 + denominator) / (2 * denominator);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

// Half a second and more in seconds ("0.8 s", "30 s"), shorter times as the
// fraction cameras show ("1/250 s").
std::string ExposureText(const ExifFraction& time) {
  const std::uint64_t n = time.numerator, d = time.denominator;
  if (2 * n >= d) return Decimal(n, d) + " s";
  return "1/" + std::to_string((2 * d + n) / (2 * n)) + " s";
}

// Exif writes "2024:05:01 14:03:22"; the date reads better with hyphens.
std::string DateText(std::string text) {
  if (text.size() >= 10 && text[4] == ':' && text[7] == ':') text[4] = text[7] = '-';
  return text;
}

// The model alone when it already begins with the make's first word
// ("Canon" and "Canon EOS 5D", "NIKON CORPORATION" and "NIKON D750").
std::string CameraText(const std::optional<std::string>& make,
                       const std::optional<std::string>& model) {
  if (!make) return model.value_or("");
  if (!model) return *make;
  const std::string first_word = make->substr(0, make->find(' '));
  if (model->size() >= first_word.size() && SameTextAscii(model->substr(0, first_word.size()), first_word))
    return *model;
  return *make + " " + *model;
}

std::string PictureInfo(const PictureFacts& facts) {
  std::vector<std::pair<const char*, std::string>> rows;
  if (facts.width && facts.height) {
    rows.emplace_back("Size", std::to_string(*facts.width) + " &times; " +
                                  std::to_string(*facts.height) + " pixels");
  }
  if (facts.taken) rows.emplace_back("Taken", HtmlText(DateText(*facts.taken)));
  if (facts.make || facts.model) rows.emplace_back("Camera", HtmlText(CameraText(facts.make, facts.model)));
  if (facts.exposure_time) rows.emplace_back("Exposure", ExposureText(*facts.exposure_time));
  if (facts.f_number)
    rows.emplace_back("Aperture", "f/" + Decimal(facts.f_number->numerator, facts.f_number->denominator));
  if (facts.iso) rows.emplace_back("ISO", std::to_string(*facts.iso));
  if (facts.focal_length) {
    rows.emplace_back("Focal length",
                      Decimal(facts.focal_length->numerator, facts.focal_length->denominator) + " mm");
  }
  if (rows.empty()) return {};
  std::string list = "<dl class=\"picinfo\">\r\n";
  for (const auto& [term, value] : rows) list += "<dt>" + std::string(term) + "</dt><dd>" + value + "</dd>\r\n";
  return list + "</dl>\r\n";
}


// The file a picture page shows of folder.pictures[i]: its web copy when
// it has one, else the picture (none in a site without originals).
std::string ShownFile(const AlbumSettings& settings, const FolderInfo& folder, std::size_t i) {
  if (i >= folder.pictures.size()) return {};
  if (i < folder.web_copies.size() && !folder.web_copies[i].empty()) return folder.web_copies[i];
  if (settings.site() && settings.originals == AlbumOriginals::kNone) return {};
  return folder.pictures[i];
}

// Whether `page` is the page of its folder's picture at picture_index (an
// index page still holds the last picture page's values).
bool IsCurrentPicture(const AlbumPage& page) {
  return page.folder && !page.index && page.picture_index < page.folder->pictures.size() &&
         page.folder->pictures[page.picture_index] == page.picture;
}

// The PICTURE tag: the shown file, with its size from its header
// ("sized") and the picture's name as alt text ("alt").
std::string PictureImage(const AlbumSettings& settings, const AlbumPage& page,
                         const std::vector<std::string>& params) {
  if (!IsCurrentPicture(page)) return "<img src=\"" + LinkTarget(page.picture) + "\">";
  const std::string shown = ShownFile(settings, *page.folder, page.picture_index);
  std::string image = "<img src=\"" + LinkTarget(shown) + "\"";
  if (HasParam(params, "sized") && !shown.empty()) {
    const std::string path = JoinPath(page.folder->target, shown);
    const std::shared_ptr<const Codec> codec = FindCodec(path);
    if (const std::optional<ImageHeader> header = codec ? codec->ReadFileHeader(path) : std::nullopt) {
      image += " width=\"" + std::to_string(header->width) + "\" height=\"" +
               std::to_string(header->height) + "\"";
    }
  }
  if (HasParam(params, "alt")) image += " alt=\"" + PictureTitle(page.picture) + "\"";
  return image + ">";
}

}  // namespace

std::string PageName(const std::string& picture) { return WithoutExtension(picture) + ".html"; }

namespace {

// The bare PICTURE shows the picture itself, as it always has; a page of a
// web copy names its parameters. So that an in-place album keeps its bytes,
// the bare tag shows the web copy only where there is one.
std::string BarePicture(const AlbumSettings& settings, const AlbumPage& page) {
  if (!IsCurrentPicture(page)) return "<img src=\"" + LinkTarget(page.picture) + "\">";
  return "<img src=\"" + LinkTarget(ShownFile(settings, *page.folder, page.picture_index)) + "\">";
}

}  // namespace

void AnswerAlbumTag(const AlbumSettings& settings, const AlbumPage& page, const std::string& tag,
                    const std::vector<std::string>& params, std::string& replacement) {
  static const FolderInfo kNoFolder;
  const FolderInfo& folder = page.folder ? *page.folder : kNoFolder;
  if (tag == "FOLDERS") {
    replacement = HasParam(params, "covers") ? CoversTable(settings, folder, params)
                                             : FoldersTable(folder.folders);
  } else if (tag == "THUMBSTABLE") {
    replacement = ThumbsTable(folder, IntegerValue(settings.columns).value_or(1),
                              ThumbsOptions(settings, params));
  } else if (tag == "PICNAME") {
    replacement = PictureTitle(page.picture);
  } else if (tag == "PICTURE") {
    replacement = params.empty() ? BarePicture(settings, page) : PictureImage(settings, page, params);
  } else if (tag == "PICTURE_NEXT") {
    if (IsCurrentPicture(page) && page.picture_index + 1 < folder.pictures.size()) {
      const std::string next = ShownFile(settings, folder, page.picture_index + 1);
      if (!next.empty()) replacement = LinkTarget(next);
    }
  } else if (tag == "ORIGINAL") {
    const bool none = settings.site() && settings.originals == AlbumOriginals::kNone;
    if (page.folder && !page.index && !none) replacement = LinkTarget(page.picture);
  } else if (tag == "LINK_PREV") {
    replacement = NeighbourLink(page.previous_page);
  } else if (tag == "LINK_NEXT") {
    replacement = NeighbourLink(page.next_page);
  } else if (tag == "FOLDERNAME") {
    if (page.folder) replacement = HtmlText(FolderTrail(settings.root_folder, folder).back());
  } else if (tag == "PARENT_LINK") {
    const bool below_root = page.folder && FolderTrail(settings.root_folder, folder).size() > 1;
    replacement = below_root ? std::string("../") + kIndexPageName : kNoPageLink;
  } else if (tag == "BREADCRUMB") {
    if (page.folder) replacement = Breadcrumb(FolderTrail(settings.root_folder, folder), page.index);
  } else if (tag == "PICINFO") {
    if (page.folder && !page.index && !page.picture.empty())
      replacement = PictureInfo(ReadPictureFacts(JoinPath(folder.path, page.picture)));
  }
}

}  // namespace corvelle
