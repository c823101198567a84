// ResizeTransform: scales an image to Width x Height. By default it stretches
// (averaging 24-bit pictures of more than 1024 pixels, taking the nearest
// pixel otherwise); when Filtered it resamples with one of the six kernels
// of ResizeFilterTable. The result keeps the source's format (or takes
// TargetFormat when ForceFormat is set) and its resolution.
#pragma once

#include <cstdint>
#include <string>

#include "image/image_format.h"
#include "thumbs/image_transform.h"
#include "thumbs/resample.h"

namespace corvelle {

class ResizeTransform : public ImageTransform {
 public:
  std::string ClassName() const override { return "TResizeTransform"; }

  // Re-creates `dest` at the new size and fills it from `source` (which may
  // be `dest` itself). Errors of NewImage and of the resampler propagate;
  // `dest` then holds the blank image of the new size (or is empty when
  // NewImage failed). Progress starts afresh with every call.
  void ApplyOnDest(const Image& source, Image& dest) override;
  // ApplyOnDest for a `source` that a reader has reduced to eighths/8 of a
  // 24-bit picture of whole_width x whole_height (more than 1024) pixels
  // (see ReadResult): the stretch averages, as it would have for the
  // whole picture, however few pixels are left, and weighs the reduced
  // pixels by the part of the picture each stands for
  // (StretchHalftoneReduced).
  void ApplyOnDestReduced(const Image& source, Image& dest, int whole_width, int whole_height,
                          int eighths);

  // The size of the result; 300 x 200 unless set.
  int width() const { return width_; }
  int height() const { return height_; }
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // Resample with Filter instead of stretching; off unless set.
  bool filtered() const { return filtered_; }
  void set_filtered(bool value) { filtered_ = value; }
  ResizeFilter filter() const { return filter_; }
  void set_filter(ResizeFilter filter) { filter_ = filter; }
  // Give the result TargetFormat (Rgb24 unless set) instead of the source's
  // format; off unless set.
  bool force_format() const { return force_format_; }
  void set_force_format(bool value) { force_format_ = value; }
  ImageFormat target_format() const { return target_format_; }
  void set_target_format(ImageFormat format) { target_format_ = format; }

 private:
  // The whole picture's size and the eighths it was reduced to.
  struct Reduction {
    int whole_width;
    int whole_height;
    int eighths;
  };
  void Resize(const Image& source, Image& dest, const Reduction* reduction);

  int width_ = 300;
  int height_ = 200;
  bool filtered_ = false;
  ResizeFilter filter_ = ResizeFilter::kTriangle;
  bool force_format_ = false;
  ImageFormat target_format_ = ImageFormat::kRgb24;
};

// The stretch that the unfiltered mode uses for a source: averaging for
// 24-bit pictures of more than 1024 pixels, nearest pixel for all others.
enum class StretchMode { kColourOnColour = 3, kHalftone = 4 };
StretchMode ChooseStretchMode(const Image& source);
// The same for a picture of that size and format.
StretchMode ChooseStretchMode(std::int64_t width, std::int64_t height, ImageFormat format);

}  // namespace corvelle
