/*
 * Makes text safe and short for one terminal line, and draws a status line that each Print
 * overwrites. Utf8Sequence decodes one character; Characters and PrintableText walk text with it,
 * each invalid byte counting as one character, so a printable text has as many characters as
 * Characters finds in the original. Print cleans its parts, elides them, and sets shown_ so that
 * Clear, and the destructor through it, knows there is a line to erase.
 */
#include "cli/line_printer.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <vector>

#include "platform/terminal.h"

namespace corvelle {

namespace {

constexpr int kDefaultColumns = 80;
constexpr std::string_view kEllipsis = "...";

// The length of the valid UTF-8 sequence at the start of `text` and its code
// point, or 0 when it is no valid sequence.
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& code_point) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length;
  std::uint32_t minimum;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  // A value below the minimum for its length is an overlong form, so C0 80 decodes to 0 and is
  // refused; surrogates and values past U+10FFFF are refused too. Example: C3 A9 gives 3 << 6 |
  // 0x29 = 0xE9, length 2.
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF))
    return 0;
  return length;
}

// The characters of printable UTF-8 text, one string each.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  while (!text.empty()) {
    std::uint32_t code_point;
    std::size_t length = Utf8Sequence(text, code_point);
    if (length == 0) length = 1;
    characters.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return characters;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  while (!text.empty()) {
    std::uint32_t code_point = 0;
    const std::size_t length = Utf8Sequence(text, code_point);
    const bool control = code_point < 0x20 || code_point == 0x7F ||
                         (code_point >= 0x80 && code_point <= 0x9F);
    if (length == 0 || control) {
      printable += '?';
      text.remove_prefix(length == 0 ? 1 : length);
    } else {
      printable.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return printable;
}

std::string ElideMiddle(std::string_view text, int width) {
  const std::vector<std::string_view> characters = Characters(text);
  const std::size_t count = characters.size();
  if (width < 0) width = 0;
  const std::size_t fit = static_cast<std::size_t>(width);
  if (count <= fit) return std::string(text);
  // A width of 3 or less leaves only part of the ellipsis: width 2 gives "..".
  if (fit <= kEllipsis.size()) return std::string(kEllipsis.substr(0, fit));
  const std::size_t kept = fit - kEllipsis.size();
  // The head takes the odd character: 10 characters at width 8 keep 5, three before "..." and two
  // after, "abc...ij".
  const std::size_t head = kept / 2 + kept % 2;
  const std::size_t tail = kept / 2;
  std::string elided;
  for (std::size_t i = 0; i < head; ++i) elided.append(characters[i]);
  elided.append(kEllipsis);
  for (std::size_t i = count - tail; i < count; ++i) elided.append(characters[i]);
  return elided;
}

LinePrinter::LinePrinter(std::ostream& out, int columns) : out_(&out), columns_(columns) {}

LinePrinter::~LinePrinter() { Clear(); }

LinePrinter LinePrinter::ForStandardError(bool quiet) {
  if (quiet || !StandardErrorIsSmartTerminal()) return LinePrinter();
  return LinePrinter(std::cerr, 0);
}

int LinePrinter::Columns() const {
  if (columns_ > 0) return columns_;
  // With columns_ 0 the terminal is asked before every line; an answer of 0 or less falls back to
  // 80.
  const int columns = StandardErrorColumns();
  return columns > 0 ? columns : kDefaultColumns;
}

void LinePrinter::Print(std::string_view head, std::string_view tail) {
  if (!out_) return;
  const int width = Columns() - 1;
  const std::string printable_head = PrintableText(head);
  const int head_width = static_cast<int>(Characters(printable_head).size());
  std::string text = printable_head;
  if (!tail.empty()) {
    // The tail always keeps room for its ellipsis: at 80 columns the width is 79, and a
    // 78-character head leaves room 3, so the 81-character text is elided again as a whole,
    // cutting into the head.
    const int room = std::max(width - head_width, static_cast<int>(kEllipsis.size()));
    text += ElideMiddle(PrintableText(tail), room);
  }
  // One write for the whole line, so that it never shows half drawn.
  std::string line = "\r" + ElideMiddle(text, width) + "\x1b[K";
  *out_ << line << std::flush;
  shown_ = true;
}

void LinePrinter::Clear() {
  // Nothing is written unless a line was shown, so a silent printer, or one that never printed,
  // leaves the output untouched.
  if (!out_ || !shown_) return;
  *out_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace corvelle
