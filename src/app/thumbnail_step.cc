#include "app/thumbnail_step.h"

#include <algorithm>

#include "app/integer_text.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_creator.h"

namespace corvelle {

void MakeThumbnail(const std::string& folder, const std::string& picture_name,
                   const std::string& thumb_name, const AlbumSettings& settings,
                   const SkippedPictureEvent& on_skipped) {
  const std::string picture = AddPathDelimiter(folder) + picture_name;
  DeleteFileIfPossible(AddPathDelimiter(folder) + thumb_name);

  ThumbnailCreator creator;
  creator.AddFiles(picture);
  // The picture's name serves as the mask: one holding "?" or "*", legal in
  // names here, would also match other pictures. Only this one is made.
  std::erase_if(creator.Files, [&](const std::string& file) { return file != picture; });
  creator.SetForceFormat(false);
  creator.Suffix = "_thumb";
  creator.Width = IntegerValue(settings.width).value_or(0);
  creator.Height = IntegerValue(settings.height).value_or(0);
  // With the folder as output folder the creator's naming yields exactly
  // folder + "/" + thumb_name.
  creator.SetOutputFolder(folder);
  creator.OnSkip = on_skipped;
  if (creator.Files.empty()) {
    if (on_skipped) on_skipped(picture, "hidden or not a plain file");
    return;
  }
  creator.Execute();
}

}  // namespace corvelle
