// ImageTransform: the base of the small objects that change an Image. A
// transform writes its result into a separate image (ApplyOnDest) and builds
// the in-place change (Apply) on that. It is no image itself and holds
// nothing between calls but its progress callback and the percent it last
// reported.
#pragma once

#include <string>

#include "image/image.h"
#include "image/progress.h"

namespace corvelle {

class ImageTransform {
 public:
  ImageTransform() = default;
  virtual ~ImageTransform() = default;
  ImageTransform(const ImageTransform&) = delete;
  ImageTransform& operator=(const ImageTransform&) = delete;

  // The transform's kind, as messages name it.
  virtual std::string ClassName() const { return "TImageTransform"; }

  // Changes `image` in place: the result is made in a temporary image and
  // copied back. When the transform fails, `image` is left as it was.
  virtual void Apply(Image& image);

  // Writes the transformed `source` into `dest`. The base has no transform
  // and fails with ImageError: Method "ApplyOnDest" not implemented for
  // <class name> class.
  virtual void ApplyOnDest(const Image& source, Image& dest);

  // Progress, optional; the sender is this transform.
  void set_on_progress(ProgressEvent on_progress) { on_progress_ = std::move(on_progress); }
  const ProgressEvent& on_progress() const { return on_progress_; }
  // The percent last reported within the current operation; kNoPercent
  // before its first report (and 0 after reports without a callback).
  int last_percent() const { return last_percent_; }

  // One ReportProgress call with this transform as sender and its kept
  // percent; the returned percent becomes the kept one.
  void Report(int value, int max);

 protected:
  // Starts the reports of a new operation.
  void ResetProgress() { last_percent_ = kNoPercent; }

 private:
  ProgressEvent on_progress_;
  int last_percent_ = kNoPercent;
};

}  // namespace corvelle
