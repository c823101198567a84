#include "app/html_text.h"

namespace corvelle {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  out += '%';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

// A character of more than one byte goes out whole; each byte of a sequence
// that is not UTF-8 is handed to `invalid`.
template <typename OnByte, typename OnInvalid>
void ForEachUtf8(std::string_view text, OnByte on_byte, OnInvalid invalid) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      invalid(static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    for (std::size_t k = 0; k < length; ++k) on_byte(text[i + k]);
    i += length;
  }
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - i < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachUtf8(
      text,
      [&out](char c) {
        switch (c) {
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case '"': out += "&quot;"; break;
          case '\'': out += "&#39;"; break;
          default: out += c;
        }
      },
      [&out](unsigned char) { out += kReplacementCharacter; });
  return out;
}

std::string LinkTarget(std::string_view name) {
  std::string encoded;
  encoded.reserve(name.size());
  // Before the first "/", a ":" would make the link's start a URL scheme
  // ("javascript:", "Trip: Paris.jpg"); "./" keeps it a relative path.
  const std::size_t colon = name.find(':');
  if (colon != name.npos && colon < name.find('/')) encoded += "./";
  ForEachUtf8(
      name,
      [&encoded](char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '#' || c == '?' || c == '\\' || byte < 0x20 || byte == 0x7F) {
          AppendPercentEncoded(encoded, byte);
        } else {
          encoded += c;
        }
      },
      [&encoded](unsigned char byte) { AppendPercentEncoded(encoded, byte); });
  return HtmlText(encoded);
}

}  // namespace corvelle
