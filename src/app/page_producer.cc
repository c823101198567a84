#include "app/page_producer.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/file.h"

namespace corvelle {

namespace {

constexpr std::size_t kBufferSize = 4096;

bool IsBlank(int c) { return c >= 1 && c <= 32; }

bool IsNameStart(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNamePart(int c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Hands out the bytes of a template one at a time. The file is read into a
// fixed buffer; when the buffer is filled completely, only the text up to
// its last line feed is handed out and the rest is kept for the next refill,
// so that every refill begins at the start of a line. A buffer that holds
// no line feed past its first byte is a line too long to read.
class TemplateReader {
 public:
  explicit TemplateReader(const std::string& path) : path_(path), file_(Open(path)) {}

  // The next byte (0-255), or nullopt at the end of the template.
  std::optional<unsigned char> Peek() {
    if (ended_) return std::nullopt;
    if (pos_ == visible_end_ && !Refill()) {
      ended_ = true;
      return std::nullopt;
    }
    unsigned char c = static_cast<unsigned char>(buffer_[pos_]);
    if (c == 0) {
      ended_ = true;  // a byte 0 ends the template
      return std::nullopt;
    }
    return c;
  }

  void Advance() { ++pos_; }

  // The bytes from here up to the next "<" (left unread), within what the
  // current fill hands out, now read; empty when the next byte is "<" or
  // the template has ended. A byte 0 ends the template.
  std::string_view TakePlainText() {
    if (!Peek()) return {};
    const char* start = buffer_.data() + pos_;
    std::size_t length = visible_end_ - pos_;
    if (const void* less = std::memchr(start, '<', length))
      length = static_cast<std::size_t>(static_cast<const char*>(less) - start);
    if (const void* zero = std::memchr(start, 0, length))
      length = static_cast<std::size_t>(static_cast<const char*>(zero) - start);
    pos_ += length;
    return {start, length};
  }

 private:
  static File Open(const std::string& path) {
    try {
      return File(path, File::Mode::kRead);
    } catch (const FileError&) {
      throw FileError("Cannot open file " + path);
    }
  }

  bool Refill() {
    for (const char* at = buffer_.data(); const void* feed = std::memchr(
             at, '\n', static_cast<std::size_t>(buffer_.data() + visible_end_ - at));) {
      ++line_;
      at = static_cast<const char*>(feed) + 1;
    }
    std::size_t kept = filled_ - visible_end_;
    std::memmove(buffer_.data(), buffer_.data() + visible_end_, kept);
    filled_ = kept;
    pos_ = 0;
    try {
      filled_ += file_.Read(buffer_.data() + kept, kBufferSize - kept);
    } catch (const FileError& e) {
      throw FileError("Cannot read file " + path_ + ": " + e.what());
    }
    visible_end_ = filled_;
    if (filled_ == kBufferSize) {
      // The last line feed at positions 2 to 4095 (counting from 1).
      std::size_t end = 0;
      for (std::size_t i = kBufferSize - 2; i >= 1; --i) {
        if (buffer_[i] == '\n') {
          end = i + 1;
          break;
        }
      }
      if (end == 0) throw FileError("Line too long on line " + std::to_string(line_));
      visible_end_ = end;
    }
    return visible_end_ > 0;
  }

  std::string path_;
  File file_;
  std::array<char, kBufferSize> buffer_;
  std::size_t filled_ = 0;       // bytes held in the buffer
  std::size_t visible_end_ = 0;  // end of the bytes handed out from this fill
  std::size_t pos_ = 0;
  long long line_ = 1;  // line at which the buffer begins
  bool ended_ = false;
};

// The copying rules of the expander over one template.
class Expander {
 public:
  // The handler is held as a copy, so that it may replace the producer's
  // handler while it runs.
  Expander(PageProducer& producer, HtmlTagHandler handler, TemplateReader& reader)
      : producer_(producer), handler_(std::move(handler)), in_(reader) {}

  // Every token other than "<", and the blanks after it, is copied as it
  // stands, so the text up to each "<" is copied whole.
  std::string Run() {
    while (true) {
      CopyPlainText();
      if (!in_.Peek()) return std::move(out_);
      in_.Advance();  // the "<"
      SkipBlanks();
      const std::string token = ReadToken();
      if (token == "#") {
        SkipBlanks();
        std::string name = ReadToken();
        std::string params = ReadParameterText();
        out_ += Replacement(name, SplitParameters(params));
      } else {
        out_ += '<';
        out_ += token;
      }
    }
  }

 private:
  void CopyPlainText() {
    for (std::string_view run = in_.TakePlainText(); !run.empty(); run = in_.TakePlainText())
      out_.append(run);
  }

  void SkipBlanks() {
    while (auto c = in_.Peek()) {
      if (!IsBlank(*c)) break;
      in_.Advance();
    }
  }

  // A name, or any other single byte; "" at the end of the template.
  std::string ReadToken() {
    std::string token;
    auto c = in_.Peek();
    if (!c) return token;
    token += static_cast<char>(*c);
    in_.Advance();
    if (!IsNameStart(*c)) return token;
    while ((c = in_.Peek()) && IsNamePart(*c)) {
      token += static_cast<char>(*c);
      in_.Advance();
    }
    return token;
  }

  // Everything up to the first ">" outside quotes, which is consumed; runs
  // to the end of the template when the tag is never closed.
  std::string ReadParameterText() {
    std::string text;
    bool in_double = false, in_single = false;
    while (auto c = in_.Peek()) {
      in_.Advance();
      if (*c == '>' && !in_double && !in_single) break;
      if (*c == '"' && !in_single) in_double = !in_double;
      if (*c == '\'' && !in_double) in_single = !in_single;
      text += static_cast<char>(*c);
    }
    return text;
  }

  static std::vector<std::string> SplitParameters(const std::string& text) {
    std::vector<std::string> params;
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
      std::size_t start = i;
      while (i < text.size() && !IsBlank(static_cast<unsigned char>(text[i]))) ++i;
      if (i > start) params.push_back(text.substr(start, i - start));
    }
    return params;
  }

  std::string Replacement(const std::string& name, const std::vector<std::string>& params) {
    std::string replacement;
    if (handler_) handler_(producer_, name, params, replacement);
    return replacement;
  }

  PageProducer& producer_;
  HtmlTagHandler handler_;
  TemplateReader& in_;
  std::string out_;
};

}  // namespace

std::string PageProducer::ExpandTemplate() {
  if (template_file_.empty()) return {};
  TemplateReader reader(template_file_);
  return Expander(*this, tag_handler_, reader).Run();
}

}  // namespace corvelle
