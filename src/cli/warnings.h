// Warnings that a command collects while it works and prints on stderr
// before its closing lines, or when it ends, also when an error ends it
// (before main prints that error).
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "app/run_wording.h"
#include "cli/error_lines.h"

namespace corvelle {

class DeferredWarnings {
 public:
  DeferredWarnings() = default;
  DeferredWarnings(const DeferredWarnings&) = delete;
  DeferredWarnings& operator=(const DeferredWarnings&) = delete;
  ~DeferredWarnings() { Print(); }

  void Add(std::string warning) { warnings_.push_back(std::move(warning)); }
  // Prints the warnings collected so far now, before a command's closing
  // lines, so that on a terminal "Done" stays the last line.
  void Print() {
    for (const std::string& warning : warnings_) std::cerr << WarningText(warning) << '\n';
    warnings_.clear();
  }
  void AddSkipped(const std::string& picture, const std::string& reason) {
    Add(SkippedWarning(picture, reason));
  }
  void AddDamaged(const std::string& picture, const std::string& warning) {
    Add(DamagedPictureWarning(picture, warning));
  }

 private:
  std::vector<std::string> warnings_;
};

}  // namespace corvelle
