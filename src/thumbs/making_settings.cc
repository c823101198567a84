/*
 * Reads one picture under the shared settings. Any exception from the reader becomes a skip
 * report. The reader's warnings become one joined warning report.
 */
#include "thumbs/making_settings.h"

#include <exception>

namespace corvelle {

std::optional<ReadResult> MakingSettings::ReadOrSkip(
    const Codec& reader, const std::string& picture, Image& image,
    std::function<PictureSize(const ReadResult&)> reduced_size) const {
  ReadOptions options;
  options.max_pixels = max_pixels_;
  // Transparent pixels are composed onto the colour that fills the box.
  options.background = background_colour_;
  // Under exact() the target size is left unset, so the picture is read whole.
  if (!exact_) options.target_size = std::move(reduced_size);
  std::optional<ReadResult> facts;
  try {
    facts = reader.ReadPictureFile(picture, image, options);
  } catch (const std::exception& error) {
    if (on_skip_) on_skip_(picture, error.what());
  } catch (...) {
    if (on_skip_) on_skip_(picture, "unknown error");
  }
  // Only a successful read reports warnings. Two warnings "a" and "b" reach the handler as "a; b".
  if (facts && !facts->warnings.empty() && on_warning_) {
    std::string warnings;
    for (const std::string& warning : facts->warnings)
      warnings += (warnings.empty() ? "" : "; ") + warning;
    on_warning_(picture, warnings);
  }
  return facts;
}

}  // namespace corvelle
