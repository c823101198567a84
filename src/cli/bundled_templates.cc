#include "cli/bundled_templates.h"

#include <filesystem>

#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

std::vector<std::string> BundledTemplateCandidates() {
  std::vector<std::string> folders;
  const std::string program = ExecutablePath();
  if (!program.empty()) {
    // The program's path has no links left, so "bin/.." is plainly the prefix.
    const std::filesystem::path installed =
        std::filesystem::path(FolderPart(program) + CORVELLE_TEMPLATES_FROM_BINDIR);
    folders.push_back(installed.lexically_normal().string());
  }
  // Last, so that an installed program never prefers a source tree that
  // happens to be on the same machine.
  folders.push_back(CORVELLE_SOURCE_TEMPLATES);
  return folders;
}

std::optional<std::string> BundledTemplateFolder() {
  for (const std::string& folder : BundledTemplateCandidates()) {
    if (FileExists(JoinPath(folder, kBundledIndexTemplate)) &&
        FileExists(JoinPath(folder, kBundledPictureTemplate)))
      return folder;
  }
  return std::nullopt;
}

}  // namespace corvelle
