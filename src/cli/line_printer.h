// LinePrinter: the one owner of a status line on the terminal. Each Print
// overprints the line shown before it (carriage return, the text, erase to
// the end of the line), the text made printable and elided in the middle to
// fit the terminal's width. Where standard error is no smart terminal (a
// file, a pipe, TERM=dumb) it prints nothing: a status line is for a person
// watching, and a log gets the warnings and the closing line instead.
//
// It is not thread-safe: only the thread that runs the command prints;
// workers report to it through that thread.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace corvelle {

class LinePrinter {
 public:
  // Silent.
  LinePrinter() = default;
  // Prints to `out` lines of at most `columns` - 1 terminal columns (a line
  // that fills the last column would make some terminals wrap); `columns` 0
  // asks the terminal of standard error before each line.
  LinePrinter(std::ostream& out, int columns);
  // Clears the line.
  ~LinePrinter();
  LinePrinter(const LinePrinter&) = delete;
  LinePrinter& operator=(const LinePrinter&) = delete;

  // Standard error when it is a smart terminal and `quiet` is false;
  // otherwise silent.
  static LinePrinter ForStandardError(bool quiet);

  // Whether anything will be shown.
  bool active() const { return out_ != nullptr; }
  // Shows `head` followed by `tail` in place of the line before. When they
  // do not fit, the tail is elided in the middle, and the head too once the
  // tail is down to its ellipsis.
  void Print(std::string_view head, std::string_view tail = {});
  // Erases the line, so that what is printed next starts on a clean one.
  void Clear();

 private:
  int Columns() const;

  std::ostream* out_ = nullptr;
  int columns_ = 0;
  bool shown_ = false;
};

// `text` with every control character (bytes below 32, DEL, and the C1
// controls U+0080 to U+009F) and every byte that is no part of valid UTF-8
// replaced by '?', so that a file name cannot move the cursor or send the
// terminal a command.
std::string PrintableText(std::string_view text);

// `text` with the same characters written out instead: each byte of a
// control character, and each byte that is no part of valid UTF-8, as
// "\xHH" (ESC as "\x1b"), so that a name in a message cannot send the
// terminal a command and still tells what it holds. Line feeds stay as
// they are when `keep_line_feeds` is set (a message of several lines).
std::string EscapedText(std::string_view text, bool keep_line_feeds = false);

// The columns a terminal gives `text` as a LinePrinter shows it: two for a
// wide East Asian character or an emoji, none for a combining mark or
// another zero-width character, one for anything else, an invalid UTF-8
// byte (shown as '?') included.
int TerminalColumns(std::string_view text);

// `text` (printable UTF-8) cut to at most `width` terminal columns by
// putting "..." in place of its middle; unchanged when it fits. It cuts only
// between characters, and keeps combining marks with the character they
// mark.
std::string ElideMiddle(std::string_view text, int width);

}  // namespace corvelle
