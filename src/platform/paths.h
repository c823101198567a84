// Path handling with the platform's delimiter. On POSIX the folder part of a
// name runs up to and including its last "/", the file-name part follows it.
// Pure string work: nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace corvelle {

inline constexpr char kPathDelimiter = '/';

inline bool IsPathDelimiter(char c) { return c == kPathDelimiter; }

// Index of the last delimiter in `path`, or npos.
std::string::size_type LastDelimiter(std::string_view path);

// Everything up to and including the last delimiter ("" when there is none).
std::string FolderPart(std::string_view path);

// What follows the last delimiter.
std::string FileNamePart(std::string_view path);

// The extension: from the last dot after the last delimiter, dot included;
// empty when the file-name part has no dot.
std::string ExtensionOf(std::string_view path);

// `path` without its extension (folder part kept).
std::string WithoutExtension(std::string_view path);

// Appends the delimiter unless `path` already ends with one; "" gives "/".
std::string AddPathDelimiter(std::string_view path);

// The path of `name` inside `folder`: the two joined by one delimiter (none
// is added when `folder` ends with one; "/pics" and "a.jpg" give
// "/pics/a.jpg"). An empty folder stands for the current directory and gives
// `name` alone. Every path built from a folder and a name goes through here.
std::string JoinPath(std::string_view folder, std::string_view name);

// The one case rule for names, extensions and options: ASCII letters a-z
// become A-Z, every other byte stays as it is (no locale is consulted).
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string AsciiUpper(std::string_view text);
// Equal under AsciiUpper.
bool SameTextAscii(std::string_view a, std::string_view b);

// Windows-style mask match of a file name: '*' and '?' wildcards, ASCII
// letters compared without regard to case, and a trailing ".*" that also
// matches a name without a dot ("*.*" matches every name).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace corvelle
