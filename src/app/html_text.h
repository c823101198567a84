// How file and folder names enter a generated page. A name is written as
// text (HtmlText) or as a link target (LinkTarget); names free of the
// characters handled here (nine printable ones, control bytes and ":" in
// links, bytes that are not UTF-8) come out byte for byte as the file
// system spells them, blanks and UTF-8 characters included. Pages are UTF-8
// whatever the names hold.
#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// & < > " ' become &amp; &lt; &gt; &quot; &#39;; a byte that is not part of
// a UTF-8 character becomes U+FFFD.
std::string HtmlText(std::string_view text);

// For an href or src value: % # ? \ become %25 %23 %3F %5C, so that the
// name is not read as an escape, a fragment, a query or a path separator,
// and the control bytes 0x00-0x1F and 0x7F become %00-%1F and %7F, which a
// browser would drop or stop at (a line feed in a name); then the result
// is HTML-escaped like text. A byte that is not part of a UTF-8 character
// is percent-encoded too, so that the browser asks for the very bytes of
// the name. A link whose first segment holds a ":" starts with "./", so
// that it is never read as a URL scheme ("javascript:...").
std::string LinkTarget(std::string_view name);

// The length of the UTF-8 character that starts at text[i] (1 to 4), or 0
// when the bytes there are no well-formed character (a stray continuation
// byte, an overlong form, a surrogate, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace corvelle
