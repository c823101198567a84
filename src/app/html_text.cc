#include "app/html_text.h"

namespace corvelle {

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LinkTarget(std::string_view name) {
  std::string encoded;
  encoded.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '%': encoded += "%25"; break;
      case '#': encoded += "%23"; break;
      case '?': encoded += "%3F"; break;
      case '\\': encoded += "%5C"; break;
      default: encoded += c;
    }
  }
  return HtmlText(encoded);
}

}  // namespace corvelle
