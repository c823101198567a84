#include "app/album.h"

#include <algorithm>
#include <optional>

#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/thumbnail_step.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

constexpr const char* kIndexPage = "index.html";
constexpr const char* kThumbSuffix = "_thumb";
// A missing neighbour's link.
constexpr const char* kNoLink = "#";

std::string PathIn(const std::string& folder, const std::string& name) {
  return AddPathDelimiter(folder) + name;
}

std::string PageName(const std::string& picture) { return WithoutExtension(picture) + ".html"; }

std::string ThumbName(const std::string& picture) {
  return WithoutExtension(picture) + kThumbSuffix + ExtensionOf(picture);
}

std::string NeighbourLink(const std::string& link) {
  return link == kNoLink ? link : LinkTarget(link);
}

}  // namespace

void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped) {
  AlbumGenerator generator;
  generator.OnSkippedPicture = on_skipped;
  generator.Run(settings);
}

void WriteStringToFile(const std::string& FileName, std::string_view Text) {
  File file(FileName, File::Mode::kCreate);
  file.WriteAll(Text.data(), Text.size());
  file.Close();
}

AlbumGenerator::AlbumGenerator() {
  PP.OnHTMLTag = [this](PageProducer& sender, const std::string& tag,
                        const std::vector<std::string>& params, std::string& replace) {
    PPHTMLTag(sender, tag, params, replace);
  };
}

void AlbumGenerator::Run(const AlbumSettings& settings) {
  if (!ValidateInput(settings.width, settings.height, settings.columns))
    throw Error(kInvalidNumbersMessage);
  if (!DirectoryExists(settings.root_folder))
    throw Error("Directory does not exist, " + settings.root_folder);
  settings_ = settings;
  path_.clear();
  ProcessFolder(settings.root_folder);
}

void AlbumGenerator::ProcessFolder(const std::string& Folder) {
  std::unique_ptr<FolderInfo> info = ScanFolder(Folder);

  // Leaves the folder, normally or by an error: it is no longer on the path
  // and its scan result is no longer current.
  struct FolderScope {
    AlbumGenerator& generator;
    const FolderInfo* info;
    bool on_path;
    ~FolderScope() {
      if (on_path) generator.path_.pop_back();
      if (generator.CurrentFolderInfo == info) generator.CurrentFolderInfo = nullptr;
    }
  };
  std::optional<FileIdentity> identity = IdentityOf(Folder);
  if (identity) path_.push_back(*identity);
  FolderScope scope{*this, info.get(), identity.has_value()};
  CurrentFolderInfo = info.get();

  PP.HTMLFile = settings_.index_template;
  WriteStringToFile(PathIn(Folder, kIndexPage), PP.ExpandTemplate());

  PP.HTMLFile = settings_.picture_template;
  const std::vector<std::string>& pictures = info->Pictures;
  const std::size_t n = pictures.size();
  for (std::size_t i = 0; i < n; ++i) {
    CurrentPicture = pictures[i];
    PrevLink = i == 0 ? kNoLink : PageName(pictures[i - 1]);
    NextLink = i + 1 >= n ? kNoLink : PageName(pictures[i + 1]);
    WriteStringToFile(PathIn(Folder, PageName(pictures[i])), PP.ExpandTemplate());
  }

  for (const std::string& name : info->Folders) {
    std::string subfolder = PathIn(Folder, name);
    // A link back to a folder on the current path is listed, not entered:
    // entering it would never end.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && std::find(path_.begin(), path_.end(), *sub_identity) != path_.end())
      continue;
    ProcessFolder(subfolder);
  }
}

std::unique_ptr<FolderInfo> AlbumGenerator::ScanFolder(const std::string& Folder) {
  auto info = std::make_unique<FolderInfo>();
  for (const DirEntry& entry : ListDirectory(Folder)) {
    if (IsSubfolder(entry)) {
      info->Folders.push_back(entry.name);
    } else if (IsPicture(entry) && entry.name.find(kThumbSuffix) == std::string::npos) {
      std::string thumb = ThumbName(entry.name);
      if (!settings_.skip_thumbs)
        MakeThumbnail(Folder, entry.name, thumb, settings_, OnSkippedPicture);
      info->Pictures.push_back(entry.name);
      info->Thumbs.push_back(std::move(thumb));
    }
  }
  return info;
}

bool AlbumGenerator::IsSubfolder(const DirEntry& entry) {
  return (entry.attributes & kAttrDirectory) != 0 && entry.name != "." && entry.name != "..";
}

bool AlbumGenerator::IsPicture(const DirEntry& entry) {
  std::string extension = AsciiUpper(ExtensionOf(entry.name));
  return extension == ".JPG" || extension == ".JPEG" || extension == ".BMP";
}

void AlbumGenerator::PPHTMLTag(PageProducer& /*Sender*/, const std::string& TagString,
                                const std::vector<std::string>& /*TagParams*/,
                                std::string& ReplaceText) {
  static const FolderInfo kNoFolder;
  const FolderInfo& folder = CurrentFolderInfo ? *CurrentFolderInfo : kNoFolder;
  if (TagString == "FOLDERS") {
    ReplaceText = FoldersTable(folder.Folders);
  } else if (TagString == "THUMBSTABLE") {
    ReplaceText = ThumbsTable(folder.Thumbs, folder.Pictures);
  } else if (TagString == "PICNAME") {
    ReplaceText = HtmlText(WithoutExtension(FileNamePart(CurrentPicture)));
  } else if (TagString == "PICTURE") {
    ReplaceText = "<img src=\"" + LinkTarget(CurrentPicture) + "\">";
  } else if (TagString == "LINK_PREV") {
    ReplaceText = NeighbourLink(PrevLink);
  } else if (TagString == "LINK_NEXT") {
    ReplaceText = NeighbourLink(NextLink);
  }
}

std::string AlbumGenerator::FoldersTable(const std::vector<std::string>& Names) {
  std::vector<std::string> cells;
  cells.reserve(Names.size());
  for (const std::string& name : Names) {
    cells.push_back("<a href=\"" + LinkTarget(name + "/" + kIndexPage) + "\">" + HtmlText(name) +
                    "</a>");
  }
  return BuildTable(1, cells);
}

std::string AlbumGenerator::ThumbsTable(const std::vector<std::string>& Thumbs,
                                         const std::vector<std::string>& Pictures) const {
  int columns = IntegerValue(settings_.columns).value_or(1);
  std::vector<std::string> cells;
  cells.reserve(Thumbs.size());
  for (std::size_t i = 0; i < std::min(Thumbs.size(), Pictures.size()); ++i) {
    cells.push_back("<a href=\"" + LinkTarget(PageName(Pictures[i])) + "\"><img src=\"" +
                    LinkTarget(Thumbs[i]) + "\"></a>");
  }
  return BuildTable(columns, cells);
}

std::string AlbumGenerator::BuildTable(int Columns, const std::vector<std::string>& Cells) {
  const std::size_t c = static_cast<std::size_t>(std::max(Columns, 1));
  const std::size_t k = Cells.size();
  const std::size_t rows = k / c + (k % c > 0 ? 1 : 0);
  std::string table = "<table class=\"albumtable\">\r\n";
  for (std::size_t r = 0; r < rows; ++r) {
    table += "<tr>";
    for (std::size_t j = 0; j < c; ++j) {
      table += "<td>";
      if (r * c + j < k) table += Cells[r * c + j];
      table += "</td>";
    }
    table += "</tr>\r\n";
  }
  table += "</table>\r\n";
  return table;
}

}  // namespace corvelle
