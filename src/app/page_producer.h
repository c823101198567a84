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
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace corvelle {

class PageProducer;

// Called once per tag, in template order. `tag` is the tag's name as
// written and `params` its parameters; `replacement` arrives empty and what
// the handler leaves in it takes the tag's place.
using HtmlTagHandler =
    std::function<void(PageProducer& sender, const std::string& tag,
                       const std::vector<std::string>& params, std::string& replacement)>;

class PageProducer {
 public:
  // Path of the template file; empty means no template.
  const std::string& template_file() const { return template_file_; }
  void set_template_file(std::string path) { template_file_ = std::move(path); }

  // Without a handler every tag is removed.
  void set_tag_handler(HtmlTagHandler handler) { tag_handler_ = std::move(handler); }

  // Expands the template named by template_file() and returns the page text
  // ("" for an empty name, without calling the handler). Throws FileError
  // ("Cannot open file " + path, "Line too long on line N"); an error of
  // the handler travels on unchanged. No partial result is returned.
  std::string ExpandTemplate();

 private:
  std::string template_file_;
  HtmlTagHandler tag_handler_;
};

}  // namespace corvelle
