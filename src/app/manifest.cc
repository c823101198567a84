/*
 * Keeps a record of the files an album run has made, keyed by relative path, and saves it as text:
 * a header line, then one tab-separated line per entry whose kind decides how many fields follow.
 * Names are percent-escaped so that no tab or line end inside them can split a line. Load reads
 * the whole file and takes it only if every line parses; a missing, cut-short or malformed record
 * loads as an empty manifest. Put, Remove and FindCopy take `mutex_` around the map.
 */
#include "app/manifest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"

namespace corvelle {

namespace {

// The first line of a record; a record of another version is not read.
constexpr std::string_view kHeader = "corvelle manifest 1";
constexpr std::string_view kPageKind = "page";
constexpr std::string_view kThumbnailKind = "thumbnail";
constexpr std::string_view kFolderKind = "folder";

constexpr char kHexDigits[] = "0123456789abcdef";

// Names may hold any byte but "/" and 0: tabs, line ends, blanks and "%"
// are written as %XX, so that a line splits at its tabs.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte up to and including the blank is escaped, tab, CR and LF among them, so "a b" is
    // written as "a%20b". The hex digits are lowercase, the only case that HexValue reads back.
    if (byte <= 0x20 || byte == 0x7F || c == '%') {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// Only lowercase digits count, as Escaped writes them: "%2f" decodes, but "%2F" makes the whole
// field refused.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A "%" needs two more characters: in "a%2" the "%" is at 1 and 1 + 2 is not below the size 3,
    // so the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  // The number must fill the whole field: from_chars takes no blanks and no "+", and it fails on a
  // value beyond the type's range. An empty field is refused explicitly.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Five fields in a fixed order (size, modified, changed, device, inode). ReadStamp reads them back
// from `first` to `first` + 4 in the same order, so the caller must first make sure that the line
// has that many fields.
std::string StampText(const FileStamp& stamp) {
  return std::to_string(stamp.size) + '\t' + std::to_string(stamp.modified_ns) + '\t' +
         std::to_string(stamp.changed_ns) + '\t' + std::to_string(stamp.device) + '\t' +
         std::to_string(stamp.inode);
}

bool ReadStamp(const std::vector<std::string_view>& fields, std::size_t first, FileStamp& stamp) {
  return ReadNumber(fields[first], stamp.size) && ReadNumber(fields[first + 1], stamp.modified_ns) &&
         ReadNumber(fields[first + 2], stamp.changed_ns) &&
         ReadNumber(fields[first + 3], stamp.device) && ReadNumber(fields[first + 4], stamp.inode);
}

// "a\t\tb" gives "a", "", "b", and a line without a tab gives the line itself. The result always
// has at least one field, so fields[0] can always be read.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == line.npos ? line.npos : tab - start));
    if (tab == line.npos) return fields;
    start = tab + 1;
  }
}

// kind, path, stamp (5), hash; pages add their inputs (a record of an
// earlier build may lack them); thumbnails add source, its stamp (5), shape.
constexpr std::size_t kPageFields = 8;
// A page that has its inputs stores them at index 8.
constexpr std::size_t kPageWithInputsFields = kPageFields + 1;
// A thumbnail has 15 fields: the source at 8, its stamp from 9 to 13, and the shape at 14.
constexpr std::size_t kThumbnailFields = kPageFields + 7;

// Lowercase, without leading zeros (255 gives "ff"). Sixteen characters hold any 64-bit value.
std::string HexText(std::uint64_t value) {
  std::array<char, 16> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
  return std::string(digits.data(), end);
}

std::string EntryLine(const std::string& path, const MadeFile& file) {
  std::string line(file.kind == MadeFileKind::kPage        ? kPageKind
                   : file.kind == MadeFileKind::kThumbnail ? kThumbnailKind
                                                           : kFolderKind);
  // A folder line stops after the hash, at kPageFields fields.
  line += '\t' + Escaped(path) + '\t' + StampText(file.stamp) + '\t' + HexText(file.hash);
  if (file.kind == MadeFileKind::kPage) line += '\t' + HexText(file.inputs);
  if (file.kind == MadeFileKind::kThumbnail) {
    line += '\t' + Escaped(file.source) + '\t' + StampText(file.source_stamp) + '\t' +
            Escaped(file.shape);
  }
  return line + '\n';
}

// One line of a record as its path and entry; nothing for a line that is
// not one.
std::optional<std::pair<std::string, MadeFile>> ParseEntry(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  MadeFile file;
  // A page line of 8 fields leaves `inputs` at its default value.
  if (fields[0] == kPageKind &&
      (fields.size() == kPageFields || fields.size() == kPageWithInputsFields)) {
    file.kind = MadeFileKind::kPage;
    if (fields.size() == kPageWithInputsFields && !ReadNumber(fields[8], file.inputs, 16))
      return std::nullopt;
  } else if (fields[0] == kThumbnailKind && fields.size() == kThumbnailFields) {
    file.kind = MadeFileKind::kThumbnail;
  } else if (fields[0] == kFolderKind && fields.size() == kPageFields) {
    file.kind = MadeFileKind::kFolder;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> path = Unescaped(fields[1]);
  if (!path || !IsPlainRelativePath(*path) || !ReadStamp(fields, 2, file.stamp) ||
      !ReadNumber(fields[7], file.hash, 16))
    return std::nullopt;
  if (file.kind == MadeFileKind::kThumbnail) {
    std::optional<std::string> source = Unescaped(fields[8]);
    std::optional<std::string> shape = Unescaped(fields[14]);
    if (!source || !shape || !IsPlainRelativePath(*source) ||
        !ReadStamp(fields, 9, file.source_stamp))
      return std::nullopt;
    file.source = std::move(*source);
    file.shape = std::move(*shape);
  }
  return std::make_pair(std::move(*path), std::move(file));
}

// The stamp's size only reserves room. Reading goes on until Read returns 0, so a file that grows
// meanwhile is still read whole.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::optional<FileStamp> stamp = StampOf(path, false);
  if (!stamp) return std::nullopt;
  try {
    File file(path, File::Mode::kRead);
    std::string text;
    text.reserve(stamp->size);
    std::array<char, 65536> buffer;
    while (std::size_t count = file.Read(buffer.data(), buffer.size())) text.append(buffer.data(), count);
    return text;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace

// Only the entries move. A mutex cannot be moved, so each object keeps its own.
Manifest& Manifest::operator=(Manifest&& other) noexcept {
  files_ = std::move(other.files_);
  return *this;
}

Manifest Manifest::Load(const std::string& path) {
  std::optional<std::string> text = ReadWholeFile(path);
  // An unreadable or malformed record is treated as no record at all: every file looks as if it
  // had never been made.
  if (!text) return {};
  std::optional<Manifest> manifest = FromText(*text);
  return manifest ? std::move(*manifest) : Manifest{};
}

void Manifest::Save(const std::string& path) const {
  try {
    ReplaceFileContents(path, ToText());
  } catch (const FileError& error) {
    // The error is rethrown with the path in its message, and its code is kept.
    throw FileError("Cannot write \"" + path + "\": " + error.what(), error.code());
  }
}

const MadeFile* Manifest::Find(const std::string& relative_path) const {
  const auto found = files_.find(relative_path);
  return found == files_.end() ? nullptr : &found->second;
}

std::optional<MadeFile> Manifest::FindCopy(const std::string& relative_path) const {
  // A copy is returned so that the caller holds no reference into the map while another thread
  // calls Put or Remove.
  std::lock_guard lock(mutex_);
  const auto found = files_.find(relative_path);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

void Manifest::Put(const std::string& relative_path, MadeFile file) {
  std::lock_guard lock(mutex_);
  files_.insert_or_assign(relative_path, std::move(file));
}

void Manifest::Remove(const std::string& relative_path) {
  std::lock_guard lock(mutex_);
  files_.erase(relative_path);
}

std::string Manifest::ToText() const {
  std::string text(kHeader);
  text += '\n';
  // Entries take about a hundred bytes each.
  text.reserve(files_.size() * 128);
  for (const auto& [path, file] : files_) text += EntryLine(path, file);
  return text;
}

std::optional<Manifest> Manifest::FromText(std::string_view text) {
  // The header must be followed by a line end. "corvelle manifest 12" fails because the byte after
  // the header is '2' and not '\n'.
  if (!text.starts_with(kHeader) || text.size() == kHeader.size() || text[kHeader.size()] != '\n')
    return std::nullopt;
  Manifest manifest;
  std::size_t start = kHeader.size() + 1;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A record cut short loses its last line: it is not trusted at all.
    if (end == text.npos) return std::nullopt;
    std::optional<std::pair<std::string, MadeFile>> entry =
        ParseEntry(text.substr(start, end - start));
    if (!entry) return std::nullopt;
    // When a path occurs twice, the later line wins.
    manifest.files_.insert_or_assign(std::move(entry->first), std::move(entry->second));
    start = end + 1;
  }
  return manifest;
}

// "a/b.jpg" passes. "/a", "a//b" and "a/" are refused because one of their names is empty, and
// "../x" is refused for its "..". This keeps a recorded path from leaving its folder by an
// absolute path or a step up.
bool IsPlainRelativePath(std::string_view relative_path) {
  if (relative_path.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative_path.find('/', start);
    const std::string_view name = relative_path.substr(start, slash == relative_path.npos
                                                                   ? relative_path.npos
                                                                   : slash - start);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != name.npos) return false;
    if (slash == relative_path.npos) return true;
    start = slash + 1;
  }
}

}  // namespace corvelle
