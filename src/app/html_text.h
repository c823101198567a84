// How file and folder names enter a generated page. A name is written as
// text (HtmlText) or as a link target (LinkTarget); names free of the
// characters handled here (nine printable ones, and control bytes in links)
// come out byte for byte as the file system spells them, blanks and
// non-ASCII bytes included.
#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// & < > " ' become &amp; &lt; &gt; &quot; &#39;.
std::string HtmlText(std::string_view text);

// For an href or src value: % # ? \ become %25 %23 %3F %5C, so that the
// name is not read as an escape, a fragment, a query or a path separator,
// and the control bytes 0x00-0x1F and 0x7F become %00-%1F and %7F, which a
// browser would drop or stop at (a line feed in a name); then the result
// is HTML-escaped like text.
std::string LinkTarget(std::string_view name);

}  // namespace corvelle
