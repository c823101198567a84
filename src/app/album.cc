#include "app/album.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/thumbnail_step.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

constexpr const char* kIndexPage = "index.html";
// A missing neighbour's link.
constexpr const char* kNoLink = "#";

std::string PageName(const std::string& picture) { return WithoutExtension(picture) + ".html"; }

std::string NeighbourLink(const std::string& link) {
  return link == kNoLink ? link : LinkTarget(link);
}

bool IsSubfolder(const DirEntry& entry) {
  return (entry.attributes & kAttrDirectory) != 0 && entry.name != "." && entry.name != "..";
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
    cells.push_back("<a href=\"" + LinkTarget(name + "/" + kIndexPage) + "\">" + HtmlText(name) +
                    "</a>");
  }
  return BuildTable(1, cells);
}

// Each thumbnail linking its picture's page, in `columns` columns.
std::string ThumbsTable(const FolderInfo& folder, int columns) {
  const std::vector<std::string>& thumbs = folder.thumbs;
  const std::vector<std::string>& pictures = folder.pictures;
  std::vector<std::string> cells;
  cells.reserve(thumbs.size());
  for (std::size_t i = 0; i < std::min(thumbs.size(), pictures.size()); ++i) {
    cells.push_back("<a href=\"" + LinkTarget(PageName(pictures[i])) + "\"><img src=\"" +
                    LinkTarget(thumbs[i]) + "\"></a>");
  }
  return BuildTable(columns, cells);
}

}  // namespace

void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped,
              const PageWrittenTwiceEvent& on_page_written_twice) {
  AlbumGenerator generator(on_skipped, on_page_written_twice);
  generator.Run(settings);
}

void WriteStringToFile(const std::string& path, std::string_view text) {
  // Pages are made anew by every run, so they are not flushed one by one.
  ReplaceFileContents(path, text, {.keep_read_only = true, .flush = false});
}

AlbumGenerator::AlbumGenerator(SkippedPictureEvent on_skipped,
                               PageWrittenTwiceEvent on_page_written_twice)
    : on_skipped_(std::move(on_skipped)), on_page_written_twice_(std::move(on_page_written_twice)) {
  page_producer_.set_tag_handler([this](PageProducer&, const std::string& tag,
                                        const std::vector<std::string>&,
                                        std::string& replacement) { AnswerTag(tag, replacement); });
}

void AlbumGenerator::Run(const AlbumSettings& settings) {
  if (!ValidateInput(settings.width, settings.height, settings.columns))
    throw Error(kInvalidNumbersMessage);
  if (!DirectoryExists(settings.root_folder))
    throw Error("Directory does not exist, " + settings.root_folder);
  settings_ = settings;
  visited_.clear();
  if (std::optional<FileIdentity> identity = IdentityOf(settings.root_folder))
    visited_.insert(*identity);
  ProcessFolder(settings.root_folder);
}

void AlbumGenerator::ProcessFolder(const std::string& folder) {
  std::unique_ptr<FolderInfo> info = ScanFolder(folder);

  // Leaves the folder, normally or by an error: its scan result is no
  // longer current.
  struct FolderScope {
    AlbumGenerator& generator;
    const FolderInfo* info;
    ~FolderScope() {
      if (generator.current_folder_ == info) generator.current_folder_ = nullptr;
    }
  };
  FolderScope scope{*this, info.get()};
  current_folder_ = info.get();

  page_producer_.set_template_file(settings_.index_template);
  WritePage(JoinPath(folder, kIndexPage), page_producer_.ExpandTemplate());

  page_producer_.set_template_file(settings_.picture_template);
  const std::vector<std::string>& pictures = info->pictures;
  const std::size_t n = pictures.size();
  // Each page name written in this folder, with the picture it was written
  // for ("" for the index page).
  std::map<std::string, std::string> written = {{kIndexPage, ""}};
  for (std::size_t i = 0; i < n; ++i) {
    current_picture_ = pictures[i];
    previous_page_ = i == 0 ? kNoLink : PageName(pictures[i - 1]);
    next_page_ = i + 1 >= n ? kNoLink : PageName(pictures[i + 1]);
    const std::string page = PageName(pictures[i]);
    WritePage(JoinPath(folder, page), page_producer_.ExpandTemplate());
    auto [entry, first] = written.try_emplace(page, pictures[i]);
    if (!first) {
      if (on_page_written_twice_)
        on_page_written_twice_(JoinPath(folder, page), pictures[i], entry->second);
      entry->second = pictures[i];
    }
  }

  for (const std::string& name : info->folders) {
    std::string subfolder = JoinPath(folder, name);
    // A folder entered before in this run, reached again through a link, is
    // listed but not entered: its pages are written already, and a link
    // back up the path would never end. A folder whose identity cannot be
    // read is entered, and its listing reports the fault.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && !visited_.insert(*sub_identity).second) continue;
    ProcessFolder(subfolder);
  }
}

void AlbumGenerator::WritePage(const std::string& path, const std::string& text) const {
  if (settings_.incremental && FileHoldsExactly(path, text)) return;
  WriteStringToFile(path, text);
}

std::unique_ptr<FolderInfo> AlbumGenerator::ScanFolder(const std::string& folder) {
  auto info = std::make_unique<FolderInfo>();
  for (const DirEntry& entry : ListDirectory(folder)) {
    if (IsSubfolder(entry)) {
      info->folders.push_back(entry.name);
    } else if (IsPictureName(entry.name) && !IsAlbumThumbnail(entry.name)) {
      std::string thumb = ThumbnailName(entry.name);
      if (!settings_.skip_thumbs)
        RemakeThumbnail(folder, entry.name, thumb, settings_, on_skipped_);
      info->pictures.push_back(entry.name);
      info->thumbs.push_back(std::move(thumb));
    }
  }
  return info;
}

void AlbumGenerator::AnswerTag(const std::string& tag, std::string& replacement) const {
  static const FolderInfo kNoFolder;
  const FolderInfo& folder = current_folder_ ? *current_folder_ : kNoFolder;
  if (tag == "FOLDERS") {
    replacement = FoldersTable(folder.folders);
  } else if (tag == "THUMBSTABLE") {
    replacement = ThumbsTable(folder, IntegerValue(settings_.columns).value_or(1));
  } else if (tag == "PICNAME") {
    replacement = HtmlText(WithoutExtension(FileNamePart(current_picture_)));
  } else if (tag == "PICTURE") {
    replacement = "<img src=\"" + LinkTarget(current_picture_) + "\">";
  } else if (tag == "LINK_PREV") {
    replacement = NeighbourLink(previous_page_);
  } else if (tag == "LINK_NEXT") {
    replacement = NeighbourLink(next_page_);
  }
}

}  // namespace corvelle
