// The error family of the image library: a picture that cannot be made,
// read, converted or scaled ("Out of resources", "Invalid bitmap", ...).
#pragma once

#include "platform/errors.h"

namespace corvelle {

class ImageError : public Error {
 public:
  using Error::Error;
};

// A picture whose file declares more pixels than the reader was allowed to
// take: "Picture too large (W × H)", refused before its pixels are read.
class PictureTooLargeError : public ImageError {
 public:
  using ImageError::ImageError;
};

}  // namespace corvelle
