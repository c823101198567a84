#include "app/album_tags.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/picture_facts.h"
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
  int width = 0;
  int height = 0;
};

ThumbsTableOptions ThumbsOptions(const AlbumSettings& settings,
                                 const std::vector<std::string>& params) {
  ThumbsTableOptions options;
  for (const std::string& param : params) {
    if (param == "captions") options.captions = true;
    if (param == "lazy") options.lazy = true;
  }
  options.width = IntegerValue(settings.width).value_or(0);
  options.height = IntegerValue(settings.height).value_or(0);
  return options;
}

// Each thumbnail linking its picture's page, in `columns` columns.
std::string ThumbsTable(const FolderInfo& folder, int columns, const ThumbsTableOptions& options) {
  const std::vector<std::string>& thumbs = folder.thumbs;
  const std::vector<std::string>& pictures = folder.pictures;
  std::vector<std::string> cells;
  cells.reserve(thumbs.size());
  for (std::size_t i = 0; i < std::min(thumbs.size(), pictures.size()); ++i) {
    std::string cell = "<a href=\"" + LinkTarget(PageName(pictures[i])) + "\"><img src=\"" +
                       LinkTarget(thumbs[i]) + "\"";
    const std::string title = options.captions ? PictureTitle(pictures[i]) : std::string();
    if (options.captions) cell += " alt=\"" + title + "\"";
    if (options.lazy) {
      cell += " width=\"" + std::to_string(options.width) + "\" height=\"" +
              std::to_string(options.height) + "\" loading=\"lazy\"";
    }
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

}  // namespace

std::string PageName(const std::string& picture) { return WithoutExtension(picture) + ".html"; }

void AnswerAlbumTag(const AlbumSettings& settings, const AlbumPage& page, const std::string& tag,
                    const std::vector<std::string>& params, std::string& replacement) {
  static const FolderInfo kNoFolder;
  const FolderInfo& folder = page.folder ? *page.folder : kNoFolder;
  if (tag == "FOLDERS") {
    replacement = FoldersTable(folder.folders);
  } else if (tag == "THUMBSTABLE") {
    replacement = ThumbsTable(folder, IntegerValue(settings.columns).value_or(1),
                              ThumbsOptions(settings, params));
  } else if (tag == "PICNAME") {
    replacement = PictureTitle(page.picture);
  } else if (tag == "PICTURE") {
    replacement = "<img src=\"" + LinkTarget(page.picture) + "\">";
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
