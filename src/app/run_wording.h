// How a run's warnings and its closing summary are worded, in one place for
// the window and the command line, so that a person reads the same in both.
#pragma once

#include <string>

namespace corvelle {

// "skipped PICTURE: REASON": a picture that got no thumbnail.
std::string SkippedWarning(const std::string& picture, const std::string& reason);

// "damaged PICTURE: WARNING": a picture read past damage (libjpeg's
// "Premature end of JPEG file", "Corrupt JPEG data: ..."); its thumbnail was
// made from what could be read.
std::string DamagedPictureWarning(const std::string& picture, const std::string& warning);

// "PAGE is written twice: the page of PICTURE replaces ...": the folder's
// index page when `replaced` is empty, else the page of `replaced`.
std::string PageWrittenTwiceWarning(const std::string& page, const std::string& picture,
                                    const std::string& replaced);

// "3 folders, 12 pages, 9 thumbnails, 1 skipped in 0.4 s", without the
// folders and pages when `folders` is negative (the thumbs command), with
// ", 2 removed" after the skipped when `removed` is not negative (a run
// that prunes).
std::string SummaryLine(int folders, int pages, int thumbnails, int skipped, double seconds,
                        int removed = -1);

}  // namespace corvelle
