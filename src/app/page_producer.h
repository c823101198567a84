// The template expander: reads an HTML template and replaces each
// transparent tag "<#name parameters>" by the text its tag handler gives.
// It knows nothing of albums; which names exist is the handler's business.
//
// Templates are bytes: everything outside tags is copied unchanged, apart
// from the blanks (bytes 1-32) that follow a "<" which does not begin a tag.
// A byte 0 ends the template. Each expansion opens the file anew, reads it
// through a 4096-byte buffer refilled at line boundaries, and closes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace corvelle {

class PageProducer;

// Called once per tag, in template order. TagString is the tag's name as
// written; ReplaceText arrives empty and what the handler leaves in it
// takes the tag's place.
using HtmlTagHandler = std::function<void(PageProducer& Sender, const std::string& TagString,
                                         const std::vector<std::string>& TagParams,
                                         std::string& ReplaceText)>;

class PageProducer {
 public:
  // Path of the template file; empty means no template.
  std::string HTMLFile;
  HtmlTagHandler OnHTMLTag;

  // Expands the template named by HTMLFile and returns the page text ("" for
  // an empty HTMLFile, without calling the handler). Throws FileError
  // ("Cannot open file " + HTMLFile, "Line too long on line N"); an error
  // of the handler travels on unchanged. No partial result is returned.
  std::string ExpandTemplate();
};

}  // namespace corvelle
