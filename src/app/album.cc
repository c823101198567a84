#include "app/album.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/folder_walk.h"
#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/thumbnail_step.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

namespace {

constexpr const char* kIndexPage = "index.html";
// A missing neighbour's link.
constexpr const char* kNoLink = "#";

std::string PageName(const std::string& picture) { return WithoutExtension(picture) + ".html"; }

std::string NeighbourLink(const std::string& link) {
  return link == kNoLink ? link : LinkTarget(link);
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

AlbumRunSummary RunAlbum(const AlbumSettings& settings, const AlbumRunOptions& options) {
  AlbumGenerator generator(options);
  return generator.Run(settings);
}

void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped) {
  AlbumRunOptions options;
  options.on_skipped = on_skipped;
  RunAlbum(settings, options);
}

void WriteStringToFile(const std::string& path, std::string_view text) {
  File file(path, File::Mode::kCreate);
  file.WriteAll(text.data(), text.size());
  file.Close();
}

AlbumGenerator::AlbumGenerator(SkippedPictureEvent on_skipped)
    : AlbumGenerator(AlbumRunOptions{0, std::move(on_skipped), {}}) {}

AlbumGenerator::AlbumGenerator(AlbumRunOptions options) : options_(std::move(options)) {
  page_producer_.set_tag_handler([this](PageProducer&, const std::string& tag,
                                        const std::vector<std::string>&,
                                        std::string& replacement) { AnswerTag(tag, replacement); });
}

AlbumRunSummary AlbumGenerator::Run(const AlbumSettings& settings) {
  if (!ValidateInput(settings.width, settings.height, settings.columns))
    throw Error(kInvalidNumbersMessage);
  if (!DirectoryExists(settings.root_folder))
    throw Error("Directory does not exist, " + settings.root_folder);
  settings_ = settings;
  summary_ = {};
  pictures_done_ = 0;
  const int jobs = options_.jobs > 0 ? options_.jobs : AvailableCores();
  // Without thumbnails there is nothing to share out.
  if (jobs <= 1 || settings_.skip_thumbs) {
    RunOnThisThread();
  } else {
    RunOnWorkers(jobs);
  }
  return summary_;
}

void AlbumGenerator::RunOnThisThread() {
  WalkAlbumFolders(settings_.root_folder,
                   [this](const std::string& folder, const std::shared_ptr<const FolderInfo>& info) {
                     ReportProgress(folder);
                     if (!settings_.skip_thumbs) MakeThumbnails(folder, *info);
                     WriteFolderPages(folder, *info);
                     return true;
                   });
}

void AlbumGenerator::MakeThumbnails(const std::string& folder, const FolderInfo& info) {
  const SkippedPictureEvent tell = [this](const std::string& picture, const std::string& reason) {
    TellSkipped(picture, reason);
  };
  for (std::size_t i = 0; i < info.pictures.size(); ++i) {
    if (RemakeThumbnail(folder, info.pictures[i], info.thumbs[i], settings_, tell))
      ++summary_.thumbnails;
    ++pictures_done_;
    ReportProgress(folder);
  }
}

void AlbumGenerator::WriteFolderPages(const std::string& folder, const FolderInfo& info) {
  // Once the pages are written, or an error ends them, the folder's scan
  // result is no longer current.
  struct CurrentScope {
    const FolderInfo*& current;
    ~CurrentScope() { current = nullptr; }
  } scope{current_folder_};
  current_folder_ = &info;

  page_producer_.set_template_file(settings_.index_template);
  WriteStringToFile(JoinPath(folder, kIndexPage), page_producer_.ExpandTemplate());
  ++summary_.pages;

  page_producer_.set_template_file(settings_.picture_template);
  const std::vector<std::string>& pictures = info.pictures;
  const std::size_t n = pictures.size();
  for (std::size_t i = 0; i < n; ++i) {
    current_picture_ = pictures[i];
    previous_page_ = i == 0 ? kNoLink : PageName(pictures[i - 1]);
    next_page_ = i + 1 >= n ? kNoLink : PageName(pictures[i + 1]);
    WriteStringToFile(JoinPath(folder, PageName(pictures[i])), page_producer_.ExpandTemplate());
    ++summary_.pages;
    if (settings_.skip_thumbs) {
      ++pictures_done_;
      ReportProgress(folder);
    }
  }
  ++summary_.folders;
}

void AlbumGenerator::TellSkipped(const std::string& picture, const std::string& reason) {
  ++summary_.skipped;
  if (options_.on_skipped) options_.on_skipped(picture, reason);
}

void AlbumGenerator::ReportProgress(const std::string& folder) {
  if (options_.on_progress) options_.on_progress(AlbumProgress{pictures_done_, folder});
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
