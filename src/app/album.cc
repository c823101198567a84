#include "app/album.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "app/album_tags.h"
#include "app/folder_walk.h"
#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/picture_step.h"
#include "app/site.h"
#include "app/run_wording.h"
#include "app/thumbnail_step.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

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
  // Pages are made anew by every run, so they are not flushed one by one.
  try {
    ReplaceFileContents(path, text, {.keep_read_only = true, .flush = false});
  } catch (const FileError& error) {
    throw FileError(error.what(), error.code(), path);
  }
}

namespace {

// What the templates ask for beyond the classic album: thumbnails at twice
// the box (a "hidpi" parameter) and folder covers (FOLDERS "covers"). A
// template that cannot be read asks for nothing here; the run reports it
// where it reads it.
struct TemplateNeeds {
  bool hidpi = false;
  bool covers = false;
};

TemplateNeeds ScanTemplates(const AlbumSettings& settings) {
  TemplateNeeds needs;
  PageProducer scanner;
  scanner.set_tag_handler([&needs](PageProducer&, const std::string& tag,
                                   const std::vector<std::string>& params, std::string&) {
    for (const std::string& param : params) {
      if (param == "hidpi" && (tag == "THUMBSTABLE" || tag == "FOLDERS")) needs.hidpi = true;
      if (param == "covers" && tag == "FOLDERS") needs.covers = true;
    }
  });
  for (const std::string* file : {&settings.index_template, &settings.picture_template}) {
    scanner.set_template_file(*file);
    try {
      scanner.ExpandTemplate();
    } catch (const Error&) {
    }
  }
  return needs;
}

// The walk of a run with `settings`.
WalkRules RulesFor(const AlbumSettings& settings) {
  WalkRules rules;
  if (!settings.site()) rules = InPlaceRules(settings.root_folder);
  const TemplateNeeds needs = ScanTemplates(settings);
  rules.site = settings.site();
  rules.order = settings.order;
  rules.thumbs2x = needs.hidpi && !settings.skip_thumbs;
  rules.web_copies = settings.web_size > 0 && !settings.skip_thumbs;
  rules.covers = needs.covers;
  rules.all_formats = settings.all_formats || settings.site();
  if (settings.site()) {
    rules.root = settings.root_folder;
    rules.output = settings.output_folder;
  }
  return rules;
}

// Keys are built of fields that each end in a byte 0, which no name holds.
void AddKeyField(std::string& key, std::string_view field) {
  key += field;
  key += '\0';
}

void AddKeyStamp(std::string& key, const std::optional<FileStamp>& stamp) {
  if (!stamp) return AddKeyField(key, "-");
  AddKeyField(key, std::to_string(stamp->size) + ' ' + std::to_string(stamp->modified_ns) + ' ' +
                       std::to_string(stamp->changed_ns) + ' ' + std::to_string(stamp->device) +
                       ' ' + std::to_string(stamp->inode));
}

void AddKeyList(std::string& key, const std::vector<std::string>& names) {
  AddKeyField(key, std::to_string(names.size()));
  for (const std::string& name : names) AddKeyField(key, name);
}

// What every page of a run with `settings` is made from besides its folder
// and picture: the templates as they are when the run starts, and every
// option (a change of any of them expands the pages anew). The number goes
// up whenever the same inputs come to give other pages: 2 since PICINFO
// reads the facts of PNG, WebP, GIF, HEIF and TIFF pictures too.
std::uint64_t RunPageInputs(const AlbumSettings& settings) {
  std::string key = "pages 2";
  key += '\0';
  for (const std::string* file : {&settings.index_template, &settings.picture_template}) {
    AddKeyField(key, *file);
    AddKeyStamp(key, file->empty() ? std::nullopt : StampOf(*file, true));
  }
  for (const std::string* text : {&settings.root_folder, &settings.width, &settings.height,
                                  &settings.columns, &settings.output_folder})
    AddKeyField(key, *text);
  for (const std::int64_t number :
       {std::int64_t{settings.skip_thumbs}, std::int64_t{settings.exact_thumbs}, settings.max_pixels,
        std::int64_t{static_cast<int>(settings.originals)}, std::int64_t{settings.web_size},
        std::int64_t{settings.web_quality}, std::int64_t{static_cast<int>(settings.fit)},
        std::int64_t{settings.all_formats}, std::int64_t{static_cast<int>(settings.order)}})
    AddKeyField(key, std::to_string(number));
  return ContentHash(key);
}

AlbumRunOptions TellingSkipped(SkippedPictureEvent on_skipped) {
  AlbumRunOptions options;
  options.on_skipped = std::move(on_skipped);
  return options;
}

}  // namespace

AlbumGenerator::AlbumGenerator(SkippedPictureEvent on_skipped)
    : AlbumGenerator(TellingSkipped(std::move(on_skipped))) {}

AlbumGenerator::AlbumGenerator(AlbumRunOptions options) : options_(std::move(options)) {
  page_producer_.set_tag_handler(
      [this](PageProducer&, const std::string& tag, const std::vector<std::string>& params,
             std::string& replacement) { AnswerTag(tag, params, replacement); });
}

AlbumRunSummary AlbumGenerator::Run(const AlbumSettings& settings) {
  if (!ValidateInput(settings.width, settings.height, settings.columns))
    throw Error(kInvalidNumbersMessage);
  if (!DirectoryExists(settings.root_folder))
    throw Error("Directory does not exist, " + settings.root_folder);
  if (settings.site()) PrepareOutputFolder(settings);
  settings_ = settings;
  rules_ = RulesFor(settings_);
  record_root_ = settings_.site() ? settings_.output_folder : settings_.root_folder;
  creators_ = std::make_unique<CreatorShelf>(
      [this](ThumbnailCreator& creator) { SetUpAlbumCreator(creator, settings_); });
  // A shelf makes its workers when first asked for one.
  makers_ = std::make_unique<MakerShelf>(
      [this](PictureMaker& maker) { SetUpAlbumMaker(maker, settings_); });
  // The workers' working images are let go when the run ends, however it
  // ends.
  struct ReleaseWorkers {
    std::unique_ptr<CreatorShelf>& creators;
    std::unique_ptr<MakerShelf>& makers;
    ~ReleaseWorkers() {
      creators.reset();
      makers.reset();
    }
  } release{creators_, makers_};
  skipped_.clear();
  summary_ = {};
  pictures_done_ = 0;
  StartRecord();
  run_page_inputs_ = record_ ? RunPageInputs(settings_) : 0;
  const int jobs = options_.jobs > 0 ? options_.jobs : AvailableCores();
  try {
    // Without thumbnails there is nothing to share out.
    if (jobs <= 1 || settings_.skip_thumbs) {
      RunOnThisThread();
    } else {
      RunOnWorkers(jobs);
    }
  } catch (...) {
    // What this run wrote before the error is recorded too; a record that
    // cannot be written then gives way to the error that ended the run.
    try {
      FinishRecord(false);
    } catch (const Error&) {
    }
    throw;
  }
  FinishRecord(true);
  return summary_;
}

void AlbumGenerator::RunOnThisThread() {
  WalkAlbumFolders(settings_.root_folder, rules_,
                   [this](const std::string& folder, const std::shared_ptr<const FolderInfo>& info) {
                     ReportProgress(folder);
                     TidyFolder(folder, *info);
                     MakeTargetFolder(*info);
                     if (!settings_.skip_thumbs) MakeThumbnails(folder, *info);
                     WriteFolderPages(folder, *info);
                     return true;
                   });
}

void AlbumGenerator::TidyFolder(const std::string& folder, const FolderInfo& info) {
  for (const FolderInfo::LeftOut& entry : info.left_out) {
    if (entry.picture) {
      TellSkipped(entry.path, entry.reason);
    } else if (options_.on_warning) {
      options_.on_warning("left out " + entry.path + ": " + entry.reason);
    }
  }
  // A leftover this young may be another run's file being written.
  constexpr std::int64_t kLeftoverAge = 60'000'000'000;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  for (const std::string& name : info.leftovers) {
    const std::string path = JoinPath(folder, name);
    const std::optional<FileStamp> stamp = StampOf(path, false);
    if (stamp && now - stamp->modified_ns > kLeftoverAge) DeleteFileIfPossible(path);
  }
}

std::string AlbumGenerator::RelativePath(const std::string& folder, const std::string& name) const {
  std::string relative;
  const std::string prefix = AddPathDelimiter(settings_.root_folder);
  if (folder != settings_.root_folder && folder.compare(0, prefix.size(), prefix) == 0)
    relative = folder.substr(prefix.size());
  if (name.empty()) return relative;
  return relative.empty() ? name : relative + "/" + name;
}

void AlbumGenerator::MakeTargetFolder(const FolderInfo& info) {
  if (!settings_.site()) return;
  CreateFolders(info.target);
  if (!record_) return;
  const std::string relative = RelativePath(info.path);
  if (!relative.empty()) record_->Put(relative, MadeFile{MadeFileKind::kFolder, {}, 0, {}, {}, {}});
}

void AlbumGenerator::StartRecord() {
  previous_record_.reset();
  record_.reset();
  if (!settings_.incremental && !settings_.prune && !settings_.site()) return;
  previous_record_ = std::make_unique<Manifest>(
      Manifest::Load(JoinPath(record_root_, std::string(Manifest::kFileName))));
  record_ = std::make_unique<Manifest>();
}

void AlbumGenerator::FinishRecord(bool complete) {
  if (!record_) return;
  // The last run's files that this run did not write are pruned when the
  // whole tree was walked (their pictures and folders are gone); otherwise
  // they stay on record while they exist, for a later run to prune.
  // Folders go last, the deepest first, once the files in them are gone.
  std::vector<std::string> folders;
  for (const auto& [path, file] : previous_record_->files()) {
    if (record_->Find(path)) continue;
    const std::string full = JoinPath(record_root_, path);
    if (complete && settings_.prune) {
      if (file.kind == MadeFileKind::kFolder) {
        folders.push_back(path);
      } else {
        PruneFile(path, file);
      }
    } else if (file.kind == MadeFileKind::kFolder ? DirectoryExists(full)
                                                  : StampOf(full, false) || IsSymbolicLink(full)) {
      record_->Put(path, file);
    }
  }
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return a.size() > b.size();
  });
  for (const std::string& folder : folders) {
    const std::string full = JoinPath(record_root_, folder);
    if (!RemoveEmptyFolder(full) && DirectoryExists(full))
      record_->Put(folder, previous_record_->files().at(folder));
  }
  // A run that changed nothing leaves the record as it is (a missing or
  // damaged one reads as empty, so it is written whenever anything is on
  // record).
  if (record_->SameEntries(*previous_record_) && !record_->empty()) return;
  record_->Save(JoinPath(record_root_, std::string(Manifest::kFileName)));
}

void AlbumGenerator::PruneFile(const std::string& relative_path, const MadeFile& file) {
  const std::string path = JoinPath(record_root_, relative_path);
  // Only a file whose folder lies in the tree: a folder since replaced by a
  // link to another place is not reached through.
  const std::optional<std::string> folder = RealPath(FolderPart(path));
  const std::string inside = RealPath(record_root_).value_or(record_root_);
  if (!folder || !IsWithinFolder(*folder, inside)) return;
  if (file.shape == "original:symlink") {
    if (IsSymbolicLink(path) && DeleteFileIfPossible(path)) ++summary_.removed;
    return;
  }
  const std::optional<FileStamp> stamp = StampOf(path, false);
  if (!stamp) return;
  if (*stamp != file.stamp && FileContentHash(path) != file.hash) {
    if (options_.on_warning)
      options_.on_warning("kept " + path + ": it was changed after it was written");
    return;
  }
  if (DeleteFileIfPossible(path)) ++summary_.removed;
}

void AlbumGenerator::MakeThumbnails(const std::string& folder, const FolderInfo& info) {
  const SkippedPictureEvent tell = [this](const std::string& picture, const std::string& reason) {
    TellSkipped(picture, reason);
  };
  const PictureWarningEvent tell_damaged = [this](const std::string& picture,
                                                  const std::string& warning) {
    TellDamaged(picture, warning);
  };
  const ThumbnailRecords records{previous_record_.get(), record_.get(), RelativePath(folder)};
  for (std::size_t i = 0; i < info.pictures.size(); ++i) {
    if (MakeFilesOfPicture(info, i, tell, records, tell_damaged)) ++summary_.thumbnails;
    ++pictures_done_;
    ReportProgress(folder);
  }
}

bool AlbumGenerator::MakeFilesOfPicture(const FolderInfo& info, std::size_t i,
                                        const SkippedPictureEvent& on_skipped,
                                        const ThumbnailRecords& records,
                                        const PictureWarningEvent& on_warning) {
  if (MakesPictureFiles(settings_, info, i)) {
    const MakerShelf::Loan maker = makers_->Borrow();
    return MakePictureFiles(*maker, info, i, settings_, on_skipped, records, on_warning);
  }
  const CreatorShelf::Loan creator = creators_->Borrow();
  return RemakeThumbnail(*creator, info.path, info.pictures[i], info.thumbs[i], settings_,
                         on_skipped, records, on_warning);
}

FolderInfo AlbumGenerator::ReadablePictures(const FolderInfo& info) const {
  FolderInfo shown = info;
  shown.pictures.clear();
  shown.thumbs.clear();
  shown.pages.clear();
  shown.thumbs2x.clear();
  shown.web_copies.clear();
  for (std::size_t i = 0; i < info.pictures.size(); ++i) {
    if (skipped_.count(JoinPath(info.path, info.pictures[i]))) continue;
    shown.pictures.push_back(info.pictures[i]);
    shown.thumbs.push_back(info.thumbs[i]);
    shown.pages.push_back(info.pages[i]);
    shown.thumbs2x.push_back(info.thumbs2x[i]);
    shown.web_copies.push_back(info.web_copies[i]);
  }
  return shown;
}

void AlbumGenerator::WriteFolderPages(const std::string& folder, const FolderInfo& listed) {
  // A site shows no picture that could not be read: no tile, no page.
  std::optional<FolderInfo> readable;
  if (settings_.site() && !settings_.skip_thumbs) readable = ReadablePictures(listed);
  const FolderInfo& info = readable ? *readable : listed;
  // Once the pages are written, or an error ends them, the folder's scan
  // result is no longer current.
  struct CurrentScope {
    const FolderInfo*& current;
    ~CurrentScope() { current = nullptr; }
  } scope{current_folder_};
  current_folder_ = &info;

  const std::uint64_t folder_inputs = FolderPageInputs(info);
  page_producer_.set_template_file(settings_.index_template);
  writing_index_ = true;
  const std::uint64_t index_inputs = PageInputs(folder_inputs, info, std::nullopt);
  if (!KeepUnchangedPage(info, kIndexPageName, index_inputs))
    WritePage(info, kIndexPageName, page_producer_.ExpandTemplate(), index_inputs);

  page_producer_.set_template_file(settings_.picture_template);
  writing_index_ = false;
  const std::vector<std::string>& pictures = info.pictures;
  const std::size_t n = pictures.size();
  // Each page name written in this folder, with the picture it was written
  // for ("" for the index page).
  std::map<std::string, std::string> written = {{kIndexPageName, ""}};
  for (std::size_t i = 0; i < n; ++i) {
    current_picture_ = pictures[i];
    picture_index_ = i;
    previous_page_ = i == 0 ? kNoPageLink : info.pages[i - 1];
    next_page_ = i + 1 >= n ? kNoPageLink : info.pages[i + 1];
    const std::string& page = info.pages[i];
    const std::uint64_t inputs = PageInputs(folder_inputs, info, i);
    if (!KeepUnchangedPage(info, page, inputs))
      WritePage(info, page, page_producer_.ExpandTemplate(), inputs);
    auto [entry, first] = written.try_emplace(page, pictures[i]);
    if (!first) {
      if (options_.on_page_written_twice)
        options_.on_page_written_twice(JoinPath(info.target, page), pictures[i], entry->second);
      entry->second = pictures[i];
    }
    if (settings_.skip_thumbs) {
      KeepThumbnailRecord(folder, info, i);
      ++pictures_done_;
      ReportProgress(folder);
    }
  }
  ++summary_.folders;
}

void AlbumGenerator::KeepThumbnailRecord(const std::string& folder, const FolderInfo& info,
                                         std::size_t i) {
  if (!record_) return;
  for (const std::string* name : {&info.thumbs[i], &info.thumbs2x[i], &info.web_copies[i], &info.pictures[i]}) {
    if (name->empty()) continue;
    const std::string relative = RelativePath(folder, *name);
    if (const MadeFile* made = previous_record_->Find(relative)) record_->Put(relative, *made);
  }
}

std::uint64_t AlbumGenerator::FolderPageInputs(const FolderInfo& info) const {
  if (!record_) return 0;
  std::string key = std::to_string(run_page_inputs_);
  key += '\0';
  AddKeyField(key, info.path);
  AddKeyField(key, info.target);
  for (const std::vector<std::string>* names :
       {&info.folders, &info.covers, &info.covers2x, &info.pictures, &info.thumbs, &info.pages,
        &info.thumbs2x, &info.web_copies})
    AddKeyList(key, *names);
  return ContentHash(key);
}

std::uint64_t AlbumGenerator::PageInputs(std::uint64_t folder_inputs, const FolderInfo& info,
                                         std::optional<std::size_t> picture) const {
  if (!record_) return 0;
  std::string key = std::to_string(folder_inputs);
  key += '\0';
  if (!picture) {
    AddKeyField(key, "index");
  } else {
    // The picture's own facts (PICINFO, a shown file's size) come from its
    // file, which its stamp stands for: the stamp its thumbnail was made
    // from or kept for in this run, else the stamp it has now.
    AddKeyField(key, std::to_string(*picture));
    std::optional<FileStamp> stamp;
    if (!settings_.skip_thumbs) {
      const std::optional<MadeFile> thumbnail =
          record_->FindCopy(RelativePath(info.path, info.thumbs[*picture]));
      if (thumbnail && thumbnail->kind == MadeFileKind::kThumbnail &&
          thumbnail->source == RelativePath(info.path, info.pictures[*picture]))
        stamp = thumbnail->source_stamp;
    }
    if (!stamp) stamp = StampOf(JoinPath(info.path, info.pictures[*picture]), true);
    AddKeyStamp(key, stamp);
  }
  return ContentHash(key);
}

bool AlbumGenerator::KeepUnchangedPage(const FolderInfo& info, const std::string& name,
                                       std::uint64_t inputs) {
  if (!settings_.incremental || !record_ || inputs == 0) return false;
  const std::string relative = RelativePath(info.path, name);
  const MadeFile* made = previous_record_->Find(relative);
  if (!made || made->kind != MadeFileKind::kPage || made->inputs != inputs ||
      StampOf(JoinPath(info.target, name), false) != made->stamp)
    return false;
  record_->Put(relative, *made);
  return true;
}

void AlbumGenerator::WritePage(const FolderInfo& info, const std::string& name,
                               const std::string& text, std::uint64_t inputs) {
  const std::string path = JoinPath(info.target, name);
  const std::string relative = record_ ? RelativePath(info.path, name) : std::string();
  const std::uint64_t hash = record_ ? ContentHash(text) : 0;
  if (settings_.incremental && record_) {
    const MadeFile* made = previous_record_->Find(relative);
    if (made && made->kind == MadeFileKind::kPage && made->hash == hash &&
        StampOf(path, false) == made->stamp) {
      MadeFile kept = *made;
      kept.inputs = inputs;
      record_->Put(relative, std::move(kept));
      return;
    }
  }
  WriteStringToFile(path, text);
  ++summary_.pages;
  if (!record_) return;
  if (const std::optional<FileStamp> stamp = StampOf(path, false))
    record_->Put(relative, MadeFile{MadeFileKind::kPage, *stamp, hash, {}, {}, {}, inputs});
}

void AlbumGenerator::TellSkipped(const std::string& picture, const std::string& reason) {
  ++summary_.skipped;
  if (settings_.site()) skipped_.insert(picture);
  if (options_.on_skipped) options_.on_skipped(picture, reason);
}

void AlbumGenerator::TellDamaged(const std::string& picture, const std::string& warning) {
  if (options_.on_warning) options_.on_warning(DamagedPictureWarning(picture, warning));
}

void AlbumGenerator::ReportProgress(const std::string& folder) {
  if (options_.on_progress) options_.on_progress(AlbumProgress{pictures_done_, folder});
}

void AlbumGenerator::AnswerTag(const std::string& tag, const std::vector<std::string>& params,
                               std::string& replacement) const {
  const AlbumPage page{current_folder_, writing_index_, current_picture_, previous_page_,
                       next_page_, picture_index_};
  AnswerAlbumTag(settings_, page, tag, params, replacement);
}

}  // namespace corvelle
